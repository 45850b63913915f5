#pragma once
// The state behind one schema compare tab: two endpoints read at once through the creator's reader,
// compared under the ignore options, listed by object type with filters and check boxes, the line
// diff of the selected difference and the update script of the checked ones. Main thread only.

#include "AppLogic/Tools/DatabaseEndpoint.h"
#include "AppLogic/Tools/SchemaCompareRead.h"
#include "SQLClient/SQLError.h"
#include "SQLKit/Diff/TextDiff.h"
#include "SQLKit/SchemaCompare/CompareKey.h"
#include "SQLKit/SchemaCompare/CompareObject.h"
#include "SQLKit/SchemaCompare/SchemaComparison.h"
#include "SQLKit/SchemaDeploy/SchemaDeployer.h"

#include <QObject>
#include <QSet>

#include <qcoro/qcorotask.h>

#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <unordered_set>
#include <vector>

namespace orvek {

class SchemaCompareModel : public QObject {
    Q_OBJECT
public:
    using Progress = SchemaCompareProgress;
    using ReadResult = SchemaCompareReadResult;
    using Reader = SchemaCompareRead;
    using KeySet = SchemaDeployer::KeySet;

    struct Phase {
        enum class Case { reading, failed, idle, done, cancelled };
        Case kind = Case::idle;
        QString text;        // the label of reading, the message of failed
        double fraction = 0; // reading
        bool operator==(const Phase&) const = default;
    };
    struct Group {
        CompareObjectType type;
        std::vector<SchemaDifference> items; // never empty
    };

    SchemaCompareModel(DatabaseEndpoint source, DatabaseEndpoint target, Reader reader,
                       QObject* parent = nullptr);

    QString title() const;
    const DatabaseEndpoint& source() const { return m_source; }
    const DatabaseEndpoint& target() const { return m_target; }
    const SchemaCompareOptions& options() const { return m_options; }
    void setOptions(const SchemaCompareOptions& options);
    bool includeDrops() const { return m_includeDrops; }
    void setIncludeDrops(bool value);
    const Phase& phase() const { return m_phase; }
    bool isReading() const { return m_phase.kind == Phase::Case::reading; }
    const std::optional<SchemaComparison>& comparison() const { return m_comparison; }
    bool showSame() const { return m_showSame; }
    void setShowSame(bool value);
    const QString& nameFilter() const { return m_nameFilter; }
    void setNameFilter(QString value);
    const QSet<CompareObjectType>& typeFilter() const { return m_typeFilter; }
    void setTypeFilter(QSet<CompareObjectType> value);
    const std::optional<CompareKey>& selection() const { return m_selection; }
    void setSelection(std::optional<CompareKey> value);

    // Cancels a running read and starts a new one; a superseded read publishes nothing more.
    QCoro::Task<> start();
    QCoro::Task<> run() { return start(); }
    void cancel();
    // Swaps the endpoints and their read objects and compares again; a read under way stores each
    // list under the endpoint it was read from.
    void swapSides();

    std::vector<Group> groups() const;
    bool isChecked(const CompareKey& key) const { return !m_unchecked.contains(key); }
    void setChecked(const CompareKey& key, bool checked);
    void setChecked(CompareObjectType type, bool checked);
    KeySet checkedKeys() const;
    std::optional<SchemaDifference> selectedDifference() const;
    std::optional<TextDiff> selectedDiff() const;
    TextDiff::Options diffOptions() const { return {m_options.ignoreWhitespace, false}; }
    QString updateScript() const;

Q_SIGNALS:
    void sourceChanged();
    void targetChanged();
    void optionsChanged();
    void includeDropsChanged();
    void phaseChanged();
    void comparisonChanged();
    void showSameChanged();
    void nameFilterChanged();
    void typeFilterChanged();
    void selectionChanged();
    void uncheckedChanged();

private:
    void setPhase(Phase phase);
    void recompare();

    DatabaseEndpoint m_source;
    DatabaseEndpoint m_target;
    SchemaCompareOptions m_options;
    bool m_includeDrops = false;
    Phase m_phase;
    std::optional<SchemaComparison> m_comparison;
    bool m_showSame = false;
    QString m_nameFilter;
    QSet<CompareObjectType> m_typeFilter;
    std::optional<CompareKey> m_selection;
    std::unordered_set<CompareKey, CompareKeyHash> m_unchecked;
    const Reader m_reader;
    std::shared_ptr<std::stop_source> m_stop; // of the current read
    quint64 m_generation = 0;
    std::optional<std::vector<CompareObject>> m_sourceObjects;
    std::optional<std::vector<CompareObject>> m_targetObjects;
};

} // namespace orvek

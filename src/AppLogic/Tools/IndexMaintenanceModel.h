#pragma once
// The index maintenance tool of one database: the fragmentation of every index partition, a
// recommendation for each under thresholds the user can change, the picked indexes and their
// maintenance script. It sends only the fragmentation query. Main thread only.

#include "AppLogic/Tools/DatabaseToolModel.h"
#include "AppLogic/Tools/ToolTabContent.h"
#include "SQLKit/Maintenance/IndexMaintenance.h"

#include <QSet>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

namespace orvek {

class IndexMaintenanceModel : public DatabaseToolModel {
    Q_OBJECT
public:
    enum class Show { needingWork, all };
    static QString rawValue(Show show);
    static std::optional<Show> showFromRawValue(QStringView raw);
    static QString title(Show show);
    using DatabaseToolModel::title;

    IndexMaintenanceModel(DatabaseEndpoint endpoint, Query query, QObject* parent = nullptr);

    // The tool's name: "Index Maintenance".
    static QString toolName();
    // What the tool tab shows: this model under its title, symbol and reuse key.
    static ToolTabContent toolContent(const std::shared_ptr<IndexMaintenanceModel>& model);

    const std::vector<IndexFragment>& fragments() const { return m_fragments; }
    const IndexMaintenanceThresholds& thresholds() const { return m_thresholds; }
    void setThresholds(const IndexMaintenanceThresholds& value);
    const IndexRebuildOptions& options() const { return m_options; }
    void setOptions(const IndexRebuildOptions& value);
    Show show() const { return m_show; }
    void setShow(Show value);
    const QString& nameFilter() const { return m_nameFilter; }
    void setNameFilter(QString value);
    const QSet<QString>& picked() const { return m_picked; }

    // Reads the fragmentation again; an older load that ends after a newer one is dropped.
    QCoro::Task<> load();
    IndexAction action(const IndexFragment& fragment) const {
        return IndexMaintenance::recommend(fragment, m_thresholds);
    }
    std::vector<IndexFragment> rows() const;
    QString summary() const;
    void toggle(const IndexFragment& fragment);
    void pickAllShown(bool picked);
    std::vector<IndexFragment> pickedNeedingWork() const;
    QString script(const QDateTime& date) const;

    static IndexFragment fragment(const SQLRow& row);

Q_SIGNALS:
    void fragmentsChanged();
    void thresholdsChanged();
    void optionsChanged();
    void showChanged();
    void nameFilterChanged();
    void pickedChanged();

private:
    void setPicked(QSet<QString> value);

    std::vector<IndexFragment> m_fragments;
    IndexMaintenanceThresholds m_thresholds;
    IndexRebuildOptions m_options;
    Show m_show = Show::needingWork;
    QString m_nameFilter;
    QSet<QString> m_picked;
    quint64 m_generation = 0;
};

} // namespace orvek

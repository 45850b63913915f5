#pragma once
// One test-data tab: the table read once, a generator proposed for every column (parent keys read
// for single-column foreign keys), the user's changes, a preview of the first rows and the INSERT
// script. The rows are reproducible: the same plans, count, seed and reference time give the same
// rows, and the reference time is taken once, when the tab opens, so the preview and the script of
// a seed hold the same data however far apart they are made. The model never runs the script.
// Loads are not numbered: the last to finish sets the plans. Main thread only.

#include "AppLogic/Catalog/CatalogError.h"
#include "AppLogic/DataTools/DataTableRef.h"
#include "AppLogic/Tools/ToolModel.h"
#include "AppLogic/Tools/ToolTabContent.h"
#include "SQLClient/SQLConnection.h"
#include "SQLKit/Catalog/TableDetail.h"
#include "SQLKit/DataGenerator/DataGenerator.h"
#include "TextKit/TimeSource.h"

#include <QDateTime>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <cstdint>
#include <expected>
#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace orvek {

class DataGeneratorModel : public ToolModel {
    Q_OBJECT
public:
    using Detail = std::function<QCoro::Task<std::expected<TableDetail, CatalogReadError>>(DataTableRef)>;
    using Query = std::function<QCoro::Task<RowsResult>(QString sql)>;

    static constexpr qint64 maxRows = 100000;
    static constexpr int parentSample = 500;

    // The reference time is the time source's now.
    DataGeneratorModel(DataTableRef table, std::uint64_t seed, Detail detail, Query query,
                       const std::shared_ptr<TimeSource>& time, QObject* parent = nullptr);

    const DataTableRef& table() const { return m_table; }
    std::optional<DatabaseEndpoint> workingDatabase() const override { return m_table.endpoint; }
    const std::vector<ColumnPlan>& plans() const { return m_plans; }
    const QStringList& notes() const { return m_notes; }
    qint64 rowCount() const { return m_storedRowCount; }
    // Within 1...maxRows.
    void setRowCount(qint64 count);
    std::uint64_t seed() const { return m_seed; }
    void setSeed(std::uint64_t seed);
    // A seed drawn from 1...999999.
    void newSeed();
    // The time generated dates count back from, the same for every seed of this model.
    const QDateTime& referenceTime() const { return m_reference; }

    // "Test Data: Orders".
    QString title() const;
    static QString systemImage() { return QStringLiteral("wand.and.stars"); }
    // "test-data:<SERVER UUID>/Sales/dbo.Orders".
    QString reuseKey() const;
    // What a tool tab of the editor window shows for the model.
    static ToolTabContent tabContent(std::shared_ptr<DataGeneratorModel> model);

    // Reads the table and the parent keys of its single-column foreign keys, and plans every column.
    // A failed table read keeps the plans there were; a failed parent read only adds a note.
    QCoro::Task<> load();
    void setKind(GeneratorKind kind, const QString& column);
    // Within 0...1 for a nullable column; always 0 for one that isn't.
    void setNullRate(double rate, const QString& column);
    // The columns the INSERT names, in plan order.
    QStringList previewColumns() const;
    // The first min(n, rowCount) rows.
    std::vector<std::vector<CellValue>> preview(qint64 n) const;
    // Columns that make the INSERT fail until they get a generator.
    QStringList missingRequired() const;
    std::expected<QString, DataEditError> script(const QDateTime& date) const;

    // The statement that samples a foreign key's parent values.
    static QString parentSQL(const ForeignKeyDetail& key);

Q_SIGNALS:
    void plansChanged();
    void storedRowCountChanged();
    void seedChanged();
    void notesChanged();

private:
    void setPlans(std::vector<ColumnPlan> plans);
    void addNote(QString note);

    const DataTableRef m_table;
    std::vector<ColumnPlan> m_plans;
    qint64 m_storedRowCount = 100;
    std::uint64_t m_seed;
    QStringList m_notes;
    const Detail m_detail;
    const Query m_query;
    const QDateTime m_reference;
};

} // namespace orvek

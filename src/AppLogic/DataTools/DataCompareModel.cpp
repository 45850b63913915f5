/*
 * Matches the rows of two tables and turns their differences into a script for the target. load()
 * drives one run: it reads both tables' columns, derives a shared layout, reads the rows of each
 * side, cuts them at the cap and compares them on a worker thread. rows(), syncCount() and
 * syncScript() only read the stored comparison, narrowed by the shown or the sync kinds, so they
 * come back empty until a run has finished. The model can be destroyed or its sides swapped while
 * a run waits, so load() works on local copies and checks both after its waits, before it
 * publishes.
 */
#include "AppLogic/DataTools/DataCompareModel.h"

#include "AppLogic/Results/GridEditModel.h"
#include "SQLKit/Statistics/StatisticsReport.h"
#include "SQLKit/Tools/ToolSQL.h"

#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

#include <memory>

namespace orvek {

using namespace Qt::Literals::StringLiterals;

namespace {

// One list of values per row, one value per layout column, looked up by name ignoring case.
std::vector<CellRow> cells(const std::vector<SQLRow>& rows, const DataCompareLayout& layout) {
    // Both sides pass through the same layout, so an index in a row means the same column on
    // either side.
    std::vector<CellRow> out;
    out.reserve(rows.size());
    for (const SQLRow& row : rows) {
        CellRow values;
        values.reserve(layout.columns.size());
        for (const EditColumn& c : layout.columns)
            values.push_back(GridEditModel::cellValue(row.value(c.name)));
        out.push_back(std::move(values));
    }
    return out;
}

} // namespace

DataCompareModel::DataCompareModel(DataTableRef source, DataTableRef target, Detail detail, QueryFor query,
                                   QObject* parent)
    : ToolModel(parent)
    , m_source(std::move(source))
    , m_target(std::move(target))
    , m_detail(std::move(detail))
    , m_queryFor(std::move(query)) {}

void DataCompareModel::setCap(qint64 cap) {
    if (cap == m_cap) return;
    m_cap = cap;
    Q_EMIT capChanged();
}

void DataCompareModel::setShown(KindSet kinds) {
    if (kinds == m_shown) return;
    m_shown = std::move(kinds);
    Q_EMIT shownChanged();
}

void DataCompareModel::setSyncKinds(KindSet kinds) {
    if (kinds == m_syncKinds) return;
    m_syncKinds = std::move(kinds);
    Q_EMIT syncKindsChanged();
}

void DataCompareModel::setComparison(std::optional<DataComparison> comparison) {
    // Clearing an already empty comparison is silent, so a reset emits only when there was a
    // result to drop.
    if (comparison == m_comparison) return;
    m_comparison = std::move(comparison);
    Q_EMIT comparisonChanged();
}

void DataCompareModel::setCappedSides(QStringList sides) {
    if (sides == m_cappedSides) return;
    m_cappedSides = std::move(sides);
    Q_EMIT cappedSidesChanged();
}

QString DataCompareModel::title() const {
    return u"Data: "_s + m_source.table + u" \u2194 "_s + m_target.table;
}

ToolTabContent DataCompareModel::tabContent(std::shared_ptr<DataCompareModel> model) {
    // A braced list is evaluated left to right, so title() and reuseKey() are read before the
    // pointer is moved away.
    return {model->title(), systemImage(), model->reuseKey(), std::move(model)};
}

QString DataCompareModel::reuseKey() const {
    // The source comes first, so the order of the sides is part of the key and swapSides() changes
    // it.
    return u"data-compare:"_s + m_source.label() + u'|' + m_target.label();
}

std::vector<DataDifference> DataCompareModel::rows() const {
    std::vector<DataDifference> out;
    if (!m_comparison) return out;
    for (const DataDifference& d : m_comparison->differences)
        if (m_shown.contains(d.kind)) out.push_back(d);
    return out;
}

DataCompareModel::KindSet DataCompareModel::effectiveSyncKinds() const {
    // Works on a copy: the user's choice stays in m_syncKinds and counts again once a later run
    // cuts neither side.
    KindSet kinds = m_syncKinds;
    // Beyond a cut side's last key its rows were never read: they only look unmatched on the other
    // side.
    if (m_cappedSides.contains(u"source"_s)) kinds.erase(Kind::onlyInTarget);
    // With the default kinds, onlyInSource and different, a cut target leaves just different.
    if (m_cappedSides.contains(u"target"_s)) kinds.erase(Kind::onlyInSource);
    return kinds;
}

qint64 DataCompareModel::syncCount() const {
    if (!m_comparison) return 0;
    // The same set goes into syncScript(), so the count covers the kinds the script is asked to
    // fix.
    const KindSet kinds = effectiveSyncKinds();
    qint64 n = 0;
    for (const DataDifference& d : m_comparison->differences)
        n += kinds.contains(d.kind);
    return n;
}

std::optional<QString> DataCompareModel::capNotice() const {
    if (m_cappedSides.isEmpty()) return std::nullopt;
    return u"Only the first "_s + StatisticsReport::grouped(m_cap) + u" rows (by key) of the "_s +
           m_cappedSides.join(u" and "_s) + u" were compared."_s;
}

void DataCompareModel::swapSides() {
    // Both sides are exchanged before either signal, so a slot on sourceChanged already reads the
    // new target as well.
    std::swap(m_source, m_target);
    Q_EMIT sourceChanged();
    Q_EMIT targetChanged();
    setComparison(std::nullopt);
    setPhase(ToolPhase::idle());
}

std::expected<QString, DataCompare::SyncError> DataCompareModel::syncScript(const QDateTime& date) const {
    if (!m_comparison) return QString();
    auto script =
        DataCompare::syncScript(*m_comparison, effectiveSyncKinds(), m_target.schema, m_target.table,
                                m_target.endpoint.serverName, m_target.endpoint.database, date);
    if (!script) return script;
    // The notes test the chosen kinds, not the effective ones: they explain only what the user
    // asked for and the script leaves out.
    QStringList notes;
    if (m_syncKinds.contains(Kind::onlyInTarget) && m_cappedSides.contains(u"source"_s))
        notes.append(u"-- Rows only in the target are not deleted: the source was cut at "_s +
                     StatisticsReport::grouped(m_cap) +
                     u" rows, and the rows past its cut were never read.\n"_s);
    if (m_syncKinds.contains(Kind::onlyInSource) && m_cappedSides.contains(u"target"_s))
        notes.append(u"-- Rows only in the source are not inserted: the target was cut at "_s +
                     StatisticsReport::grouped(m_cap) +
                     u" rows, and it may already hold them past its cut.\n"_s);
    if (notes.isEmpty()) return script;
    // Among the header's comment lines, after its review note (the third line).
    qsizetype at = 0;
    // Each pass moves past one line break. With three header lines of three characters, the breaks
    // sit at 3, 7 and 11, so the position goes 4, 8, 12 and the notes land before the fourth line.
    for (int line = 0; line < 3 && at >= 0; ++line)
        at = script->indexOf(u'\n', at) + 1;
    script->insert(at > 0 ? at : 0, notes.join(QString()));
    return script;
}

QCoro::Task<> DataCompareModel::load() {
    setPhase(ToolPhase::loading(u"Reading both tables' columns\u2026"_s));
    setComparison(std::nullopt);
    setCappedSides({});
    const DataTableRef source = m_source, target = m_target;
    QPointer<DataCompareModel> self(this);
    // A run whose sides are no longer the model's publishes nothing.
    auto current = [&] { return self && self->m_source == source && self->m_target == target; };
    // Silent when the model is gone or its sides have changed, so an outdated run can't put its
    // error over the new state.
    auto fail = [&](QString message) {
        if (current()) self->setPhase(ToolPhase::failed(std::move(message)));
    };

    // The copy lives in the coroutine's frame, so the callable outlasts its tasks even if the
    // model is destroyed meanwhile.
    const Detail detail = m_detail;
    // QCoro tasks start when called, so creating both before the first await lets the two reads
    // overlap.
    auto sourceDetailTask = detail(source);
    auto targetDetailTask = detail(target);
    std::expected<TableDetail, CatalogReadError> sourceDetail = co_await sourceDetailTask;
    std::expected<TableDetail, CatalogReadError> targetDetail = co_await targetDetailTask;
    if (!sourceDetail) co_return fail(sourceDetail.error().description());
    if (!targetDetail) co_return fail(targetDetail.error().description());
    if (!current()) co_return;

    const auto layout = DataCompare::layout(*sourceDetail, *targetDetail);
    if (!layout) co_return fail(layout.error().description());

    self->setPhase(ToolPhase::loading(u"Reading rows\u2026"_s));
    // Read once and used for both the SELECTs and the cuts below, so a setCap() during the row
    // reads doesn't alter this run's limit.
    const qint64 cap = self->m_cap;
    const Query sourceQuery = self->m_queryFor(source.endpoint.serverID);
    const Query targetQuery = self->m_queryFor(target.endpoint.serverID);
    QString sourceSQL = ToolSQL::inDatabase(
        source.endpoint.database, DataCompare::selectSQL(source.schema, source.table, *layout, cap));
    QString targetSQL = ToolSQL::inDatabase(
        target.endpoint.database, DataCompare::selectSQL(target.schema, target.table, *layout, cap));
    auto sourceRowsTask = sourceQuery(std::move(sourceSQL));
    auto targetRowsTask = targetQuery(std::move(targetSQL));
    RowsResult sourceRows = co_await sourceRowsTask;
    RowsResult targetRows = co_await targetRowsTask;
    if (!sourceRows) co_return fail(sourceRows.error().description());
    if (!targetRows) co_return fail(targetRows.error().description());
    if (!current()) co_return;

    std::vector<CellRow> sourceCells = cells(*sourceRows, *layout);
    std::vector<CellRow> targetCells = cells(*targetRows, *layout);
    QStringList capped;
    // Only more rows than the cap mark a side as cut: with a cap of 1000, 1000 rows stay whole,
    // while 1001 are trimmed to 1000 and noted.
    if (qint64(sourceCells.size()) > cap) {
        // setCap() accepts negative values, which would become a huge size if converted directly;
        // the floor of 0 empties the list instead.
        sourceCells.resize(std::size_t(std::max<qint64>(cap, 0)));
        capped.append(u"source"_s);
    }
    if (qint64(targetCells.size()) > cap) {
        targetCells.resize(std::size_t(std::max<qint64>(cap, 0)));
        capped.append(u"target"_s);
    }
    // Set before the comparison, so whoever reacts to comparisonChanged already gets the right
    // effectiveSyncKinds().
    self->setCappedSides(capped);

    self->setPhase(ToolPhase::loading(u"Comparing\u2026"_s));
    // The worker owns its layout and rows and never touches the model, which belongs to the main
    // thread.
    auto future =
        QtConcurrent::run([layout = *layout, s = std::move(sourceCells), t = std::move(targetCells)] {
            return std::make_shared<DataComparison>(DataCompare::compare(layout, s, t));
        });
    const std::shared_ptr<DataComparison> comparison = co_await future;
    // The sides may have been swapped during the matching, and this result would then describe the
    // old direction.
    if (!current()) co_return;
    self->setComparison(*comparison);
    self->setPhase(ToolPhase::loaded());
}

} // namespace orvek

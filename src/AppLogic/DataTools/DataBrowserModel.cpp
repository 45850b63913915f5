// The browser's state, its page loads and its foreign-key navigation; the lanes, the statement runs
// and the counts are in DataBrowserLanes.cpp.

#include "AppLogic/DataTools/DataBrowserModel.h"

#include "AppLogic/Async/SignalWait.h"
#include "AppLogic/Results/ResultCopy.h"
#include "SQLKit/Results/ResultEditability.h"

#include <QPointer>
#include <QThread>

#include <algorithm>

namespace orvek {

using namespace Qt::Literals::StringLiterals;

// The edited and the applied filters start out equal, so the first reload() already uses those
// given here. When the table cannot be edited, m_readOnlyReason says why and m_edits stays null,
// which is why later code tests it before use.
DataBrowserModel::DataBrowserModel(TableDetail detail, std::optional<QString> database,
                                   std::vector<BrowseFilter> filters, GridConnect connect, QObject* parent)
    : QObject(parent)
    , m_detail(std::move(detail))
    , m_database(std::move(database))
    , m_filters(filters)
    , m_connect(std::move(connect))
    , m_appliedFilters(std::move(filters)) {
    auto target = ResultEditability::target(m_detail);
    if (!target) {
        m_readOnlyReason = target.error().message;
        return;
    }
    // query() asks for the table's columns in this same order, so the grid column at a position
    // maps to the table column at that position.
    std::vector<std::optional<QString>> columnMap;
    for (const auto& column : m_detail.columns)
        columnMap.emplace_back(column.name);
    m_edits =
        std::make_unique<GridEditModel>(std::move(*target), std::move(columnMap), m_database, m_connect);
    // The callback may outlive the browser, so it holds a guarded pointer rather than this.
    QPointer<DataBrowserModel> self(this);
    m_edits->setOnApplied([self](const GridRows& rows) {
        if (self) self->setRows(rows);
    });
}

DataBrowserModel::~DataBrowserModel() = default;

// Changes only the filters being edited. The rows shown, the total and query() follow the applied
// ones until apply() copies these over.
void DataBrowserModel::setFilters(std::vector<BrowseFilter> filters) {
    // Identifiers count here: the view edits filters by identifier.
    const bool same =
        filters.size() == m_filters.size() &&
        std::equal(filters.begin(), filters.end(), m_filters.begin(),
                   [](const BrowseFilter& a, const BrowseFilter& b) { return a == b && a.id == b.id; });
    if (same) return;
    m_filters = std::move(filters);
    Q_EMIT filtersChanged();
}

QString DataBrowserModel::title() const {
    return m_detail.schema + u'.' + m_detail.name;
}

bool DataBrowserModel::canGoPrevious() const {
    return m_page >= 1 && !loadRunning();
}

// A page that is not full must be the last. After a full page the total decides: with 100 rows on
// page 2 at size 100, 2 * 100 + 100 = 300, so a total of 300 ends here and 301 allows one more.
// With no total yet, a full page is enough.
bool DataBrowserModel::canGoNext() const {
    if (loadRunning() || qsizetype(m_rows.size()) != m_pageSize) return false;
    return !m_totalCount || qint64(m_page) * m_pageSize + qint64(m_rows.size()) < *m_totalCount;
}

// Pages count from 0 and rows from 1: page 2 at size 100 with 37 rows and a total of 237 reads
// "201–237 of 237". Rows are tested first, so a reload with rows still in place keeps a range in
// view rather than the loading text.
QString DataBrowserModel::rangeText(const QLocale& locale) const {
    const qint64 start = qint64(m_page) * m_pageSize;
    QString suffix;
    if (m_totalCount)
        suffix = u" of "_s + locale.toString(*m_totalCount);
    else if (m_isCounting)
        suffix = u" of \u2026"_s;
    if (!m_rows.empty())
        return locale.toString(start + 1) + u'\u2013' + locale.toString(start + qint64(m_rows.size())) +
               suffix;
    // An unset total does not compare equal to 0, so this needs a count that really found nothing.
    if (m_totalCount == 0) return u"No rows"_s;
    if (m_isLoading) return u"Loading\u2026"_s;
    return u"No rows on this page"_s + suffix;
}

bool DataBrowserModel::isKeyColumn(const QString& name) const {
    if (!m_detail.primaryKey) return false;
    const auto& key = m_detail.primaryKey->columns;
    return std::any_of(key.begin(), key.end(), [&](const KeyColumn& c) { return c.name == name; });
}

bool DataBrowserModel::isForeignKeyColumn(const QString& name) const {
    return std::any_of(m_detail.foreignKeys.begin(), m_detail.foreignKeys.end(),
                       [&](const ForeignKeyDetail& fk) { return fk.columns.contains(name); });
}

// Describes the page from the applied filters, the sort and the page number, so these must be set
// before reload() is called. A column's base type, where it has one, takes the place of its
// declared type. The offset is in rows: page 3 at size 50 starts at 150.
BrowseQuery DataBrowserModel::query() const {
    BrowseQuery q;
    q.schema = m_detail.schema;
    q.table = m_detail.name;
    for (const auto& column : m_detail.columns)
        q.columns.push_back({column.name, column.baseType ? *column.baseType : column.type});
    q.filters = m_appliedFilters;
    q.sort = m_sort;
    if (m_detail.primaryKey)
        for (const auto& column : m_detail.primaryKey->columns)
            q.keyColumns << column.name;
    q.offset = qint64(m_page) * m_pageSize;
    q.pageSize = m_pageSize;
    return q;
}

// Stops a running load, waits for it to end, then starts its own and waits for that. The
// generation taken at the start tells after each wait whether a later reload() or close() has
// taken over. A new count begins only after the page arrived, and it may still be running when
// this returns.
QCoro::Task<> DataBrowserModel::reload() {
    Q_ASSERT(QThread::currentThread() == thread());
    if (m_closed) co_return;
    QPointer<DataBrowserModel> self(this);
    const quint64 generation = ++m_generation;
    if (m_loadTask) {
        if (m_pageLane.connection) m_pageLane.connection->cancel();
        m_loadTask->stop.request_stop();
        {
            auto awaited = waitEnded(m_loadTask);
            co_await std::move(awaited);
        }
        if (!self) co_return;
    }
    // Several calls may have waited for the same old load. Only the one with the latest generation
    // goes on, so a burst of clicks ends in one new query.
    if (generation != m_generation || m_closed) co_return;

    // Built after the wait, so it has the page, sort and filters as they are now. The same copy
    // serves the page and the count.
    const BrowseQuery q = query();
    setCurrentSQL(q.displaySQL());
    setLoading(true);
    setError(std::nullopt);
    // The total depends on the filters alone, so paging and sorting keep it. It is counted again
    // when the filters differ from those last counted, or when none are recorded.
    const bool recount = !(m_countedFilters && *m_countedFilters == m_appliedFilters);
    if (recount) setTotalCount(std::nullopt);

    auto task = std::make_shared<Running>();
    m_loadTask = task;
    // Not awaited itself: the run reports its end through endTask(). It may have ended before the
    // wait below begins, which then returns at once.
    runLoad(task, q, generation);
    {
        auto awaited = waitEnded(task);
        co_await std::move(awaited);
    }
    // Whoever raised the generation now looks after m_loadTask and the loading flag.
    if (!self || generation != m_generation) co_return;
    m_loadTask.reset();
    setLoading(false);
    if (recount && !m_error) {
        auto awaited = startCount(q);
        co_await std::move(awaited);
    }
}

// Fetches one page and publishes it only while it is still wanted. As with a count, each path on
// which the model lives must reach endTask(), because reload() and close() wait for it.
QCoro::Task<> DataBrowserModel::runLoad(std::shared_ptr<Running> task, BrowseQuery q, quint64 generation) {
    QPointer<DataBrowserModel> self(this);
    auto readying = ready(m_pageLane);
    Ready connection = co_await std::move(readying);
    std::expected<Page, Failure> page = std::unexpected(Failure{SQLError::cancelled()});
    if (self && connection) {
        auto collecting = collect(connection->pointer, q.pageSQL(), task->stop.get_token());
        page = co_await std::move(collecting);
    } else if (!connection) {
        page = std::unexpected(Failure{connection.error()});
    }
    if (!self) co_return;
    // Done even for a load that is out of date, since the state of the session matters to the next
    // load on this lane.
    if (!page) noteStopped(page.error(), m_pageLane);
    // Evaluated anew at each call, because dropIfLost() suspends and the answer may change in
    // between.
    const auto current = [&] { return self && generation == m_generation && !task->stop.stop_requested(); };
    if (current()) {
        if (page) {
            // Columns go before rows, so whoever reacts to the new rows already finds the columns
            // that fit them.
            setColumns(page->columns);
            setRows(std::move(page->rows));
            if (m_edits) m_edits->load(m_columns, m_rows, true);
            // setRows() stays silent when the rows are equal, so this is the sign that a load
            // finished even if the data did not change.
            ++m_loadVersion;
            Q_EMIT loadVersionChanged();
        } else {
            const auto* sql = std::get_if<SQLError>(&page.error());
            // A cancelled load leaves the rows in place and shows no error; other failures clear
            // the rows and show their text.
            if (!sql || sql->kind != SQLError::Kind::cancelled) {
                {
                    auto awaited = dropIfLost(page.error(), m_pageLane);
                    co_await std::move(awaited);
                }
                if (current()) {
                    setRows({});
                    setError(message(page.error()));
                }
            }
        }
    }
    if (self) endTask(*task);
}

// Goes back to the first page, since the old offset may lie past the end of the newly filtered
// rows.
QCoro::Task<> DataBrowserModel::apply() {
    m_appliedFilters = m_filters;
    setPageValue(0);
    {
        auto awaited = reload();
        co_await std::move(awaited);
    }
}

// Takes the filter out of the edited ones; an unknown identifier changes nothing. The table is
// reloaded only when the last filter goes while some are still applied. Removing one of two waits
// for apply().
QCoro::Task<> DataBrowserModel::removeFilter(QUuid id) {
    std::vector<BrowseFilter> kept;
    for (const auto& filter : m_filters)
        if (filter.id != id) kept.push_back(filter);
    if (kept.size() == m_filters.size()) co_return;
    m_filters = std::move(kept);
    Q_EMIT filtersChanged();
    if (m_filters.empty() && !m_appliedFilters.empty()) {
        auto awaited = apply();
        co_await std::move(awaited);
    }
}

// The page number changes before the reload because query() reads it.
QCoro::Task<> DataBrowserModel::nextPage() {
    if (!canGoNext()) co_return;
    setPageValue(m_page + 1);
    {
        auto awaited = reload();
        co_await std::move(awaited);
    }
}

QCoro::Task<> DataBrowserModel::previousPage() {
    if (m_page <= 0 || loadRunning()) co_return;
    setPageValue(m_page - 1);
    {
        auto awaited = reload();
        co_await std::move(awaited);
    }
}

// No column takes the sort away. A column known to be unsortable leaves everything as it was.
QCoro::Task<> DataBrowserModel::setSort(std::optional<QString> column, bool ascending) {
    if (column)
        if (const auto found = m_detail.column(*column); found && !found->isSortable()) co_return;
    setSortValue(column ? std::optional(BrowseSort{*column, ascending}) : std::nullopt);
    setPageValue(0);
    {
        auto awaited = reload();
        co_await std::move(awaited);
    }
}

// Accepts only the sizes on offer. The page returns to 0 because a page number means another place
// at another size: page 4 starts at offset 200 with 50 rows a page, but at 400 with 100.
QCoro::Task<> DataBrowserModel::setPageSize(int size) {
    if (std::find(pageSizes.begin(), pageSizes.end(), size) == pageSizes.end() || size == m_pageSize)
        co_return;
    m_pageSize = size;
    Q_EMIT pageSizeChanged();
    setPageValue(0);
    {
        auto awaited = reload();
        co_await std::move(awaited);
    }
}

// Forgetting the counted filters makes reload() count again although the filters are the same, as
// rows may have been added or removed.
QCoro::Task<> DataBrowserModel::refresh() {
    m_countedFilters.reset();
    {
        auto awaited = reload();
        co_await std::move(awaited);
    }
}

// Finds the row a foreign key points to, as a table and one equality filter for each pair of
// columns. A key over two columns gives two filters, whichever of them was asked for. When several
// keys contain the column, the first is taken.
std::optional<DataBrowserModel::ForeignKeyTarget>
DataBrowserModel::foreignKeyTarget(const QString& column, const std::vector<SQLValue>& row) const {
    const auto key = std::find_if(m_detail.foreignKeys.begin(), m_detail.foreignKeys.end(),
                                  [&](const ForeignKeyDetail& fk) { return fk.columns.contains(column); });
    if (key == m_detail.foreignKeys.end()) return std::nullopt;
    ForeignKeyTarget target{key->refSchema, key->refTable, {}};
    const qsizetype pairs = std::min(key->columns.size(), key->refColumns.size());
    for (qsizetype i = 0; i < pairs; ++i) {
        const auto at = std::find_if(m_detail.columns.begin(), m_detail.columns.end(),
                                     [&](const ColumnDetail& c) { return c.name == key->columns[i]; });
        if (at == m_detail.columns.end()) return std::nullopt;
        // The position in the table's column list also serves as the index into the row, which
        // relies on query() asking for the columns in that order.
        const auto position = std::size_t(at - m_detail.columns.begin());
        // A key with a null in it refers to no row, so there is nowhere to go.
        if (position >= row.size() || row[position].isNull()) return std::nullopt;
        target.filters.push_back(
            BrowseFilter::make(true, key->refColumns[i], BrowseOp::equals, ResultCopy::text(row[position])));
    }
    return target;
}

// This setter and those below store the value before they signal, so a slot reads the new one, and
// they keep quiet when nothing changed.
void DataBrowserModel::setSortValue(std::optional<BrowseSort> sort) {
    if (sort == m_sort) return;
    m_sort = std::move(sort);
    Q_EMIT sortChanged();
}

void DataBrowserModel::setPageValue(int page) {
    if (page == m_page) return;
    m_page = page;
    Q_EMIT pageChanged();
}

void DataBrowserModel::setColumns(std::vector<ResultColumn> columns) {
    if (columns == m_columns) return;
    m_columns = std::move(columns);
    Q_EMIT columnsChanged();
}

// Also called with the grid editor's rows after its changes were applied, without a new load.
void DataBrowserModel::setRows(GridRows rows) {
    if (rows == m_rows) return;
    m_rows = std::move(rows);
    Q_EMIT rowsChanged();
}

void DataBrowserModel::setTotalCount(std::optional<qint64> count) {
    if (count == m_totalCount) return;
    m_totalCount = count;
    Q_EMIT totalCountChanged();
}

void DataBrowserModel::setLoading(bool loading) {
    if (loading == m_isLoading) return;
    m_isLoading = loading;
    Q_EMIT isLoadingChanged();
}

void DataBrowserModel::setError(std::optional<QString> error) {
    if (error == m_error) return;
    m_error = std::move(error);
    Q_EMIT errorChanged();
}

void DataBrowserModel::setCurrentSQL(QString sql) {
    if (sql == m_currentSQL) return;
    m_currentSQL = std::move(sql);
    Q_EMIT currentSQLChanged();
}

// The count's own end and close() may both set this to false; the second call then emits nothing.
void DataBrowserModel::setCounting(bool counting) {
    if (counting == m_isCounting) return;
    m_isCounting = counting;
    Q_EMIT isCountingChanged();
}

} // namespace orvek

#include "AppLogic/Tools/QueryStoreModel.h"

#include "AppLogic/Tools/ToolValues.h"
#include "SQLClient/SQLValue.h"
#include "SQLKit/Tools/ToolSQL.h"

#include <QPointer>

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace orvek {

QString QueryStoreModel::rawValue(Mode mode) {
    return mode == Mode::regressed ? u"regressed"_s : u"top"_s;
}

std::optional<QueryStoreModel::Mode> QueryStoreModel::modeFromRawValue(QStringView raw) {
    if (raw == u"top") return Mode::top;
    if (raw == u"regressed") return Mode::regressed;
    return std::nullopt;
}

QString QueryStoreModel::title(Mode mode) {
    return mode == Mode::regressed ? u"Regressed queries"_s : u"Top queries"_s;
}

const std::vector<QueryStoreModel::Window>& QueryStoreModel::windows() {
    static const std::vector<Window> all{
        {1, u"Last hour"_s}, {24, u"Last 24 hours"_s}, {168, u"Last 7 days"_s}, {720, u"Last 30 days"_s}};
    return all;
}

QueryStoreModel::QueryStoreModel(DatabaseEndpoint endpoint, Query query, QObject* parent)
    : DatabaseToolModel({toolName(), u"query-store"_s}, std::move(endpoint), std::move(query), parent) {}

QString QueryStoreModel::toolName() {
    return u"Query Store"_s;
}

ToolTabContent QueryStoreModel::toolContent(const std::shared_ptr<QueryStoreModel>& model) {
    return {model->title(), u"chart.line.uptrend.xyaxis"_s, model->reuseKey(), model};
}

void QueryStoreModel::setPlansPhase(ToolPhase phase) {
    if (phase == m_plansPhase && phase.text == m_plansPhase.text) return;
    m_plansPhase = std::move(phase);
    Q_EMIT plansPhaseChanged();
}

void QueryStoreModel::setStatus(std::optional<QueryStoreStatus> value) {
    if (value == m_status) return;
    m_status = std::move(value);
    Q_EMIT statusChanged();
}

void QueryStoreModel::setTop(std::vector<QueryStoreQuery> value) {
    if (value == m_top) return;
    m_top = std::move(value);
    Q_EMIT topChanged();
}

void QueryStoreModel::setRegressions(std::vector<QueryStoreRegression> value) {
    if (value == m_regressions) return;
    m_regressions = std::move(value);
    Q_EMIT regressionsChanged();
}

void QueryStoreModel::setPlans(std::vector<QueryStorePlan> value) {
    if (value == m_plans) return;
    m_plans = std::move(value);
    Q_EMIT plansChanged();
}

void QueryStoreModel::setMode(Mode value) {
    if (value == m_mode) return;
    m_mode = value;
    Q_EMIT modeChanged();
}

void QueryStoreModel::setMetric(QueryStoreMetric value) {
    if (value == m_metric) return;
    m_metric = value;
    Q_EMIT metricChanged();
}

void QueryStoreModel::setHours(int value) {
    if (value == m_hours) return;
    m_hours = value;
    Q_EMIT hoursChanged();
}

void QueryStoreModel::setLimit(int value) {
    if (value == m_limit) return;
    m_limit = value;
    Q_EMIT limitChanged();
}

QString QueryStoreModel::inDatabase(const QString& sql) const {
    return ToolSQL::inDatabase(m_endpoint.database, sql);
}

QCoro::Task<> QueryStoreModel::load() {
    QPointer<QueryStoreModel> self(this);
    const quint64 generation = ++m_generation;
    // Gone, or a newer load was started meanwhile: that one owns the results.
    auto superseded = [&] { return !self || self->m_generation != generation; };
    setPhase(ToolPhase::loading(u"Reading Query Store…"_s));
    const Query query = m_query;
    auto reading = query(inDatabase(QueryStoreQueries::status()));
    RowsResult statusRows = co_await std::move(reading);
    if (superseded()) co_return;
    if (!statusRows) {
        self->setPhase(ToolPhase::failed(statusRows.error().description()));
        co_return;
    }
    self->setStatus(statusRows->empty() ? QueryStoreStatus{} : statusRow(statusRows->front()));
    if (self->m_status->isOff()) {
        self->setTop({});
        self->setRegressions({});
        self->setPhase(ToolPhase::loaded());
        co_return;
    }

    const Mode mode = self->m_mode;
    QString sql;
    if (mode == Mode::top) {
        sql = QueryStoreQueries::topQueries(self->m_metric, self->m_hours, self->m_limit);
    } else {
        auto regressed = QueryStoreQueries::regressed(self->m_hours, self->m_hours * 7, 1.5, self->m_limit);
        if (!regressed) {
            self->setPhase(ToolPhase::failed(regressed.error().message));
            co_return;
        }
        sql = *regressed;
    }
    auto listing = query(self->inDatabase(sql));
    RowsResult rows = co_await std::move(listing);
    if (superseded()) co_return;
    if (!rows) {
        self->setPhase(ToolPhase::failed(rows.error().description()));
        co_return;
    }
    if (mode == Mode::top) {
        std::vector<QueryStoreQuery> top;
        top.reserve(rows->size());
        for (const SQLRow& row : *rows)
            top.push_back(queryRow(row));
        self->setTop(std::move(top));
    } else {
        std::vector<QueryStoreRegression> regressions;
        regressions.reserve(rows->size());
        for (const SQLRow& row : *rows)
            regressions.push_back(regressionRow(row));
        self->setRegressions(std::move(regressions));
    }
    self->setPhase(ToolPhase::loaded());
}

double QueryStoreModel::topMaximum() const {
    double most = 0;
    for (const QueryStoreQuery& q : m_top)
        most = std::max(most, q.value(m_metric));
    return most;
}

QCoro::Task<> QueryStoreModel::select(std::optional<std::int64_t> queryID) {
    QPointer<QueryStoreModel> self(this);
    if (queryID != m_selectedQuery) {
        m_selectedQuery = queryID;
        Q_EMIT selectedQueryChanged();
    }
    setPlans({});
    if (!queryID) {
        setPlansPhase(ToolPhase::idle());
        co_return;
    }
    setPlansPhase(ToolPhase::loading(u"Reading plans…"_s));
    const Query query = m_query;
    auto reading = query(inDatabase(QueryStoreQueries::plans(*queryID)));
    RowsResult rows = co_await std::move(reading);
    if (!self || self->m_selectedQuery != queryID) co_return;
    if (!rows) {
        self->setPlansPhase(ToolPhase::failed(rows.error().description()));
        co_return;
    }
    std::vector<QueryStorePlan> plans;
    plans.reserve(rows->size());
    for (const SQLRow& row : *rows)
        plans.push_back(planRow(row));
    self->setPlans(std::move(plans));
    self->setPlansPhase(ToolPhase::loaded());
}

std::optional<QString> QueryStoreModel::text(std::int64_t queryID) const {
    for (const QueryStoreQuery& q : m_top)
        if (q.id == queryID) return q.text;
    for (const QueryStoreRegression& r : m_regressions)
        if (r.id == queryID) return r.text;
    return std::nullopt;
}

QString QueryStoreModel::forceScript(const QueryStorePlan& plan, const QDateTime& date) const {
    return plan.isForced ? QueryStoreQueries::unforcePlan(plan.queryID, plan.id, m_endpoint.serverName,
                                                          m_endpoint.database, date)
                         : QueryStoreQueries::forcePlan(plan.queryID, plan.id, m_endpoint.serverName,
                                                        m_endpoint.database, date);
}

QString QueryStoreModel::enableScript() const {
    return QueryStoreQueries::enable(m_endpoint.database);
}

namespace {

QString textOf(const SQLRow& row, QStringView column, const QString& fallback = {}) {
    return row.value(column).stringValue().value_or(fallback);
}

std::optional<QString> optionalText(const SQLRow& row, QStringView column) {
    return row.value(column).stringValue();
}

std::int64_t integer(const SQLRow& row, QStringView column) {
    return row.value(column).intValue().value_or(0);
}

double number(const SQLRow& row, QStringView column) {
    return ToolValues::doubleValue(row.value(column)).value_or(0);
}

} // namespace

QueryStoreStatus QueryStoreModel::statusRow(const SQLRow& row) {
    QueryStoreStatus s;
    s.actual = textOf(row, u"actual", u"OFF"_s);
    s.desired = textOf(row, u"desired", u"OFF"_s);
    s.readonlyReason = int(integer(row, u"readonly_reason"));
    s.usedMB = integer(row, u"used_mb");
    s.maxMB = integer(row, u"max_mb");
    return s;
}

QueryStoreQuery QueryStoreModel::queryRow(const SQLRow& row) {
    QueryStoreQuery q;
    q.id = integer(row, u"query_id");
    q.text = textOf(row, u"text");
    q.module = optionalText(row, u"module");
    q.executions = integer(row, u"executions");
    q.totalDurationMs = number(row, u"total_duration_ms");
    q.totalCPUMs = number(row, u"total_cpu_ms");
    q.totalReads = number(row, u"total_reads");
    q.maxMemoryKB = number(row, u"max_memory_kb");
    q.plans = int(integer(row, u"plans"));
    q.lastRun = optionalText(row, u"last_run");
    return q;
}

QueryStoreRegression QueryStoreModel::regressionRow(const SQLRow& row) {
    QueryStoreRegression r;
    r.id = integer(row, u"query_id");
    r.text = textOf(row, u"text");
    r.recentMs = number(row, u"recent_ms");
    r.historyMs = number(row, u"history_ms");
    r.recentExecutions = integer(row, u"recent_execs");
    r.historyExecutions = integer(row, u"history_execs");
    return r;
}

QueryStorePlan QueryStoreModel::planRow(const SQLRow& row) {
    QueryStorePlan p;
    p.id = integer(row, u"plan_id");
    p.queryID = integer(row, u"query_id");
    p.isForced = row.value(u"forced").intValue() == 1;
    p.executions = integer(row, u"executions");
    p.averageDurationMs = number(row, u"avg_ms");
    p.lastRun = optionalText(row, u"last_run");
    p.planXML = optionalText(row, u"plan_xml");
    return p;
}

} // namespace orvek

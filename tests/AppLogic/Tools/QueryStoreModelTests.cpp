#include "../../SQLClient/ServerFixture.h"

#include "AppLogic/Async/SignalWait.h"
#include "AppLogic/Tools/QueryStoreModel.h"
#include "SQLKit/Tools/ToolSQL.h"
#include "ShopEndpoint.h"

#include <QSignalSpy>
#include <QTimer>

#include <gtest/gtest.h>

using namespace orvek;
using namespace orvek::testing;
using namespace Qt::Literals::StringLiterals;

namespace {

// The columns as SQL Server types them: the status of sys.database_query_store_options, and the
// sums over sys.query_store_runtime_stats (float averages, bigint counts).
TdsResultSet statusSet(QVariant actual, QVariant desired = u"READ_WRITE"_s) {
    TdsResultSet set;
    set.columns = {{u"actual"_s, TdsType::NVarChar, 120},
                   {u"desired"_s, TdsType::NVarChar, 120},
                   {u"readonly_reason"_s, TdsType::Int},
                   {u"used_mb"_s, TdsType::BigInt},
                   {u"max_mb"_s, TdsType::BigInt}};
    set.rows = {{std::move(actual), std::move(desired), 0, 37, 1000}};
    return set;
}

TdsResultSet topSet() {
    TdsResultSet set;
    set.columns = {{u"query_id"_s, TdsType::BigInt, 0, 0, 0, false},
                   {u"text"_s, TdsType::NVarChar, -1},
                   {u"module"_s, TdsType::NVarChar, 514},
                   {u"executions"_s, TdsType::BigInt},
                   {u"total_duration_ms"_s, TdsType::Float},
                   {u"total_cpu_ms"_s, TdsType::Float},
                   {u"total_reads"_s, TdsType::Float},
                   {u"max_memory_kb"_s, TdsType::Decimal, 0, 22, 1},
                   {u"plans"_s, TdsType::Int},
                   {u"last_run"_s, TdsType::NVarChar, 60}};
    set.rows = {
        {7, u"SELECT * FROM dbo.Orders WHERE CustomerId = @p"_s, u"dbo.OrdersOf"_s, 1200, 5400.5, 3100.25,
         88000.0, u"2048.0"_s, 2, u"2026-12-14 09:12:00"_s},
        {9, u"UPDATE dbo.Lines SET Qty = 0"_s, QVariant(), 3, 12.0, 9000.0, 10.0, QVariant(), 1, QVariant()}};
    return set;
}

TdsResultSet regressedSet() {
    TdsResultSet set;
    set.columns = {{u"query_id"_s, TdsType::BigInt, 0, 0, 0, false},
                   {u"text"_s, TdsType::NVarChar, -1},
                   {u"recent_ms"_s, TdsType::Float},
                   {u"history_ms"_s, TdsType::Float},
                   {u"recent_execs"_s, TdsType::BigInt},
                   {u"history_execs"_s, TdsType::BigInt}};
    set.rows = {{9, u"UPDATE dbo.Lines SET Qty = 0 -- regressed"_s, 40.0, 10.0, 12, 80}};
    return set;
}

TdsResultSet plansSet() {
    TdsResultSet set;
    set.columns = {{u"plan_id"_s, TdsType::BigInt, 0, 0, 0, false},
                   {u"query_id"_s, TdsType::BigInt, 0, 0, 0, false},
                   {u"forced"_s, TdsType::Int},
                   {u"executions"_s, TdsType::BigInt},
                   {u"avg_ms"_s, TdsType::Float},
                   {u"last_run"_s, TdsType::NVarChar, 60},
                   {u"plan_xml"_s, TdsType::NVarChar, -1}};
    set.rows = {{11, 7, 1, 1000, 3.5, u"2026-12-14 09:12:00"_s, u"<ShowPlanXML/>"_s},
                {12, 7, 0, 200, 30.0, QVariant(), QVariant()}};
    return set;
}

class QueryStoreServerTest : public ServerFixture {
protected:
    QueryStoreModel::Query queryOver(std::shared_ptr<FreeTDSConnection> connection) {
        return [connection](QString sql) -> QCoro::Task<RowsResult> {
            auto running = connection->query(sql);
            RowsResult rows = co_await std::move(running);
            co_return rows;
        };
    }
    std::vector<TdsRequest> toolRequests() const {
        std::vector<TdsRequest> out;
        for (const auto& s : server->sessions())
            for (const auto& r : s.requests)
                if (r.text.contains(u"orvek:query-store"_s)) out.push_back(r);
        return out;
    }
};

} // namespace

TEST_F(QueryStoreServerTest, ReadsStatusListsAndPlansInTheDatabase) {
    server->addRule({u"FROM sys\\.database_query_store_options"_s, true, {statusSet(u"READ_WRITE"_s)}});
    server->addRule({u"ORDER BY total_cpu_ms DESC"_s, true, {topSet()}});
    server->addRule({u"^WITH /\\* orvek:query-store \\*/ recent"_s, true, {regressedSet()}});
    server->addRule({u"WHERE p\\.query_id = 7\\b"_s, true, {plansSet()}});
    auto connection = connect();
    ASSERT_TRUE(connection);
    QueryStoreModel model(shopEndpoint, queryOver(connection));
    EXPECT_EQ(model.title(), u"Query Store: Shop"_s);
    EXPECT_EQ(model.reuseKey(), u"query-store:6F9619FF-8B86-D011-B42D-00CF4FC964FF/Shop"_s);
    EXPECT_EQ(
        QueryStoreModel::toolContent(std::make_shared<QueryStoreModel>(shopEndpoint, queryOver(connection)))
            .systemImage,
        u"chart.line.uptrend.xyaxis"_s);

    QCoro::waitFor(model.load());
    ASSERT_EQ(model.phase(), ToolPhase::loaded()) << model.phase().text.toStdString();
    EXPECT_EQ(model.status(), (QueryStoreStatus{u"READ_WRITE"_s, u"READ_WRITE"_s, 0, 37, 1000}));
    ASSERT_EQ(model.top().size(), 2u);
    const QueryStoreQuery& first = model.top()[0];
    EXPECT_EQ(first.id, 7);
    EXPECT_EQ(first.module, u"dbo.OrdersOf"_s);
    EXPECT_EQ(first.executions, 1200);
    EXPECT_DOUBLE_EQ(first.totalDurationMs, 5400.5);
    EXPECT_DOUBLE_EQ(first.totalCPUMs, 3100.25);
    EXPECT_DOUBLE_EQ(first.maxMemoryKB, 2048.0) << "a decimal column";
    EXPECT_EQ(first.plans, 2);
    EXPECT_EQ(first.lastRun, u"2026-12-14 09:12:00"_s);
    EXPECT_EQ(model.top()[1].module, std::nullopt);
    EXPECT_EQ(model.top()[1].maxMemoryKB, 0.0);
    EXPECT_EQ(model.top()[1].lastRun, std::nullopt);
    EXPECT_DOUBLE_EQ(model.topMaximum(), 9000.0);
    model.setMetric(QueryStoreMetric::executions);
    EXPECT_DOUBLE_EQ(model.topMaximum(), 1200.0);

    // Regressed: the last day against the six before it; the top list stays.
    model.setMode(QueryStoreModel::Mode::regressed);
    QCoro::waitFor(model.load());
    ASSERT_EQ(model.phase(), ToolPhase::loaded()) << model.phase().text.toStdString();
    EXPECT_EQ(model.top().size(), 2u);
    EXPECT_EQ(model.regressions(), (std::vector<QueryStoreRegression>{
                                       {9, u"UPDATE dbo.Lines SET Qty = 0 -- regressed"_s, 40, 10, 12, 80}}));
    EXPECT_EQ(model.text(9), u"UPDATE dbo.Lines SET Qty = 0"_s) << "the top list is asked first";
    EXPECT_EQ(model.text(99), std::nullopt);

    QCoro::waitFor(model.select(7));
    EXPECT_EQ(model.plansPhase(), ToolPhase::loaded());
    ASSERT_EQ(model.plans().size(), 2u);
    EXPECT_EQ(model.plans()[0],
              (QueryStorePlan{11, 7, true, 1000, 3.5, u"2026-12-14 09:12:00"_s, u"<ShowPlanXML/>"_s}));
    EXPECT_EQ(model.plans()[1], (QueryStorePlan{12, 7, false, 200, 30.0, std::nullopt, std::nullopt}));
    const QDateTime at(QDate(2026, 12, 14), QTime(8, 0));
    EXPECT_EQ(model.forceScript(model.plans()[0], at),
              QueryStoreQueries::unforcePlan(7, 11, u"alpha"_s, u"Shop"_s, at));
    EXPECT_EQ(model.forceScript(model.plans()[1], at),
              QueryStoreQueries::forcePlan(7, 12, u"alpha"_s, u"Shop"_s, at));
    EXPECT_EQ(model.enableScript(), QueryStoreQueries::enable(u"Shop"_s));

    const auto sent = toolRequests();
    ASSERT_EQ(sent.size(), 5u);
    for (const TdsRequest& r : sent) {
        EXPECT_TRUE(r.text.startsWith(u"EXEC [Shop].sys.sp_executesql N'"_s)) << r.text.toStdString();
        EXPECT_EQ(r.database, u"Shop"_s);
    }
    EXPECT_EQ(sent[1].statement, QueryStoreQueries::topQueries(QueryStoreMetric::cpu, 24, 50));
    EXPECT_EQ(sent[3].statement, *QueryStoreQueries::regressed(24, 168, 1.5, 50));
    EXPECT_EQ(sent[4].statement, QueryStoreQueries::plans(7));

    // Selecting none clears the plans.
    QCoro::waitFor(model.select(std::nullopt));
    EXPECT_TRUE(model.plans().empty());
    EXPECT_EQ(model.plansPhase(), ToolPhase::idle());
}

TEST_F(QueryStoreServerTest, AFailedListKeepsTheNewStatusAndWhatWasShown) {
    server->addRule({u"FROM sys\\.database_query_store_options"_s, true, {statusSet(u"READ_ONLY"_s)}});
    server->addRule({u"ORDER BY total_cpu_ms DESC"_s, true, {topSet()}, 1});
    TdsMessage denied;
    denied.number = 229;
    denied.severity = 14;
    denied.text = u"The SELECT permission was denied on the object 'query_store_runtime_stats', database "
                  u"'mssqlsystemresource', schema 'sys'."_s;
    server->addRule({u"ORDER BY total_cpu_ms DESC"_s, true, {denied, TdsDone{std::nullopt, true}}});
    server->addRule({u"WHERE p\\.query_id = 7\\b"_s, true, {denied, TdsDone{std::nullopt, true}}});
    auto connection = connect();
    ASSERT_TRUE(connection);
    QueryStoreModel model(shopEndpoint, queryOver(connection));
    QCoro::waitFor(model.load());
    ASSERT_EQ(model.top().size(), 2u) << "a read-only store is read";
    QCoro::waitFor(model.load());
    EXPECT_EQ(model.phase().error(), u"SQL Server error 229: "_s + denied.text);
    EXPECT_EQ(model.top().size(), 2u);
    EXPECT_EQ(model.status()->actual, u"READ_ONLY"_s);

    QCoro::waitFor(model.select(7));
    EXPECT_EQ(model.plansPhase().error(), u"SQL Server error 229: "_s + denied.text);
    EXPECT_EQ(model.selectedQuery(), 7);
}

namespace {

SQLRow statusRow(SQLValue actual) {
    return SQLRow({u"actual"_s, u"desired"_s}, {std::move(actual), SQLValue::fromString(u"READ_WRITE"_s)});
}

RowsResult rows(std::vector<SQLRow> r) {
    return RowsResult(std::move(r));
}

} // namespace

TEST(QueryStoreModel, AStoreThatIsOffEmptiesTheListsAndReadsNoList) {
    struct Case {
        const char* name;
        std::vector<SQLRow> status;
        bool off;
        const char* actual;
    };
    const Case cases[] = {
        {"OFF", {statusRow(SQLValue::fromString(u"OFF"_s))}, true, "OFF"},
        {"off in lower case", {statusRow(SQLValue::fromString(u"off"_s))}, true, "off"},
        {"null state", {statusRow(SQLValue::null())}, true, "OFF"},
        {"no status row", {}, true, "OFF"},
        {"READ_ONLY", {statusRow(SQLValue::fromString(u"READ_ONLY"_s))}, false, "READ_ONLY"},
        {"READ_WRITE", {statusRow(SQLValue::fromString(u"READ_WRITE"_s))}, false, "READ_WRITE"},
    };
    for (const Case& c : cases) {
        QStringList sent;
        bool first = true;
        QueryStoreModel model(shopEndpoint, [&](QString sql) -> QCoro::Task<RowsResult> {
            sent << sql;
            if (sql.contains(u"database_query_store_options"_s))
                co_return rows(first ? std::vector<SQLRow>{statusRow(SQLValue::fromString(u"READ_WRITE"_s))}
                                     : c.status);
            std::vector<SQLRow> list;
            if (first)
                list.push_back(
                    SQLRow({u"query_id"_s, u"text"_s}, {SQLValue::fromInt(1), SQLValue::fromString(u"q"_s)}));
            co_return rows(std::move(list));
        });
        QCoro::waitFor(model.load()); // fills the top list while the store is on
        first = false;
        sent.clear();
        ASSERT_EQ(model.top().size(), 1u) << c.name;
        QCoro::waitFor(model.load());
        EXPECT_EQ(model.phase(), ToolPhase::loaded()) << c.name;
        ASSERT_TRUE(model.status()) << c.name;
        EXPECT_EQ(model.status()->actual, QString::fromLatin1(c.actual)) << c.name;
        if (c.status.empty()) {
            EXPECT_EQ(*model.status(), QueryStoreStatus{}) << c.name;
        }
        if (c.off) {
            EXPECT_EQ(sent.size(), 1) << c.name;
            EXPECT_TRUE(model.top().empty()) << c.name;
        } else {
            EXPECT_EQ(sent.size(), 2) << c.name;
            EXPECT_TRUE(model.top().empty()) << c.name << ": the second answer has no rows";
        }
        EXPECT_TRUE(model.regressions().empty()) << c.name;
    }
}

TEST(QueryStoreModel, AnOlderLoadEndingLastIsDropped) {
    QTimer slow;
    slow.setSingleShot(true);
    int lists = 0;
    QueryStoreModel model(shopEndpoint, [&](QString sql) -> QCoro::Task<RowsResult> {
        if (sql.contains(u"database_query_store_options"_s))
            co_return rows({statusRow(SQLValue::fromString(u"READ_WRITE"_s))});
        const int call = ++lists;
        if (call == 1) {
            auto waiting = nextEmission(&slow, &QTimer::timeout);
            co_await std::move(waiting);
            co_return RowsResult(std::unexpected(SQLError::timedOut()));
        }
        co_return rows({SQLRow({u"query_id"_s}, {SQLValue::fromInt(42)})});
    });
    auto older = model.load();
    QCoro::waitFor(model.load());
    slow.start(0);
    QCoro::waitFor(std::move(older));
    EXPECT_EQ(model.phase(), ToolPhase::loaded());
    ASSERT_EQ(model.top().size(), 1u);
    EXPECT_EQ(model.top()[0].id, 42);
}

TEST(QueryStoreModel, OnlyTheAnswerForTheCurrentSelectionIsKept) {
    struct Case {
        const char* name;
        std::optional<std::int64_t> then; // the selection made before the first answer arrives
        bool firstFails;
        std::optional<std::int64_t> planOf; // whose plans end up shown
        ToolPhase phase;
    };
    const Case cases[] = {
        {"another query", 2, false, 2, ToolPhase::loaded()},
        {"another query, the first failing", 2, true, 2, ToolPhase::loaded()},
        {"cleared", std::nullopt, false, std::nullopt, ToolPhase::idle()},
        {"cleared, the first failing", std::nullopt, true, std::nullopt, ToolPhase::idle()},
    };
    for (const Case& c : cases) {
        QTimer slow;
        slow.setSingleShot(true);
        QueryStoreModel model(shopEndpoint, [&](QString sql) -> QCoro::Task<RowsResult> {
            const bool isFirst = sql.contains(u"query_id = 1\n"_s);
            if (isFirst) {
                auto waiting = nextEmission(&slow, &QTimer::timeout);
                co_await std::move(waiting);
                if (c.firstFails) co_return RowsResult(std::unexpected(SQLError::connectionLost(u"gone"_s)));
            }
            co_return rows({SQLRow({u"plan_id"_s, u"query_id"_s}, {SQLValue::fromInt(isFirst ? 10 : 20),
                                                                   SQLValue::fromInt(isFirst ? 1 : 2)})});
        });
        auto first = model.select(1);
        EXPECT_EQ(model.plansPhase(), ToolPhase::loading(u"Reading plans…"_s)) << c.name;
        QCoro::waitFor(model.select(c.then));
        slow.start(0);
        QCoro::waitFor(std::move(first));
        EXPECT_EQ(model.selectedQuery(), c.then) << c.name;
        EXPECT_EQ(model.plansPhase(), c.phase) << c.name;
        if (c.planOf) {
            ASSERT_EQ(model.plans().size(), 1u) << c.name;
            EXPECT_EQ(model.plans()[0].queryID, *c.planOf) << c.name;
        } else {
            EXPECT_TRUE(model.plans().empty()) << c.name;
        }
    }
}

TEST(QueryStoreModel, RowsDecodeWithDefaultsAndSettingsNotifyOnlyOnChange) {
    const auto plan = [](SQLValue forced) {
        return QueryStoreModel::planRow(
            SQLRow({u"PLAN_ID"_s, u"forced"_s}, {SQLValue::fromInt(3), std::move(forced)}));
    };
    EXPECT_TRUE(plan(SQLValue::fromInt(1)).isForced);
    EXPECT_FALSE(plan(SQLValue::fromInt(2)).isForced);
    EXPECT_FALSE(plan(SQLValue::null()).isForced);
    EXPECT_EQ(plan(SQLValue::null()).id, 3) << "columns are found regardless of case";
    EXPECT_EQ(
        QueryStoreModel::queryRow(SQLRow({u"total_reads"_s}, {SQLValue::fromString(u" 12.5 "_s)})).totalReads,
        12.5);
    EXPECT_EQ(QueryStoreModel::queryRow(SQLRow()), QueryStoreQuery{});
    EXPECT_EQ(QueryStoreModel::regressionRow(SQLRow()), QueryStoreRegression{});
    EXPECT_EQ(QueryStoreModel::statusRow(SQLRow()), QueryStoreStatus{});

    EXPECT_EQ(QueryStoreModel::modeFromRawValue(u"regressed"), QueryStoreModel::Mode::regressed);
    EXPECT_EQ(QueryStoreModel::modeFromRawValue(u"Top"), std::nullopt);
    EXPECT_EQ(QueryStoreModel::title(QueryStoreModel::Mode::top), u"Top queries"_s);
    ASSERT_EQ(QueryStoreModel::windows().size(), 4u);
    EXPECT_EQ(QueryStoreModel::windows()[2], (QueryStoreModel::Window{168, u"Last 7 days"_s}));

    QueryStoreModel model(shopEndpoint, [](QString) -> QCoro::Task<RowsResult> { co_return rows({}); });
    QSignalSpy hours(&model, &QueryStoreModel::hoursChanged);
    model.setHours(24);
    model.setHours(720);
    EXPECT_EQ(hours.count(), 1);
    EXPECT_EQ(model.topMaximum(), 0.0);
}

TEST(QueryStoreModel, RegressedQueriesCompareTheWindowWithTheSixWindowsBeforeIt) {
    struct Case {
        int hours, limit;
        QueryStoreMetric metric;
        int historyHours;
    };
    const Case cases[] = {
        {1, 50, QueryStoreMetric::cpu, 7},
        {24, 50, QueryStoreMetric::cpu, 168},
        {168, 10, QueryStoreMetric::reads, 1176},
        {720, 200, QueryStoreMetric::memory, 5040}, // the metric plays no part
    };
    for (const Case& c : cases) {
        QStringList sent;
        QueryStoreModel model(shopEndpoint, [&](QString sql) -> QCoro::Task<RowsResult> {
            sent << sql;
            if (sql.contains(u"database_query_store_options"_s))
                co_return rows({statusRow(SQLValue::fromString(u"READ_WRITE"_s))});
            co_return rows({});
        });
        model.setMode(QueryStoreModel::Mode::regressed);
        model.setHours(c.hours);
        model.setLimit(c.limit);
        model.setMetric(c.metric);
        QCoro::waitFor(model.load());
        EXPECT_EQ(model.phase(), ToolPhase::loaded()) << c.hours;
        ASSERT_EQ(sent.size(), 2) << c.hours;
        const auto expected = QueryStoreQueries::regressed(c.hours, c.historyHours, 1.5, c.limit);
        ASSERT_TRUE(expected) << c.hours;
        EXPECT_EQ(sent[1], ToolSQL::inDatabase(u"Shop", *expected)) << c.hours;
    }
}

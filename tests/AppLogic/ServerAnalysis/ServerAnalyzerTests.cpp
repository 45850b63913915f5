/*
 * Runs the server analysis against a scripted server that picks its reply by matching a pattern
 * against each statement's text. Replies have to be registered before a run starts. The analysis
 * is started either through the report model, which opens and closes its own connection, or
 * directly on a session that the test makes and closes. The tests then compare notes, findings and
 * progress texts in their exact order, and count requests to see which statements were sent. A
 * manual clock fixes the report's date.
 */
#include "../ActivityMonitor/MonitorServer.h"
#include "AppLogic/Explorer/CatalogSession.h"
#include "AppLogic/ServerAnalysis/ServerAnalyzer.h"
#include "AppLogic/ServerAnalysis/ServerReportModel.h"
#include "TextKit/ManualTimeSource.h"

using namespace orvek;
using namespace orvek::testing;

namespace {

// The text is taken by value so the coroutine frame owns it. The list is only pointed to, so it
// has to outlive the task.
QCoro::Task<> record(QStringList* into, QString text) {
    into->append(text);
    co_return;
}

// A free coroutine with by-value parameters: its frame holds the session and the statement until
// the rows arrive. Captures of a coroutine lambda would live only as long as the lambda object
// itself.
QCoro::Task<RowsResult> queryOn(std::shared_ptr<CatalogSession> session, QString sql) {
    // The callback has its own copy of the statement and merely hands on the task of the
    // connection's query, so it is not a coroutine and its captures are not needed after it
    // returns.
    auto running = session->run<std::vector<SQLRow>>(
        [sql](CatalogSession::Connection c) -> QCoro::Task<RowsResult> { return c->query(sql); });
    RowsResult rows = co_await std::move(running);
    co_return rows;
}

// Adds canned replies for the configuration steps to the scripted server, and an adapter from a
// session to the query function the analyzer expects.
class ServerAnalyzerTest : public MonitorServerTest {
protected:
    // The clock the reports are dated by: a date no real clock reads now.
    std::shared_ptr<ManualTimeSource> time =
        std::make_shared<ManualTimeSource>(QDateTime(QDate(2031, 5, 6), QTime(7, 8, 9)));

    // Builds a result set with exactly one row. Values belong to columns by position, so both
    // lists need the same length and order.
    static TdsResultSet one(std::vector<TdsColumn> columns, std::vector<QVariant> row) {
        TdsResultSet set;
        set.columns = std::move(columns);
        set.rows = {std::move(row)};
        return set;
    }

    // Makes one row per option. An option left out of the list is missing from the result rather
    // than zero, and the case table below relies on that to make checks disappear.
    static TdsResultSet configSet(std::vector<std::pair<QString, qint64>> options) {
        TdsResultSet set;
        set.columns = {text(u"name"_s, 35), {u"value"_s, TdsType::BigInt}};
        for (const auto& [name, value] : options)
            set.rows.push_back({name, value});
        return set;
    }

    // Three databases of which only Sales gives the checks something to report: auto-shrink on,
    // torn page detection, level 150, and a log of 4096 MB beside 1024 MB of data.
    static TdsResultSet databasesSet() {
        TdsResultSet set;
        set.columns = {text(u"name"_s),
                       {u"database_id"_s, TdsType::Int},
                       {u"shrink"_s, TdsType::Int},
                       {u"autoclose"_s, TdsType::Int},
                       text(u"page_verify"_s, 60),
                       {u"compatibility_level"_s, TdsType::Int},
                       {u"data_mb"_s, TdsType::Float},
                       {u"log_mb"_s, TdsType::Float},
                       ascii(u"checkdb"_s, 19),
                       {u"checkdb_days"_s, TdsType::Int}};
        // The NULL check date of tempdb leads to no complaint, while the 1900 date of Sales is
        // reported as no DBCC CHECKDB on record, not as one 46000 days old.
        set.rows = {{u"master"_s, 1, 0, 0, u"CHECKSUM"_s, 160, 6.0, 2.0, u"2026-12-10 02:00:00"_s, 4},
                    {u"tempdb"_s, 2, 0, 0, u"CHECKSUM"_s, 160, 8.0, 8.0, QVariant(), QVariant()},
                    {u"Sales"_s, 5, 1, 0, u"TORN_PAGE_DETECTION"_s, 150, 1024.0, 4096.0,
                     u"1900-01-01 00:00:00"_s, 46000}};
        return set;
    }

    // Serves the settings the configuration checks look at, a single tempdb file and major version
    // 15. The version reply is used only when the server facts give no major version, so a test
    // that serves those facts can show that it wasn't asked for.
    void serveConfiguration() {
        answer(u"orvek:analyze-config"_s, {configSet({{u"max degree of parallelism"_s, 0},
                                                      {u"cost threshold for parallelism"_s, 5},
                                                      {u"max server memory (MB)"_s, 2147483647},
                                                      {u"optimize for ad hoc workloads"_s, 0}})});
        answer(u"orvek:analyze-databases"_s, {databasesSet()});
        answer(u"orvek:analyze-tempdb"_s, {one({{u"n"_s, TdsType::Int}}, {1})});
        answer(u"orvek:analyze-version"_s, {one({{u"major"_s, TdsType::Int}}, {15})});
    }

    // The returned function shares ownership of the session, so the session lives at least as long
    // as the function. The lambda only forwards to queryOn, whose frame keeps what the running
    // query needs.
    ServerAnalyzer::Query query(std::shared_ptr<CatalogSession> session) {
        return [session](QString sql) { return queryOn(session, std::move(sql)); };
    }
};

TEST_F(ServerAnalyzerTest, AFullAnalysisRetriesWithoutSpillsAndReadsEverything) {
    // 30 MB of 100 MB is held by single-use plans, which gives the 30 % behind the medium severity
    // of the ad hoc finding below.
    answer(u"orvek:analyze-singleuse"_s, {one({{u"single_count"_s, TdsType::BigInt},
                                               {u"single_bytes"_s, TdsType::BigInt},
                                               {u"total_bytes"_s, TdsType::BigInt}},
                                              {2500, 30 * 1048576, 100 * 1048576})});
    // The first form of the plan query names a spill column this server rejects with error 207.
    // The second form, matched further down, selects a NULL in its place, so every spills value in
    // its rows is NULL.
    answer(u"qs\\.total_spills AS spills"_s, {error(207, u"Invalid column name 'total_spills'."_s)});
    TdsResultSet plans;
    plans.columns = {{u"execution_count"_s, TdsType::BigInt, 0, 0, 0, false},
                     {u"cpu_ms"_s, TdsType::BigInt},
                     {u"reads"_s, TdsType::BigInt},
                     {u"spills"_s, TdsType::BigInt},
                     {u"statement_start_offset"_s, TdsType::Int},
                     {u"statement_end_offset"_s, TdsType::Int},
                     text(u"text"_s, -1),
                     text(u"database_name"_s),
                     text(u"query_plan"_s, -1),
                     {u"skipped"_s, TdsType::Int}};
    // Both rows repeat the same skipped count of 1, and the note below says 1 plan, not 2: the
    // count is not summed over the rows. The second row has no plan XML, which produces the other
    // note.
    plans.rows = {{40, 9000, 120000, QVariant(), 0, -1,
                   u"SELECT o.OrderID, o.Total FROM dbo.Orders AS o WHERE o.Status = 3;"_s, u"Shop"_s,
                   fixture("estimated_scan.sqlplan"), 1},
                  {7, 100, 50, QVariant(), 0, -1, u"EXEC dbo.Nightly;"_s, u"Shop"_s, QVariant(), 1}};
    answer(u"CAST\\(NULL AS bigint\\) AS spills"_s, {plans});
    // The catalog lookup for the plan's database succeeds with a column and no rows, so the
    // analysis of the plan goes on without catalog details.
    answer(u"sp_executesql"_s, {TdsResultSet{{text(u"kind"_s, 10)}, {}}});
    // Major version 16 makes the expected compatibility level 16 x 10 = 160, and 12 cores are what
    // the single tempdb file is measured against.
    answer(u"orvek:analyze-server"_s,
           {one({{u"major"_s, TdsType::Int}, {u"cores"_s, TdsType::Int}, {u"physical_mb"_s, TdsType::BigInt}},
                {16, 12, 16384})});
    answer(u"orvek:analyze-numa"_s, {one({{u"per_node"_s, TdsType::Int}}, {12})});
    TdsResultSet backups;
    backups.columns = {text(u"database_name"_s), {u"hours"_s, TdsType::Int}};
    // The names differ in case from those in databasesSet and still match. 20 hours passes for
    // master, while 400 hours is 16 days and 16 hours, reported as 16 days under the spelling
    // [Sales].
    backups.rows = {{u"MASTER"_s, 20}, {u"sales"_s, 400}};
    answer(u"orvek:analyze-backups"_s, {backups});
    serveConfiguration();

    auto model = ServerReportModel::server(u"sql1 (db.example,1433)"_s, QUuid::createUuid(),
                                           IndexNamingConfig{}, opener(), time);
    EXPECT_EQ(model->title(), u"Analyze: sql1 (db.example,1433)"_s);
    EXPECT_TRUE(model->canRunAgain());
    // Only texts of running states are collected, so the final state is not in the list. The
    // handler is connected before the run, as the early states would be missed otherwise.
    QStringList progress;
    QObject::connect(model.get(), &ServerReportModel::stateChanged, [&] {
        if (model->isRunning()) progress << model->state().text;
    });
    wait(model->run());
    // Has to stop the test on failure, because the report is dereferenced next. The state's text
    // then tells why the run ended without one.
    ASSERT_TRUE(model->report()) << model->state().text.toStdString();
    EXPECT_EQ(progress,
              (QStringList{u"Connecting\u2026"_s, u"Reading the plan cache\u2026"_s,
                           u"Analyzing 2 cached plans\u2026"_s, u"Checking the configuration\u2026"_s}));
    const ServerReport report = *model->report();
    EXPECT_EQ(report.server, u"sql1 (db.example,1433)"_s);
    EXPECT_EQ(report.generatedAt, time->now());
    EXPECT_EQ(
        report.notes,
        (QStringList{
            u"1 cached plan couldn't be read (a database was being restored or was offline) and was left out."_s,
            u"1 cached plan couldn't be read (too large or no longer cached); their spills still count."_s}));
    // Raw names make a failed comparison readable and pin the order of the findings at the same
    // time.
    QStringList categories;
    for (const auto& f : report.findings)
        categories << FindingCategories::rawValue(f.category);
    // 13 is the two leading findings plus the last eleven, the least that the index and the slice
    // below need. The plan may add further findings between them, so the exact number is left
    // open.
    ASSERT_GE(categories.size(), 13);
    EXPECT_EQ(categories.front(), u"singleUsePlans"_s);
    EXPECT_EQ(categories[1], u"missingIndex"_s); // from the plan that could be read
    EXPECT_EQ(categories.mid(categories.size() - 11),
              (QStringList{u"maxdop"_s, u"costThreshold"_s, u"maxServerMemory"_s, u"optimizeForAdHoc"_s,
                           u"autoShrinkClose"_s, u"pageVerify"_s, u"backups"_s, u"logSize"_s, u"checkDB"_s,
                           u"compatibility"_s, u"tempdbFiles"_s}));
    // Returns a copy of the first finding of a category. The category has to be in the list, since
    // the search result is dereferenced without a check.
    auto find = [&](FindingCategory c) {
        return *std::find_if(report.findings.begin(), report.findings.end(),
                             [c](const ServerFinding& f) { return f.category == c; });
    };
    EXPECT_EQ(report.findings[0].severity, FindingSeverity::medium);
    EXPECT_EQ(find(FindingCategory::maxdop).title, u"MAXDOP 0 on 12 cores per NUMA node"_s);
    // The suggested limit is 12288 MB, three quarters of the 16384 MB of physical memory served
    // above, and it appears in the script once.
    EXPECT_EQ(find(FindingCategory::maxServerMemory).fixScript->count(u"12288"_s), 1);
    EXPECT_EQ(find(FindingCategory::optimizeForAdHoc).severity, FindingSeverity::medium); // 30 % single-use
    EXPECT_EQ(find(FindingCategory::backups).evidence,
              QStringList{u"[Sales]: last full backup 16 days ago"_s});
    EXPECT_EQ(find(FindingCategory::checkDB).evidence,
              QStringList{u"[Sales]: no successful DBCC CHECKDB on record"_s});
    EXPECT_EQ(find(FindingCategory::compatibility).evidence, QStringList{u"[Sales]: 150 (server 160)"_s});
    EXPECT_EQ(find(FindingCategory::tempdbFiles).title, u"TempDB has fewer data files than cores"_s);
    // The fix for a plan finding belongs in the database of the plan's row, not in master.
    EXPECT_EQ(find(FindingCategory::missingIndex).fixDatabase, u"Shop"_s);
    EXPECT_EQ(requestsMatching(u"orvek:analyze-ping"_s), 1);
    // The server facts already held the major version, so the separate version statement is not
    // sent although a reply was ready.
    EXPECT_EQ(requestsMatching(u"orvek:analyze-version"_s), 0);
    // The model closes its connection by itself once the run is over. The server sees that with
    // some delay, hence the wait.
    EXPECT_TRUE(server->waitForClosedSessions(1, std::chrono::seconds(10)));
    // Every statement of the analysis ran on the one connection.
    EXPECT_EQ(server->sessions().size(), 1u);
}

// Refusing a step must cost only that step: each refusal becomes a note and the configuration
// checks still run.
TEST_F(ServerAnalyzerTest, ALoginWithoutServerStateGetsNotesAndTheChecksItCanStillMake) {
    const TdsMessage refused =
        error(300, u"VIEW SERVER STATE permission was denied on object 'server', database 'master'."_s, 14);
    answer(u"orvek:analyze-singleuse"_s, {refused});
    // Error 297 names no permission, yet it ends up as the same "needs VIEW SERVER STATE" note as
    // error 300. Error 229 concerns another permission, so its note keeps the server's own words.
    answer(u"orvek:analyze-plans"_s,
           {error(297, u"The user does not have permission to perform this action."_s)});
    answer(u"orvek:analyze-server"_s, {refused});
    answer(u"orvek:analyze-numa"_s, {refused});
    answer(u"orvek:analyze-backups"_s,
           {error(229, u"The SELECT permission was denied on the object 'backupset'."_s, 14)});
    serveConfiguration();
    // The session is made here and handed in, so no "Connecting" text is reported and closing it
    // is left to the test.
    auto session = CatalogSession::make(opener());
    QStringList progress;
    ServerAnalyzer::Progress onProgress = [&progress](QString text) {
        return record(&progress, std::move(text));
    };
    const ServerReport report =
        wait(ServerAnalyzer::run(u"sql1"_s, query(session), IndexNamingConfig{}, onProgress, time));
    // There is no "Analyzing" text, because the plan cache could not be read and there is no
    // number of plans to announce.
    EXPECT_EQ(progress,
              (QStringList{u"Reading the plan cache\u2026"_s, u"Checking the configuration\u2026"_s}));
    EXPECT_EQ(
        report.notes,
        (QStringList{
            u"Single-use plans skipped: needs VIEW SERVER STATE"_s,
            u"Plan cache skipped: needs VIEW SERVER STATE"_s,
            u"Server facts (cores, memory) skipped: needs VIEW SERVER STATE"_s,
            u"MAXDOP (schedulers per NUMA node) skipped: needs VIEW SERVER STATE"_s,
            u"Backups skipped: SQL Server error 229: The SELECT permission was denied on the object 'backupset'."_s}));
    QStringList categories;
    for (const auto& f : report.findings)
        categories << FindingCategories::rawValue(f.category);
    // Compared with the full analysis, maxdop, backups and tempdbFiles are gone. The first and
    // last need a number of schedulers or cores, and the backup history was refused. All other
    // checks work from settings and databases alone.
    EXPECT_EQ(categories, (QStringList{u"costThreshold"_s, u"maxServerMemory"_s, u"optimizeForAdHoc"_s,
                                       u"autoShrinkClose"_s, u"pageVerify"_s, u"logSize"_s, u"checkDB"_s,
                                       u"compatibility"_s}));
    EXPECT_EQ(report.findings[1].fixScript, std::nullopt); // physical memory unknown
    EXPECT_EQ(report.findings[2].evidence.size(), 1);      // no single-use share
    EXPECT_EQ(report.findings[7].severity,
              FindingSeverity::pass); // 15 x 10 = 150: Sales is at the server's level
    // With the server facts refused, the major version comes from its own statement, sent once.
    EXPECT_EQ(requestsMatching(u"orvek:analyze-version"_s), 1);
    wait(session->close());
}

TEST_F(ServerAnalyzerTest, WhatOneStepLacksTheNextStepsDoWithoutOrTakeFromElsewhere) {
    // One row of the table: what the server replies and what the analysis has to make of it. The
    // two numbers at the end are the requests expected within that case alone.
    struct Case {
        const char* name;
        bool singleUseFails;
        QVariant major;   // of the server facts row
        QVariant perNode; // schedulers per NUMA node
        std::vector<std::pair<QString, qint64>> options;
        QStringList progress;
        QStringList notes;
        QStringList categories;
        int versionReads, numaReads;
    };
    // Zero takes the plural form, and the text is reported even when the cache is empty.
    const QString plural = u"Analyzing 0 cached plans\u2026"_s;
    const QString backups =
        u"Backups skipped: SQL Server error 229: The SELECT permission was denied on the object 'backupset'."_s;
    // The first case has no max degree of parallelism option, so the NUMA statement is not sent
    // although 12 would be the reply. Its missing major version costs one version request. In the
    // second case the option is there and the major version is known, which turns both counts
    // round. Neither serves max server memory, so that finding is absent from both.
    const std::vector<Case> cases = {
        {"an empty cache, no major version and only the cost threshold",
         false,
         QVariant(),
         12,
         {{u"cost threshold for parallelism"_s, 50}},
         {u"Reading the plan cache\u2026"_s, plural, u"Checking the configuration\u2026"_s},
         {backups},
         {u"singleUsePlans"_s, u"costThreshold"_s, u"autoShrinkClose"_s, u"pageVerify"_s, u"logSize"_s,
          u"checkDB"_s, u"compatibility"_s, u"tempdbFiles"_s},
         1,
         0},
        {"no single-use read, no schedulers per node and ad hoc on",
         true,
         16,
         QVariant(),
         {{u"max degree of parallelism"_s, 0}, {u"optimize for ad hoc workloads"_s, 1}},
         {u"Reading the plan cache\u2026"_s, plural, u"Checking the configuration\u2026"_s},
         {u"Single-use plans skipped: needs VIEW SERVER STATE"_s, backups},
         {u"maxdop"_s, u"optimizeForAdHoc"_s, u"autoShrinkClose"_s, u"pageVerify"_s, u"logSize"_s,
          u"checkDB"_s, u"compatibility"_s, u"tempdbFiles"_s},
         0,
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both cases register replies under the same patterns, so the rules of the previous case
        // have to go first.
        server->clearRules();
        if (c.singleUseFails)
            answer(u"orvek:analyze-singleuse"_s,
                   {error(300,
                          u"VIEW SERVER STATE permission was denied on object 'server', database 'master'."_s,
                          14)});
        else // an empty cache: the sums are NULL
            answer(u"orvek:analyze-singleuse"_s, {one({{u"single_count"_s, TdsType::BigInt},
                                                       {u"single_bytes"_s, TdsType::BigInt},
                                                       {u"total_bytes"_s, TdsType::BigInt}},
                                                      {QVariant(), QVariant(), QVariant()})});
        // Columns without rows: the read succeeds, so it leaves no note and zero plans are
        // announced.
        TdsResultSet plans;
        plans.columns = {{u"execution_count"_s, TdsType::BigInt, 0, 0, 0, false},
                         {u"cpu_ms"_s, TdsType::BigInt},
                         {u"reads"_s, TdsType::BigInt},
                         {u"spills"_s, TdsType::BigInt},
                         {u"statement_start_offset"_s, TdsType::Int},
                         {u"statement_end_offset"_s, TdsType::Int},
                         text(u"text"_s, -1),
                         text(u"database_name"_s),
                         text(u"query_plan"_s, -1),
                         {u"skipped"_s, TdsType::Int}};
        answer(u"orvek:analyze-plans"_s, {plans});
        answer(u"orvek:analyze-server"_s, {one({{u"major"_s, TdsType::Int},
                                                {u"cores"_s, TdsType::Int},
                                                {u"physical_mb"_s, TdsType::BigInt}},
                                               {c.major, 6, 16384})});
        // The version and NUMA replies are registered in both cases, so the request counts show
        // the analyzer's own choice and not a missing reply.
        answer(u"orvek:analyze-version"_s, {one({{u"major"_s, TdsType::Int}}, {15})});
        answer(u"orvek:analyze-numa"_s, {one({{u"per_node"_s, TdsType::Int}}, {c.perNode})});
        answer(u"orvek:analyze-config"_s, {configSet(c.options)});
        answer(u"orvek:analyze-databases"_s, {databasesSet()});
        answer(u"orvek:analyze-backups"_s,
               {error(229, u"The SELECT permission was denied on the object 'backupset'."_s, 14)});
        answer(u"orvek:analyze-tempdb"_s, {one({{u"n"_s, TdsType::Int}}, {2})});
        // Counts are taken before the run and subtracted afterwards, so requests of earlier cases
        // don't enter the comparison.
        const int versionBefore = requestsMatching(u"orvek:analyze-version"_s);
        const int numaBefore = requestsMatching(u"orvek:analyze-numa"_s);
        const int catalogsBefore = requestsMatching(u"sp_executesql"_s);

        auto session = CatalogSession::make(opener());
        QStringList progress;
        ServerAnalyzer::Progress onProgress = [&progress](QString text) {
            return record(&progress, std::move(text));
        };
        const ServerReport report =
            wait(ServerAnalyzer::run(u"sql1"_s, query(session), IndexNamingConfig{}, onProgress, time));
        wait(session->close());
        EXPECT_EQ(progress, c.progress);
        EXPECT_EQ(report.notes, c.notes);
        QStringList categories;
        for (const auto& f : report.findings)
            categories << FindingCategories::rawValue(f.category);
        EXPECT_EQ(categories, c.categories);
        EXPECT_EQ(requestsMatching(u"orvek:analyze-version"_s) - versionBefore, c.versionReads);
        EXPECT_EQ(requestsMatching(u"orvek:analyze-numa"_s) - numaBefore, c.numaReads);
        EXPECT_EQ(requestsMatching(u"sp_executesql"_s), catalogsBefore) << "no plans, no catalogs";
        for (const ServerFinding& f : report.findings) {
            // The scheduler value was NULL in the case that has this finding, so the 6 cores take
            // its place. Reading the evidence with value() gives an empty string instead of an
            // invalid access if the second line is missing.
            if (f.category == FindingCategory::maxdop) {
                EXPECT_EQ(f.evidence.value(1), u"6 schedulers per NUMA node"_s) << "the cores stand in";
            }
            if (f.category == FindingCategory::optimizeForAdHoc) {
                EXPECT_EQ(f.severity, FindingSeverity::pass);
                EXPECT_EQ(f.evidence, QStringList{u"optimize for ad hoc workloads = 1"_s})
                    << "no share known";
            }
            // Without a major version the fallback 15 gives level 150, which Sales meets. With 16
            // the server's level is 160 and Sales is behind.
            if (f.category == FindingCategory::compatibility) { // Sales at 150 against 15 or 16 times 10
                EXPECT_EQ(f.severity, c.major.isNull() ? FindingSeverity::pass : FindingSeverity::low)
                    << f.title.toStdString();
            }
        }
    }
}

TEST_F(ServerAnalyzerTest, AFailingConnectionFailsTheJobAndTryAgainStartsOver) {
    // Changes the password in its own copy of the configuration, so the fixture's stays valid. The
    // model calls this again for each run.
    auto refusing = [this]() -> QCoro::Task<ConnectResult> {
        ConnectionConfig c = config();
        c.password = u"wrong"_s;
        return FreeTDSConnection::connectFunction()(c);
    };
    auto model = ServerReportModel::server(u"sql1"_s, std::nullopt, IndexNamingConfig{}, refusing, time);
    // A model made for a server counts as running before run() is called.
    EXPECT_EQ(model->state(), ServerReportModel::State::running(u"Starting\u2026"_s));
    QStringList seen;
    // Collects every state, failures included, unlike the handler in the first test.
    QObject::connect(model.get(), &ServerReportModel::stateChanged, [&] { seen << model->state().text; });
    wait(model->run());
    ASSERT_EQ(model->state().kind, ServerReportModel::State::Kind::failed);
    EXPECT_TRUE(model->state().text.startsWith(u"Login failed"_s)) << model->state().text.toStdString();
    wait(model->run());
    // The first run signals two states, connecting and the failure, at 0 and 1. The second run
    // therefore starts at index 2, and it goes through "Starting" again.
    EXPECT_EQ(seen.mid(2, 2), (QStringList{u"Starting\u2026"_s, u"Connecting\u2026"_s}));
    // The pattern is the common beginning of the analysis statements: after a failed login none of
    // them was sent.
    EXPECT_EQ(requestsMatching(u"orvek:analyze"_s), 0);

    // A model built from a ready report has nothing to repeat, so run() returns and leaves the
    // report in place.
    ServerReportModel finished(u"One query"_s, std::nullopt, ServerReport{});
    EXPECT_FALSE(finished.canRunAgain());
    EXPECT_FALSE(finished.isRunning());
    wait(finished.run());
    EXPECT_TRUE(finished.report());
}

} // namespace

#include "ProfilerCore/SessionSQL.h"

#include "TextKit/SQLQuote.h"
#include <gtest/gtest.h>

using namespace orvek;

TEST(SessionName, MadeNamesAreOwnedByTheirInstallOnly) {
    const QString install = QStringLiteral("0a1b2c3d");
    const QString name = SessionName::make(install);
    EXPECT_EQ(name.size(), 23);
    EXPECT_TRUE(name.startsWith(QStringLiteral("orvek_0a1b2c3d_")));
    EXPECT_TRUE(SessionName::isOwned(name, install));
    EXPECT_FALSE(SessionName::isOwned(name, QStringLiteral("ffffffff")));
    EXPECT_NE(SessionName::make(install), SessionName::make(install) + QStringLiteral("x"));
}

TEST(SessionName, OwnershipWantsTheExactForm) {
    const QString install = QStringLiteral("0a1b2c3d");
    struct Case {
        const char* name;
        bool owned;
    };
    const Case cases[] = {
        {"orvek_0a1b2c3d_00ff00ff", true},   {"orvek_0a1b2c3d_00FF00FF", false}, // upper-case random group
        {"orvek_0a1b2c3d_00ff00f", false},                                       // too short
        {"orvek_0a1b2c3d_00ff00ffa", false}, {"orvek_0a1b2c3e_00ff00ff", false}, // another install
        {"ORVEK_0a1b2c3d_00ff00ff", false},  {"orvek_0a1b2c3dx00ff00ff", false},
        {"orvek_0a1b2c3d_00ff-0ff", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SessionName::isOwned(QString::fromLatin1(c.name), install), c.owned) << c.name;
}

TEST(SessionSQL, NamesAreQuotedNeverSpliced) {
    EXPECT_EQ(SessionName::likePattern(QStringLiteral("0a1b2c3d")),
              QStringLiteral("N'orvek[_]0a1b2c3d[_]%'"));
    EXPECT_EQ(SQLQuote::unicodeLiteral(QStringLiteral("it's")), QStringLiteral("N'it''s'"));
    const QString hostile = QStringLiteral("x] ON SERVER; DROP LOGIN sa; --'");
    EXPECT_EQ(
        SessionSQL::drop(hostile),
        QStringLiteral("IF EXISTS (SELECT 1 FROM sys.server_event_sessions WHERE name = N'x] ON SERVER; DROP "
                       "LOGIN sa; --''') DROP EVENT SESSION [x]] ON SERVER; DROP LOGIN sa; --'] ON SERVER"));
    EXPECT_EQ(
        SessionSQL::drop(QStringLiteral("orvek_0a1b2c3d_00ff00ff")),
        QStringLiteral("IF EXISTS (SELECT 1 FROM sys.server_event_sessions WHERE name = "
                       "N'orvek_0a1b2c3d_00ff00ff') DROP EVENT SESSION [orvek_0a1b2c3d_00ff00ff] ON SERVER"));
    EXPECT_EQ(SessionSQL::start(QStringLiteral("a")),
              QStringLiteral("ALTER EVENT SESSION [a] ON SERVER STATE = START"));
    EXPECT_EQ(SessionSQL::stop(QStringLiteral("a")),
              QStringLiteral(
                  "IF EXISTS (SELECT 1 FROM sys.dm_xe_sessions WHERE name = N'a') ALTER EVENT SESSION [a] "
                  "ON SERVER STATE = STOP"));
}

namespace {

ColumnFilter filterOf(FilterColumn column, std::vector<FilterCondition> conditions,
                      bool excludeEmpty = false) {
    return ColumnFilter{column, std::move(conditions), excludeEmpty};
}

SessionContext context() {
    return SessionContext{QStringLiteral("orvek_0a1b2c3d_00ff00ff"), 57,
                          QStringLiteral("Orvek Riva Dovero 0a1b2c3d"), 10, 5};
}

} // namespace

TEST(SessionSQL, CreateWritesEventsInDeclarationOrderWithActionsAndPredicates) {
    TraceSetup setup;
    // Inserted out of order: the statement follows the kinds' declaration order.
    setup.events = {EventKind::xml_deadlock_report, EventKind::error_reported,
                    EventKind::sql_batch_completed};
    setup.errorMinSeverity = 11;
    setup.filters = {
        filterOf(FilterColumn::databaseName,
                 {TextCondition{TextOp::like, QStringLiteral("Shop%")},
                  TextCondition{TextOp::like, QStringLiteral("O'Brien")}},
                 true),
        filterOf(FilterColumn::duration, {NumberCondition{NumberOp::greaterOrEqual, 500}}),
    };
    const QString own = QStringLiteral("[sqlserver].[session_id] <> (57) AND NOT "
                                       "[sqlserver].[equal_i_sql_unicode_string]([sqlserver].[client_app_"
                                       "name], N'Orvek Riva Dovero 0a1b2c3d')");
    const QString database = QStringLiteral(
        "([sqlserver].[like_i_sql_unicode_string]([sqlserver].[database_name], N'Shop%') OR "
        "[sqlserver].[like_i_sql_unicode_string]([sqlserver].[database_name], N'O''Brien')) AND "
        "[sqlserver].[not_equal_i_sql_unicode_string]([sqlserver].[database_name], N'')");
    const QString actions = QStringLiteral("sqlserver.client_app_name, sqlserver.client_hostname, "
                                           "sqlserver.client_pid, sqlserver.database_name, "
                                           "sqlserver.server_principal_name, sqlserver.session_id");
    const QString expected =
        QStringLiteral("CREATE EVENT SESSION [orvek_0a1b2c3d_00ff00ff] ON SERVER\n") +
        QStringLiteral("ADD EVENT sqlserver.sql_batch_completed(\n    ACTION(") + actions +
        QStringLiteral(")\n    WHERE (") + own + QStringLiteral(" AND ") + database +
        QStringLiteral(" AND [duration] >= (500000))),\n") +
        QStringLiteral("ADD EVENT sqlserver.error_reported(\n    ACTION(") + actions +
        QStringLiteral(", sqlserver.sql_text)\n    WHERE (") + own +
        QStringLiteral(" AND [severity] >= (11) AND ") + database + QStringLiteral(")),\n") +
        QStringLiteral("ADD EVENT sqlserver.xml_deadlock_report(\n    ACTION(") + actions +
        QStringLiteral(")\n    WHERE (") + own + QStringLiteral("))\n") +
        QStringLiteral(
            "ADD TARGET package0.event_file(SET filename = N'orvek_0a1b2c3d_00ff00ff.xel', "
            "max_file_size = (10), max_rollover_files = (5))\n"
            "WITH (MAX_DISPATCH_LATENCY = 1 SECONDS, EVENT_RETENTION_MODE = ALLOW_SINGLE_EVENT_LOSS, "
            "STARTUP_STATE = OFF)");
    EXPECT_EQ(SessionSQL::create(setup, context()), expected);
}

TEST(SessionSQL, CreateQuotesNamesAndKeepsAnEmptyEventList) {
    TraceSetup setup;
    SessionContext ctx{QStringLiteral("a]b'c"), 1, QStringLiteral("it's"), 20, 2};
    EXPECT_EQ(SessionSQL::create(setup, ctx),
              QStringLiteral(
                  "CREATE EVENT SESSION [a]]b'c] ON SERVER\n\nADD TARGET package0.event_file(SET filename "
                  "= N'a]b''c.xel', max_file_size = (20), max_rollover_files = (2))\nWITH "
                  "(MAX_DISPATCH_LATENCY = 1 SECONDS, EVENT_RETENTION_MODE = ALLOW_SINGLE_EVENT_LOSS, "
                  "STARTUP_STATE = OFF)"));
    // Kinds with a text field of their own take no sql_text action; those without one do.
    setup.events = {EventKind::sql_statement_starting, EventKind::login, EventKind::attention};
    const QString sql = SessionSQL::create(setup, ctx);
    EXPECT_TRUE(sql.contains(
        QStringLiteral("sqlserver.sql_statement_starting(\n    ACTION(sqlserver.client_app_name, "
                       "sqlserver.client_hostname, sqlserver.client_pid, sqlserver.database_name, "
                       "sqlserver.server_principal_name, sqlserver.session_id)\n")));
    EXPECT_TRUE(sql.contains(
        QStringLiteral("sqlserver.login(\n    ACTION(sqlserver.client_app_name, "
                       "sqlserver.client_hostname, sqlserver.client_pid, sqlserver.database_name, "
                       "sqlserver.server_principal_name, sqlserver.session_id, "
                       "sqlserver.sql_text)\n")));
    EXPECT_LT(sql.indexOf(u"attention"), sql.indexOf(u"sqlserver.login("));
    EXPECT_TRUE(sql.contains(QStringLiteral("N'it''s'")));
}

TEST(SessionSQL, FiltersCompileToClausesPerEventKind) {
    const qint64 big = qint64(1) << 62;
    struct Case {
        const char* what;
        ColumnFilter filter;
        EventKind kind;
        QStringList clauses;
    };
    const Case cases[] = {
        {"two equals are one OR clause",
         filterOf(FilterColumn::spid,
                  {NumberCondition{NumberOp::equal, 51}, NumberCondition{NumberOp::equal, 52}}),
         EventKind::rpc_completed,
         {QStringLiteral("([sqlserver].[session_id] = (51) OR [sqlserver].[session_id] = (52))")}},
        {"equal and not equal are two clauses",
         filterOf(FilterColumn::spid,
                  {NumberCondition{NumberOp::notEqual, 60}, NumberCondition{NumberOp::equal, 51}}),
         EventKind::login,
         {QStringLiteral("[sqlserver].[session_id] = (51)"),
          QStringLiteral("[sqlserver].[session_id] <> (60)")}},
        {"duration in microseconds",
         filterOf(FilterColumn::duration, {NumberCondition{NumberOp::greaterOrEqual, 500}}),
         EventKind::attention,
         {QStringLiteral("[duration] >= (500000)")}},
        {"cpu saturates upwards",
         filterOf(FilterColumn::cpu, {NumberCondition{NumberOp::lessOrEqual, big}}),
         EventKind::sql_statement_completed,
         {QStringLiteral("[cpu_time] <= (9223372036854775807)")}},
        {"duration saturates downwards",
         filterOf(FilterColumn::duration, {NumberCondition{NumberOp::greaterOrEqual, -big}}),
         EventKind::rpc_completed,
         {QStringLiteral("[duration] >= (-9223372036854775808)")}},
        {"reads are taken as typed",
         filterOf(FilterColumn::reads, {NumberCondition{NumberOp::greaterOrEqual, big}}),
         EventKind::sql_batch_completed,
         {QStringLiteral("[logical_reads] >= (4611686018427387904)")}},
        {"duration does not constrain events without it",
         filterOf(FilterColumn::duration, {NumberCondition{NumberOp::greaterOrEqual, 1}}),
         EventKind::sql_batch_starting,
         {}},
        {"text uses the kind's text filter field; not like narrows",
         filterOf(FilterColumn::text,
                  {TextCondition{TextOp::notLike, QStringLiteral("%sp_reset_connection%")},
                   TextCondition{TextOp::like, QStringLiteral("%[Oo]rders%")}},
                  true),
         EventKind::sql_batch_completed,
         {QStringLiteral("[sqlserver].[like_i_sql_unicode_string]([batch_text], N'%[Oo]rders%')"),
          QStringLiteral(
              "NOT [sqlserver].[like_i_sql_unicode_string]([batch_text], N'%sp_reset_connection%')"),
          QStringLiteral("[sqlserver].[not_equal_i_sql_unicode_string]([batch_text], N'')")}},
        {"text filters leave warnings alone, exclude-empty too",
         filterOf(FilterColumn::text, {TextCondition{TextOp::like, QStringLiteral("x")}}, true),
         EventKind::sort_warning,
         {}},
        {"exclude-empty on a number adds nothing",
         filterOf(FilterColumn::rowCount, {}, true),
         EventKind::sql_batch_completed,
         {}},
        {"application name through its action for every kind",
         filterOf(FilterColumn::applicationName, {TextCondition{TextOp::like, QStringLiteral("SSMS%")}}),
         EventKind::logout,
         {QStringLiteral(
             "[sqlserver].[like_i_sql_unicode_string]([sqlserver].[client_app_name], N'SSMS%')")}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SessionSQL::compile(c.filter, c.kind), c.clauses) << c.what;

    EXPECT_EQ(SessionSQL::source(FilterColumn::loginName, EventKind::attention),
              QStringLiteral("[sqlserver].[server_principal_name]"));
    EXPECT_EQ(SessionSQL::source(FilterColumn::hostName, EventKind::login),
              QStringLiteral("[sqlserver].[client_hostname]"));
    EXPECT_EQ(SessionSQL::source(FilterColumn::text, EventKind::xml_deadlock_report), std::nullopt);
    EXPECT_EQ(SessionSQL::source(FilterColumn::writes, EventKind::error_reported), std::nullopt);
}

TEST(SessionSQL, PredicatesKeepSeverityAndLetDeadlocksPastFilters) {
    TraceSetup setup;
    setup.errorMinSeverity = 0;
    setup.filters = {filterOf(FilterColumn::spid, {NumberCondition{NumberOp::equal, 51}})};
    const QString own = QStringLiteral("[sqlserver].[session_id] <> (57) AND NOT "
                                       "[sqlserver].[equal_i_sql_unicode_string]([sqlserver].[client_app_"
                                       "name], N'Orvek Riva Dovero 0a1b2c3d')");
    EXPECT_EQ(SessionSQL::predicate(EventKind::error_reported, setup, context()),
              own + QStringLiteral(" AND [severity] >= (0) AND [sqlserver].[session_id] = (51)"));
    EXPECT_EQ(SessionSQL::predicate(EventKind::xml_deadlock_report, setup, context()), own);
    EXPECT_EQ(SQLLiteral::nstring(u"a'b"), QStringLiteral("N'a''b'"));
}

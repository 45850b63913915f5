// The preflight and the leftover-session steps through the real client against the TDS test server.
#include "ProfilerCore/LeftoverSessions.h"
#include "ProfilerCore/SessionSQL.h"
#include "ProfilerCore/TracePreflight.h"
#include "TraceServer.h"

using namespace orvek;
using namespace orvek::testing;

namespace {

TdsResultSet permissionRow(QVariant login, std::vector<std::pair<const char*, QVariant>> columns) {
    TdsResultSet set;
    set.columns.push_back({QStringLiteral("login"), TdsType::NVarChar, 128});
    set.rows.push_back({login});
    for (const auto& [name, value] : columns) {
        set.columns.push_back({QString::fromLatin1(name), TdsType::Int});
        set.rows.back().push_back(value);
    }
    return set;
}

const QVariant yes = QVariant(qlonglong(1));
const QVariant no = QVariant(qlonglong(0));
const QVariant null = QVariant();

} // namespace

TEST(TracePreflight, JudgesTheFirstRow) {
    struct Case {
        const char* what;
        std::vector<std::pair<const char*, SQLValue>> values;
        QStringList missing;
    };
    const SQLValue one = SQLValue::fromInt(1);
    const SQLValue zero = SQLValue::fromInt(0);
    const Case cases[] = {
        {"alter and view state", {{"alter_any", one}, {"view_state", one}}, {}},
        {"create and drop stand in for alter",
         {{"create_any", one}, {"drop_any", one}, {"view_perf", one}},
         {}},
        {"create alone does not",
         {{"create_any", one}, {"view_state", one}},
         {QStringLiteral("ALTER ANY EVENT SESSION")}},
        {"performance state stands in for server state", {{"alter_any", one}, {"view_perf", one}}, {}},
        {"nulls and zeros are not held",
         {{"alter_any", SQLValue()}, {"view_state", zero}},
         {QStringLiteral("ALTER ANY EVENT SESSION"), QStringLiteral("VIEW SERVER STATE")}},
        {"no row at all",
         {},
         {QStringLiteral("ALTER ANY EVENT SESSION"), QStringLiteral("VIEW SERVER STATE")}},
    };
    for (const auto& c : cases) {
        std::vector<SQLRow> rows;
        if (!c.values.empty()) {
            SQLRow row;
            row.columns.append(QStringLiteral("login"));
            row.values.push_back(SQLValue::fromString(QStringLiteral("bob")));
            for (const auto& [name, value] : c.values) {
                row.columns.append(QString::fromLatin1(name).toUpper()); // looked up ignoring case
                row.values.push_back(value);
            }
            rows.push_back(row);
        }
        const auto verdict = TracePreflight::judge(rows);
        if (c.missing.isEmpty()) {
            EXPECT_TRUE(verdict) << c.what;
        } else {
            ASSERT_FALSE(verdict) << c.what;
            EXPECT_EQ(verdict.error().permissions, c.missing) << c.what;
            EXPECT_EQ(verdict.error().login,
                      rows.empty() ? QStringLiteral("this login") : QStringLiteral("bob"));
        }
    }
}

class TraceServerSteps : public TraceServerTest {};

TEST_F(TraceServerSteps, PreflightPassesOnTheFullQuery) {
    server.addRule({TracePreflight::fullQuery(),
                    false,
                    {permissionRow(QStringLiteral("tracer"), {{"alter_any", no},
                                                              {"create_any", yes},
                                                              {"drop_any", yes},
                                                              {"view_state", no},
                                                              {"view_perf", yes}})}});
    auto connection = connect();
    ASSERT_TRUE(connection);
    EXPECT_TRUE(QCoro::waitFor(TracePreflight::check(connection)));
    EXPECT_EQ(batches(), std::vector<QString>{TracePreflight::fullQuery()});
}

TEST_F(TraceServerSteps, PreflightFallsBackToTheShortQueryAndNamesWhatIsMissing) {
    server.addRule({TracePreflight::fullQuery(),
                    false,
                    {serverError(102, QStringLiteral("Incorrect syntax")), TdsDone{{}, true}}});
    server.addRule({TracePreflight::shortQuery(),
                    false,
                    {permissionRow(null, {{"alter_any", no}, {"view_state", no}})}});
    auto connection = connect();
    ASSERT_TRUE(connection);
    const auto verdict = QCoro::waitFor(TracePreflight::check(connection));
    ASSERT_FALSE(verdict);
    EXPECT_EQ(
        description(verdict.error()),
        QStringLiteral("This login can't create traces. Ask a DBA to grant ALTER ANY EVENT SESSION and VIEW "
                       "SERVER STATE to this login."));
    EXPECT_EQ(batches(), (std::vector<QString>{TracePreflight::fullQuery(), TracePreflight::shortQuery()}));
}

TEST_F(TraceServerSteps, PreflightReturnsTheShortQuerysFailure) {
    server.addRule(
        {TracePreflight::fullQuery(), false, {serverError(102, QStringLiteral("one")), TdsDone{{}, true}}});
    server.addRule(
        {TracePreflight::shortQuery(), false, {serverError(103, QStringLiteral("two")), TdsDone{{}, true}}});
    auto connection = connect();
    ASSERT_TRUE(connection);
    const auto verdict = QCoro::waitFor(TracePreflight::check(connection));
    ASSERT_FALSE(verdict);
    ASSERT_TRUE(std::holds_alternative<SQLError>(verdict.error()));
    EXPECT_EQ(std::get<SQLError>(verdict.error()).number, 103);
}

TEST_F(TraceServerSteps, FindKeepsThisInstallsSessionsSortedWithoutExcludedOnes) {
    const QString install = QStringLiteral("0a1b2c3d");
    TdsResultSet set;
    set.columns = {{QStringLiteral("name"), TdsType::NVarChar, 128}};
    for (const char* name : {"orvek_0a1b2c3d_ffff0000", "orvek_0a1b2c3d_00000001", "orvek_0a1b2c3d_0000000A",
                             "orvek_99999999_00000002", "orvek_0a1b2c3d_running1", "orvek_0a1b2c3d_aaaaaaaa"})
        set.rows.push_back({QString::fromLatin1(name)});
    set.rows.push_back({QVariant()});
    server.addRule({LeftoverSessions::findQuery(install), false, {set}});
    auto connection = connect();
    ASSERT_TRUE(connection);
    const auto found = QCoro::waitFor(
        LeftoverSessions::find(connection, install, {QStringLiteral("orvek_0a1b2c3d_aaaaaaaa")}));
    ASSERT_TRUE(found) << found.error().description().toStdString();
    EXPECT_EQ(*found, (QStringList{QStringLiteral("orvek_0a1b2c3d_00000001"),
                                   QStringLiteral("orvek_0a1b2c3d_ffff0000")}));
    EXPECT_EQ(batches(),
              std::vector<QString>{QStringLiteral(
                  "SELECT name FROM sys.server_event_sessions WHERE name LIKE N'orvek[_]0a1b2c3d[_]%'")});
}

TEST_F(TraceServerSteps, DropQuotesEachNameAndStopsAtTheFirstFailure) {
    const QStringList names{QStringLiteral("orvek_0a1b2c3d_00000001"), QStringLiteral("odd]'name"),
                            QStringLiteral("orvek_0a1b2c3d_00000003")};
    server.addRule(
        {SessionSQL::drop(names[1]), false, {serverError(25631, QStringLiteral("busy")), TdsDone{{}, true}}});
    auto connection = connect();
    ASSERT_TRUE(connection);
    const auto dropped = QCoro::waitFor(LeftoverSessions::drop(connection, names));
    ASSERT_FALSE(dropped);
    EXPECT_EQ(dropped.error().number, 25631);
    EXPECT_EQ(batches(), (std::vector<QString>{SessionSQL::drop(names[0]), SessionSQL::drop(names[1])}));

    EXPECT_TRUE(QCoro::waitFor(LeftoverSessions::drop(connection, {})));
    EXPECT_EQ(batches().size(), 2u);
}

#include "AppLogic/Explorer/ExplorerFolder.h"
#include "AppLogic/Explorer/ProfilerTemplate.h"

#include <QJsonArray>

#include <gtest/gtest.h>

using namespace orvek;
using F = ExplorerFolder;
using A = FolderAvailability;

namespace {

ServerInfo info(int version, int engine = 3, std::optional<bool> agent = true, bool ssis = false,
                bool distributor = false) {
    ServerInfo i;
    i.version = version;
    i.engineEdition = engine;
    i.agentRunning = agent;
    i.hasSSISDB = ssis;
    i.isDistributor = distributor;
    return i;
}

SQLRow row(const QStringList& columns, const std::vector<SQLValue>& values) {
    return SQLRow(columns, values);
}

SQLValue text(const char* t) {
    return SQLValue::fromString(QString::fromUtf8(t));
}

} // namespace

TEST(ExplorerFolder, RawValuesTitlesAndTree) {
    EXPECT_EQ(ExplorerFolders::allCases().size(), 103u);
    for (F f : ExplorerFolders::allCases())
        EXPECT_EQ(ExplorerFolders::fromRawValue(ExplorerFolders::rawValue(f)), f);
    EXPECT_EQ(ExplorerFolders::fromRawValue(u"tables"), F::tables);
    EXPECT_EQ(ExplorerFolders::fromRawValue(u"Tables"), std::nullopt);
    EXPECT_EQ(ExplorerFolders::title(F::databaseSecurity), QStringLiteral("Security"));
    EXPECT_EQ(ExplorerFolders::title(F::serverTriggers), QStringLiteral("Triggers"));
    EXPECT_EQ(ExplorerFolders::title(F::clrTypes), QStringLiteral("User-Defined Types"));
    EXPECT_EQ(ExplorerFolders::children(F::tables),
              (std::vector<F>{F::systemTables, F::fileTables, F::externalTables, F::graphTables}));
    EXPECT_EQ(ExplorerFolders::itemKind(F::operators), ExplorerItemKind::operator_);
    EXPECT_EQ(ExplorerFolders::itemKind(F::programmability), std::nullopt);
    EXPECT_TRUE(ExplorerFolders::childFolders(ExplorerItemKind::login).empty());
    EXPECT_TRUE(ExplorerFolders::childFolders(ExplorerItemKind::column).empty());
    EXPECT_EQ(ExplorerFolders::childFolders(ExplorerItemKind::graphTable).size(), 6u);
    EXPECT_EQ(ExplorerFolders::childFolders(ExplorerItemKind::systemView),
              (std::vector<F>{F::columns, F::triggers, F::indexes, F::statistics}));
    EXPECT_EQ(ExplorerFolders::childFolders(ExplorerItemKind::database), ExplorerFolders::databaseFolders());
    const auto templates = ExplorerFolders::staticItems(F::xeventProfiler);
    ASSERT_EQ(templates.size(), 2u);
    EXPECT_EQ(templates[0].name, QStringLiteral("Standard"));
    EXPECT_EQ(templates[1].name, QStringLiteral("TSQL"));
    EXPECT_EQ(templates[1].kind, ExplorerItemKind::profilerTemplate);
    EXPECT_TRUE(ExplorerFolders::staticItems(F::tables).empty());
}

TEST(ExplorerFolder, AvailabilityByServer) {
    struct Case {
        const char* what;
        F folder;
        ServerInfo on;
        A expected;
    };
    const Case cases[] = {
        {"B on Azure", F::credentials, info(12, 5), A::hidden()},
        {"B elsewhere", F::credentials, info(12), A::available()},
        {"F on Azure even with SSISDB", F::integrationServices, info(16, 5, true, true), A::hidden()},
        {"F with SSISDB", F::integrationServices, info(16, 3, true, true), A::available()},
        {"F without SSISDB", F::integrationServices, info(16), A::hidden()},
        {"C below 13", F::externalTables, info(12), A::hidden()},
        {"C at 13", F::externalTables, info(13), A::available()},
        {"C on Azure at any version", F::securityPolicies, info(12, 5), A::available()},
        {"D at 13", F::graphTables, info(13), A::hidden()},
        {"D at 14", F::graphTables, info(14), A::available()},
        {"D on Azure below 14", F::graphTables, info(12, 5), A::hidden()},
        {"E not a distributor", F::localPublications, info(16), A::unavailable(QStringLiteral("Not configured"))},
        {"E distributor", F::localSubscriptions, info(16, 3, true, false, true), A::available()},
        {"G Express though agents run", F::agent, info(16, 4, true),
         A::unavailable(QStringLiteral("not available on this edition"))},
        {"G Azure", F::agent, info(16, 5, std::nullopt), A::unavailable(QStringLiteral("not available on this edition"))},
        {"G not running", F::agent, info(16, 3, false), A::unavailable(QStringLiteral("Agent not running"))},
        {"G can't tell", F::agent, info(16, 3, std::nullopt), A::available()},
        {"unknown: B", F::serverObjects, ServerInfo::unknown(), A::available()},
        {"unknown: C", F::alwaysEncryptedKeys, ServerInfo::unknown(), A::hidden()},
        {"unknown: D", F::graphTables, ServerInfo::unknown(), A::hidden()},
        {"unknown: E", F::localPublications, ServerInfo::unknown(), A::unavailable(QStringLiteral("Not configured"))},
        {"unknown: F", F::integrationServices, ServerInfo::unknown(), A::hidden()},
        {"unknown: G", F::agent, ServerInfo::unknown(), A::available()},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ExplorerFolders::availability(c.folder, c.on), c.expected) << c.what;
}

TEST(ServerInfo, ProbeTextAndParsing) {
    EXPECT_EQ(ServerInfo::query().size(), 573);
    EXPECT_TRUE(ServerInfo::query().startsWith(QStringLiteral("SELECT CAST(SERVERPROPERTY('ProductVersion')")));
    EXPECT_TRUE(ServerInfo::query().endsWith(QStringLiteral("\n       SUSER_SNAME() AS login")));

    const QStringList columns = {QStringLiteral("VERSION"), QStringLiteral("edition"), QStringLiteral("engine"),
                                 QStringLiteral("agent"),   QStringLiteral("ssisdb"),  QStringLiteral("distributor"),
                                 QStringLiteral("login")};
    const ServerInfo parsed = ServerInfo::parse(row(
        columns, {text("15.0.4360.2"), text("Standard Edition"), SQLValue::fromInt(2), SQLValue::null(),
                  SQLValue::fromInt(1), SQLValue::fromInt(2), text("sa")}));
    EXPECT_EQ(parsed.version, 15);
    EXPECT_EQ(parsed.productVersion, QStringLiteral("15.0.4360.2"));
    EXPECT_EQ(parsed.edition, QStringLiteral("Standard Edition"));
    EXPECT_EQ(parsed.engineEdition, 2);
    EXPECT_EQ(parsed.agentRunning, std::nullopt);
    EXPECT_TRUE(parsed.hasSSISDB);
    EXPECT_TRUE(parsed.isDistributor);
    EXPECT_EQ(parsed.login, QStringLiteral("sa"));

    struct Case {
        SQLValue version;
        int major;
    };
    const Case versions[] = {{SQLValue::null(), 0}, {text(".16"), 16}, {text("x.16"), 0}, {text(""), 0},
                             {text("+9.1"), 9}};
    for (const Case& c : versions)
        EXPECT_EQ(ServerInfo::parse(row({QStringLiteral("version")}, {c.version})).version, c.major);
    const auto agent = [](SQLValue v) { return ServerInfo::parse(row({QStringLiteral("agent")}, {v})).agentRunning; };
    EXPECT_EQ(agent(SQLValue::fromInt(0)), false);
    EXPECT_EQ(agent(SQLValue::fromInt(3)), true);
    EXPECT_EQ(ServerInfo::parse(SQLRow()), ServerInfo::unknown());
}

TEST(ProfilerTemplate, SetupsReplaceOnlyTheEvents) {
    TraceSetup defaults;
    defaults.events = {EventKind::rpc_completed};
    defaults.errorMinSeverity = 11;
    const TraceSetup tsql = ProfilerTemplates::setup(ProfilerTemplate::tsql, defaults);
    EXPECT_EQ(tsql.errorMinSeverity, 11);
    EXPECT_EQ(tsql.events.size(), 5u);
    EXPECT_EQ(ProfilerTemplates::setup(ProfilerTemplate::standard, defaults).events.size(), 7u);
    EXPECT_EQ(ProfilerTemplates::fromRawValue(u"TSQL"), ProfilerTemplate::tsql);
    EXPECT_EQ(ProfilerTemplates::fromRawValue(u"tsql"), std::nullopt);
}

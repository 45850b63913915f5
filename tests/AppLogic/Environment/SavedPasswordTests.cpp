// The stored password of a saved connection on every road that opens a session to it: a store that
// fails, or holds no password for the connection, stops the road with the reason before the server
// sees a login.
#include "../Connections/ConnectionFakes.h"
#include "AppLogic/ActivityMonitor/ActivityMonitorModel.h"
#include "AppLogic/Connections/ConnectionsViewModel.h"
#include "AppLogic/DatabaseMaintenance/BackupCatalog.h"
#include "AppLogic/Environment/SavedPassword.h"
#include "AppLogic/Explorer/ExplorerOpener.h"
#include "AppLogic/MultiServer/MultiServerConnect.h"
#include "AppLogic/Trace/ServerFileOpenModel.h"
#include "AppLogic/Trace/TraceViewModel.h"
#include "SQLClient/FreeTDSConnection.h"
#include "TextKit/TimeSource.h"
#include "XEventsStandIn.h"
#include "support/TdsTestServer.h"

#include <gtest/gtest.h>

using namespace orvek;
using namespace orvek::testing;
using namespace orvek::test;

namespace {

SavedConnection savedPasswordTarget(const TdsTestServer& server) {
    SavedConnection saved(QUuid::createUuid(), QStringLiteral("Local"), QStringLiteral("127.0.0.1"),
                          server.port(), server.options().user, std::nullopt, false, false);
    saved.encrypt = false;
    return saved;
}

} // namespace

TEST(SavedPassword, AStoredPasswordIsSentAsItIsAndNothingStoredAsksForOne) {
    const QUuid id = QUuid::createUuid();
    struct Case {
        const char* name;
        bool hasStore;
        std::optional<QString> stored;
        bool failing;
        std::optional<QString> given;             // read from the store when the caller's window opened
        std::expected<QString, QString> expected; // the password, or the error's text
    };
    const QString notStored = QString::fromUtf16(SavedPassword::notStoredText);
    const Case cases[] = {
        {"stored", true, QStringLiteral("p\u00e4ss"), false, {}, QStringLiteral("p\u00e4ss")},
        {"stored, newer than the given one", true, QStringLiteral("new"), false, QStringLiteral("old"),
         QStringLiteral("new")},
        {"stored empty", true, QString(), false, {}, QString()},
        {"none stored", true, std::nullopt, false, {}, std::unexpected(notStored)},
        {"none stored, one given", true, std::nullopt, false, QStringLiteral("old"), QStringLiteral("old")},
        {"no store", false, std::nullopt, false, {}, QString()},
        {"no store, one given", false, std::nullopt, false, QStringLiteral("old"), QStringLiteral("old")},
        {"failing store", true, QStringLiteral("p"), true, QStringLiteral("old"),
         std::unexpected(QStringLiteral("read refused"))},
    };
    for (const Case& c : cases) {
        AppEnvironment env{.time = TimeSource::live()};
        auto store = std::make_shared<FakePasswordStore>();
        if (c.stored) store->passwords.insert(id, *c.stored);
        store->failReads = c.failing;
        if (c.hasStore) env.passwords = store;
        const auto read = SavedPassword::read(env, id, c.given);
        if (c.expected) {
            ASSERT_TRUE(read.has_value()) << c.name;
            EXPECT_EQ(*read, *c.expected) << c.name;
        } else {
            ASSERT_FALSE(read.has_value()) << c.name;
            EXPECT_EQ(read.error().kind, SQLError::Kind::driver) << c.name;
            EXPECT_EQ(read.error().message, c.expected.error()) << c.name;
        }
    }
}

// Every road through the real client: with the keyring failing, or holding nothing for the connection,
// each one shows why and the server records no session at all; with the keyring answering, the same
// road logs in.
TEST(SavedPassword, AFailingStoreOrNoStoredPasswordStopsEveryRoadBeforeTheServer) {
    TdsTestServer server;
    // The server trace file's listing reads the server's version and log folder from it.
    XEventsStandIn xe;
    server.addRule(xe.rule());
    ASSERT_TRUE(server.start()) << server.lastError().toStdString();
    const SavedConnection saved = savedPasswordTarget(server);
    auto store = std::make_shared<FakePasswordStore>();
    store->passwords.insert(saved.id, server.options().password);
    store->failReads = true;
    FakeEnvironment fake;
    AppEnvironment env = fake.env();
    env.passwords = store;
    env.connect = FreeTDSConnection::connectFunction();
    ASSERT_TRUE(env.connectionStore->save({saved}));

    // Each road opens once and gives the text the user sees.
    using Road = std::function<QString()>;
    const auto shown = [](const ConnectResult& result) {
        return result ? QStringLiteral("connected") : userMessage(result.error());
    };
    std::vector<ConnectionConfig> traceConfigs;
    FakeRunningTraces traces;
    const std::vector<std::pair<const char*, Road>> roads = {
        {"connection form test",
         [&] {
             ConnectionsViewModel model(env, traces);
             model.select(saved.id);
             QCoro::waitFor(model.test());
             return model.statusMessage().value_or(QString()) ==
                            QStringLiteral("Connected. This login can create traces.")
                        ? QStringLiteral("connected")
                        : model.statusMessage().value_or(QString());
         }},
        {"activity monitor",
         [&] { return shown(QCoro::waitFor(MonitorConnection::opener(env, saved, 5)())); }},
        {"backup catalog", [&] { return shown(QCoro::waitFor(BackupCatalog::opener(saved, env)())); }},
        {"explorer", [&] { return shown(QCoro::waitFor(ExplorerOpener::make(env, saved)())); }},
        {"several servers",
         [&] {
             return shown(QCoro::waitFor(MultiServerConnect::fromEnvironment(env)(saved, std::nullopt)));
         }},
        {"server trace file",
         [&] {
             ServerFileOpenModel model(env, {saved});
             model.setConnectionID(saved.id);
             QCoro::waitFor(model.connectAndList());
             return model.files() ? QStringLiteral("connected") : model.status().value_or(QString());
         }},
        {"live trace",
         [&] {
             AppEnvironment traced = env;
             traced.makeTrace = [&](ConnectionConfig config, TraceSetup, QString) {
                 traceConfigs.push_back(config);
                 return std::shared_ptr<TraceSessionProtocol>();
             };
             TraceViewModel model(traced, saved, QString(), 100, 0.25);
             QCoro::waitFor(model.start());
             return traceConfigs.empty() ? model.state().message.value_or(QString())
                                         : QStringLiteral("connected");
         }},
    };
    for (const auto& [name, road] : roads) {
        EXPECT_EQ(road(), QStringLiteral("read refused")) << name;
        EXPECT_TRUE(server.sessions().empty()) << name;
        EXPECT_TRUE(traceConfigs.empty()) << name;
    }

    // A connection whose password never reached the keyring asks for it rather than logging in with an
    // empty one.
    store->failReads = false;
    store->passwords.remove(saved.id);
    for (const auto& [name, road] : roads) {
        EXPECT_EQ(road(), QString::fromUtf16(SavedPassword::notStoredText)) << name;
        EXPECT_TRUE(server.sessions().empty()) << name;
        EXPECT_TRUE(traceConfigs.empty()) << name;
    }

    // The same roads with the keyring answering reach the server with the stored password.
    store->passwords.insert(saved.id, server.options().password);
    std::size_t logins = 0;
    for (const auto& [name, road] : roads) {
        const QString outcome = road();
        if (std::string_view(name) == "live trace") {
            ASSERT_EQ(traceConfigs.size(), 1u);
            EXPECT_EQ(traceConfigs.front().password, server.options().password);
            continue;
        }
        if (std::string_view(name) != "connection form test") {
            EXPECT_EQ(outcome, QStringLiteral("connected")) << name;
        }
        EXPECT_EQ(server.sessions().size(), ++logins) << name;
    }
}

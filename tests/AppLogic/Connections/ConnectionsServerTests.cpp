// The connection form's server road through the real client against the TDS test server.
#include "AppLogic/Connections/ConnectionsViewModel.h"
#include "AppLogic/Trace/TraceRegistry.h"
#include "ConnectionFakes.h"
#include "ProfilerCore/LeftoverSessions.h"
#include "ProfilerCore/SessionSQL.h"
#include "ProfilerCore/TracePreflight.h"
#include "SQLClient/FreeTDSConnection.h"
#include "support/TdsTestServer.h"

#include <gtest/gtest.h>

using namespace orvek;
using namespace orvek::testing;
using namespace orvek::test;

namespace {

// The one row that answers the permission query: both flags are 1, which the model reports as a
// login that can create traces.
TdsResultSet permissions() {
    TdsResultSet set;
    set.columns = {{QStringLiteral("login"), TdsType::NVarChar, 128},
                   {QStringLiteral("alter_any"), TdsType::Int},
                   {QStringLiteral("view_state"), TdsType::Int}};
    set.rows = {{QStringLiteral("orvek"), qlonglong(1), qlonglong(1)}};
    return set;
}

TdsResultSet sessionNames(const QStringList& names) {
    TdsResultSet set;
    set.columns = {{QStringLiteral("name"), TdsType::NVarChar, 128}};
    for (const QString& name : names)
        set.rows.push_back({name});
    return set;
}

// Looks through the requests of all sessions, because the test opens several connections and the
// drop may come on any of them. The text must match in full.
bool received(const TdsTestServer& server, const QString& text) {
    for (const auto& session : server.sessions())
        for (const auto& request : session.requests)
            if (request.text == text) return true;
    return false;
}

} // namespace

TEST(ConnectionsServer, TestConnectAndRemoveLeftoversThroughTheRealClient) {
    TdsTestServer server;
    ASSERT_TRUE(server.start()) << server.lastError().toStdString();
    const QString installID = QStringLiteral("0a1b2c3d");
    const QString leftover = QStringLiteral("orvek_0a1b2c3d_00000001");
    const QString running = QStringLiteral("orvek_0a1b2c3d_00000002");
    // The server's list of sessions puts the running one first, so the prompt can come out right
    // only if that name is filtered out.
    server.addRule({TracePreflight::fullQuery(), false, {permissions()}});
    server.addRule({LeftoverSessions::findQuery(installID), false, {sessionNames({running, leftover})}});

    FakeEnvironment fake;
    AppEnvironment env = fake.env();
    // Only the connect function is replaced by the real client; the password store and the folder
    // stay fake.
    env.connect = FreeTDSConnection::connectFunction();
    ConnectionsViewModel model(env, TraceRegistry::shared());

    SavedConnection draft = model.draft();
    draft.host = QStringLiteral("127.0.0.1");
    draft.port = server.port();
    draft.username = server.options().user;
    draft.encrypt = false;
    model.setDraft(draft);

    // The wording of the refusal is left open: the message must merely differ from the success
    // text, and the busy state must have ended.
    model.setDraftPassword(QStringLiteral("wrong"));
    QCoro::waitFor(model.test());
    ASSERT_TRUE(model.statusMessage());
    EXPECT_NE(*model.statusMessage(), QStringLiteral("Connected. This login can create traces."));
    EXPECT_FALSE(model.isBusy());

    model.setDraftPassword(server.options().password);
    QCoro::waitFor(model.test());
    EXPECT_EQ(model.statusMessage(), QStringLiteral("Connected. This login can create traces."));
    EXPECT_TRUE(model.connections().empty()); // testing saves nothing

    // The registry is shared by the whole process, so the name is taken out again before the first
    // ASSERT, which would return from the test and leave it registered for later ones.
    TraceRegistry::shared().registerStop(running, []() -> QCoro::Task<> { co_return; });
    const auto request = QCoro::waitFor(model.connectAndStart());
    TraceRegistry::shared().unregister(running);
    ASSERT_TRUE(request) << model.statusMessage().value_or(QString()).toStdString();
    EXPECT_EQ(request->connectionID, draft.id);
    ASSERT_TRUE(model.leftoverPrompt());
    EXPECT_EQ(model.leftoverPrompt()->names, QStringList{leftover});
    EXPECT_EQ(fake.passwords->passwords.value(draft.id), server.options().password);
    EXPECT_EQ(server.sessions().back().appName, QStringLiteral("Orvek Riva Dovero ") + env.installID);

    // The running name is no longer registered here. It still isn't dropped, because the prompt
    // fixed the list of names when it was made.
    QCoro::waitFor(model.resolveLeftovers(true));
    EXPECT_FALSE(model.statusMessage());
    EXPECT_TRUE(received(server, SessionSQL::drop(leftover)));
    EXPECT_FALSE(received(server, SessionSQL::drop(running)));
}

// A link's tab through a restart of the composed application: the tab it opened stays held, so the
// second start neither logs in for it nor sends its text to be checked.

#include "StudioTestHarness.h"
#include "support/TdsTestServer.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

namespace orvek::apptest {
namespace {

bool serverSaw(const test::TdsTestServer& server, const QString& text) {
    for (const test::TdsSessionRecord& session : server.sessions())
        for (const test::TdsRequest& request : session.requests)
            if (request.text.contains(text) || request.statement.contains(text)) return true;
    return false;
}

TEST(StudioLinks, ALinksTabIsStillHeldAfterARestartAndTheServerSeesNothingOfIt) {
    test::TdsTestServer server;
    ASSERT_TRUE(server.start()) << server.lastError().toStdString();
    StudioHarness app;
    const SavedConnection local(QUuid::createUuid(), u"Local"_s, u"127.0.0.1"_s, server.port(), u"orvek"_s,
                                std::nullopt, false, false);
    ASSERT_TRUE(app.connections->save({local}).has_value());
    ASSERT_TRUE(app.passwords->setPassword(u"orvek-test-password"_s, local.id).has_value());

    app.start();
    app.studio->delegate().open({u"orvek://query?sql=DELETE%20FROM%20orders&connection=Local"_s});
    EditorTabModel* link = app.model().selectedTab();
    ASSERT_NE(link, nullptr);
    ASSERT_TRUE(link->title().startsWith(u"From link"_s));
    ASSERT_TRUE(link->isHeld());
    const QUuid linkID = link->id();
    app.stop();
    {
        QFile file(app.folder() + u"/editor-session.json"_s);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        bool saved = false;
        for (const QJsonValue& record : QJsonDocument::fromJson(file.readAll()).array())
            if (record[u"text"_s] == u"DELETE FROM orders"_s) saved = record[u"isHeld"_s] == true;
        EXPECT_TRUE(saved);
    }

    app.start();
    EditorTabModel* restored = nullptr;
    for (EditorTabModel* tab : app.model().tabs())
        if (tab->id() == linkID) restored = tab;
    ASSERT_NE(restored, nullptr);
    EXPECT_EQ(app.model().selectedTab(), restored);
    EXPECT_TRUE(restored->isHeld());
    EXPECT_EQ(restored->connectionID(), local.id);

    // A tab the user opens on the same connection is checked against the server; by the time its
    // text arrives, the restored link's text would have arrived before it.
    app.model().newTab(local.id, std::nullopt, u"SELECT 42 AS answer"_s);
    ASSERT_TRUE(test::waitUntil([&] { return serverSaw(server, u"SELECT 42 AS answer"_s); }));
    QCoreApplication::processEvents();
    EXPECT_FALSE(serverSaw(server, u"DELETE FROM orders"_s));
    EXPECT_TRUE(restored->isHeld());
    EXPECT_NE(restored->connectionState().kind, ConnectionState::Kind::connected);
}

} // namespace
} // namespace orvek::apptest

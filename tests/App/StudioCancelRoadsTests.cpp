// Runs in a query tab of the composed application on a plain and on an encrypted connection (the
// connection form's default) to a server that honours the attention: Cancel ends a run that streams
// rows or a value that never ends, Messages say only that the query was cancelled, and the tab runs
// again on the same session; a value past the longest row is stopped without a Cancel and says just
// that.

#include "AppLogic/Query/QueryRunModel.h"
#include "AppLogic/Settings/KeymapStore.h"
#include "AppLogic/Validation/ParseOnly.h"
#include "AppLogic/Workspace/EditorTabModel.h"
#include "AppLogic/Workspace/EditorWindowModel.h"
#include "OrvekUI/Editor/SQLEditorController.h"
#include "OrvekUI/Editor/SQLTextView.h"
#include "StudioScriptedServer.h"
#include "StudioTestHarness.h"
#include "StudioUI/Support/TextViewOf.h"
#include "StudioUI/Tabs/EditorGroupsArea.h"
#include "StudioUI/Tabs/EditorTabView.h"
#include "support/SentBatches.h"
#include "support/TdsTestServer.h"
#include "support/TestCertificates.h"

#include <gtest/gtest.h>

namespace orvek::apptest {
namespace {

using test::TdsRequest;
using test::TdsSessionRecord;

// The most a stream takes without a row ending here: small, so the value past it stays small.
constexpr std::int64_t longestRow = 16 << 20;

QCoro::Task<orvek::ConnectResult> connectWithSmallRowBound(ConnectionConfig config) {
    FreeTDSConnection::ConnectResult opened = co_await FreeTDSConnection::connect(std::move(config));
    if (!opened) co_return std::unexpected(opened.error());
    opened->pointer->setLongestRow(longestRow);
    // Long enough that a kept session is the acknowledgement's doing, never the cut-off's.
    opened->pointer->setAttentionGrace(std::chrono::seconds(60));
    co_return SharedConnection<StreamingSQLConnection>{opened->pointer};
}

class StudioCancelRoads : public ::testing::Test {
public: // the cases' own steps drive the window through the fixture
    void SetUp() override {
        const test::TestCertificate ca = test::makeTestCa();
        const test::TestCertificate certificate = test::makeServerCertificate(ca);
        ASSERT_FALSE(certificate.certificatePem.isEmpty());
        test::TdsServerOptions options;
        options.tls = test::TdsTlsOptions{certificate.certificatePem, certificate.privateKeyPem, false};
        server = std::make_unique<test::TdsTestServer>(options);
        const auto probe = test::TdsTestServer::ruleFromJson(versionProbeRule());
        ASSERT_TRUE(probe);
        server->addRule(*probe);
        test::TdsResultSet rows = test::intRows(3);
        rows.generatedRowCount = std::int64_t(1) << 40;
        // Each road's run sends its own text, so that its session is told apart.
        server->addRule({u"^SELECT n FROM endless"_s, true, {rows}});
        server->addRule(
            {u"^SELECT Body FROM endless"_s, true, {test::TdsEndless{test::TdsEndless::Kind::value, true}}});
        server->addRule({u"^SELECT n FROM single"_s, true, {test::intRows(1)}});
        ASSERT_TRUE(server->start()) << server->lastError().toStdString();
        for (const bool encrypt : {false, true}) {
            const SavedConnection saved(QUuid::createUuid(), encrypt ? u"Encrypted"_s : u"Plain"_s,
                                        u"127.0.0.1"_s, server->port(), u"orvek"_s, std::nullopt, encrypt,
                                        true);
            ASSERT_TRUE(app.passwords->setPassword(u"orvek-test-password"_s, saved.id));
            (encrypt ? encrypted : plain) = saved.id;
            connections.push_back(saved);
        }
        ASSERT_TRUE(app.connections->save(connections));
        app.connect = [](ConnectionConfig config) { return connectWithSmallRowBound(std::move(config)); };
        app.start();
    }

    EditorTabView* tabView() { return app.frontTabView(); }

    EditorTabModel* openTab(const QUuid& connection, const QString& text) {
        EditorTabModel* tab = app.model().newTab(connection, std::nullopt, text);
        [&] {
            ASSERT_NE(tab, nullptr);
            ASSERT_TRUE(
                test::waitUntil([&] { return tabView() && tabView()->tab() == tab && tab->runModel(); }));
        }();
        return tab;
    }

    void press(KeyCommand command) { app.pressCommand(command); }

    static QStringList said(const QueryRunModel& run) {
        QStringList texts;
        for (const RunMessage& m : run.messages())
            texts << m.text;
        return texts;
    }

    // The session the newest run of `text` went to, outside the server checks.
    std::optional<TdsSessionRecord> runSession(const QString& text) const {
        const std::vector<TdsSessionRecord> sessions = server->sessions();
        for (auto it = sessions.rbegin(); it != sessions.rend(); ++it) {
            const TdsSessionRecord& session = *it;
            bool ran = false;
            bool checks = false;
            for (const TdsRequest& request : session.requests) {
                ran = ran || request.text == text;
                checks = checks || request.text == u"SET NOEXEC ON"_s;
            }
            if (ran && !checks) return session;
        }
        return std::nullopt;
    }

    // The same tab runs again, on the session it had.
    void expectRunsAgainOnItsSession(EditorTabModel& tab, const QString& before) {
        const std::optional<TdsSessionRecord> session = runSession(before);
        ASSERT_TRUE(session);
        QueryRunModel& run = *tab.runModel();
        const QString next = u"SELECT n FROM single -- after "_s + before;
        textViewOf(tabView()->controller())->setText(next);
        press(KeyCommand::runScript);
        ASSERT_TRUE(test::waitUntil([&] {
            return !run.isRunning() && !run.results().empty() && run.results().front().totalRows == 1;
        })) << said(run).join(u'\n').toStdString();
        const std::optional<TdsSessionRecord> after = runSession(next);
        ASSERT_TRUE(after);
        EXPECT_EQ(after->id, session->id);
        EXPECT_FALSE(after->closed.has_value());
    }

    std::unique_ptr<test::TdsTestServer> server;
    StudioHarness app;
    std::vector<SavedConnection> connections;
    QUuid plain;
    QUuid encrypted;
};

TEST_F(StudioCancelRoads, CancelEndsTheRunAndTheTabRunsAgainOnItsSession) {
    for (const bool encrypt : {false, true})
        for (const QString& shape : {u"SELECT n FROM endless"_s, u"SELECT Body FROM endless"_s}) {
            const QString query = shape + (encrypt ? u" -- encrypted"_s : u" -- plain"_s);
            SCOPED_TRACE(((encrypt ? u"encrypted, "_s : u"plain, "_s) + query).toStdString());
            EditorTabModel* tab = openTab(encrypt ? encrypted : plain, query);
            ASSERT_FALSE(HasFatalFailure());
            QueryRunModel& run = *tab->runModel();
            press(KeyCommand::runScript);
            ASSERT_TRUE(test::waitUntil([&] { return runSession(query).has_value(); }));
            ASSERT_TRUE(run.isRunning());
            press(KeyCommand::cancelQuery);
            ASSERT_TRUE(test::waitUntil([&] { return !run.isRunning(); })) << "Cancel did not end the run";
            const QStringList texts = said(run);
            EXPECT_EQ(texts.count(u"Query cancelled."_s), 1) << texts.join(u'\n').toStdString();
            for (const QString& text : texts)
                EXPECT_FALSE(text.contains(u"closed"_s) || text.contains(u"did not"_s)) << text.toStdString();
            EXPECT_EQ(runSession(query)->encrypted, encrypt);
            expectRunsAgainOnItsSession(*tab, query);
        }
}

TEST_F(StudioCancelRoads, AValuePastTheLongestRowStopsTheRunAndSaysSo) {
    const QString stopped =
        u"The server sent more than 16 MB without finishing a row, so the batch was stopped."_s;
    for (const bool encrypt : {false, true}) {
        SCOPED_TRACE(encrypt ? "encrypted" : "plain");
        const QString query = u"SELECT Body FROM endless"_s + (encrypt ? u" -- encrypted"_s : u" -- plain"_s);
        EditorTabModel* tab = openTab(encrypt ? encrypted : plain, query);
        ASSERT_FALSE(HasFatalFailure());
        QueryRunModel& run = *tab->runModel();
        press(KeyCommand::runScript);
        ASSERT_TRUE(test::waitUntil([&] { return runSession(query).has_value() && !run.isRunning(); }));
        const QStringList texts = said(run);
        EXPECT_EQ(texts.count(stopped), 1) << texts.join(u'\n').toStdString();
        for (const QString& text : texts)
            EXPECT_FALSE(text.contains(u"cancel"_s, Qt::CaseInsensitive)) << text.toStdString();
        expectRunsAgainOnItsSession(*tab, query);
    }
}

// The server check of a tab whose server runs the statement rather than only parsing it (and
// answers with a value that never ends): the check is stopped as the result begins, with an
// attention on the check's session, and the Parse command says why.
TEST_F(StudioCancelRoads, AServerCheckAnsweredWithAResultIsStoppedAtOnceAndSaysSo) {
    const QString told = u"Couldn't check the SQL: "_s + ParseOnly::ranInsteadText();
    for (const bool encrypt : {false, true}) {
        SCOPED_TRACE(encrypt ? "encrypted" : "plain");
        const QString query =
            u"SELECT Body FROM endless -- checked"_s + (encrypt ? u" encrypted"_s : u" plain"_s);
        EditorTabModel* tab = openTab(encrypt ? encrypted : plain, query);
        ASSERT_FALSE(HasFatalFailure());
        QueryRunModel& run = *tab->runModel();
        press(KeyCommand::parse);
        ASSERT_TRUE(test::waitUntil([&] { return said(run).contains(told); }))
            << said(run).join(u'\n').toStdString();
        // Every session that was sent the statement to check took an attention for it.
        int checked = 0;
        for (const TdsSessionRecord& session : server->sessions()) {
            bool sent = false;
            bool checks = false;
            int attentions = 0;
            for (const TdsRequest& request : session.requests) {
                sent = sent || request.text == query;
                checks = checks || request.text == u"SET NOEXEC ON"_s;
                attentions += request.kind == TdsRequest::Kind::Attention;
            }
            if (!sent || !checks) continue;
            ++checked;
            EXPECT_GE(attentions, 1);
            EXPECT_EQ(session.encrypted, encrypt);
        }
        EXPECT_GE(checked, 1);
    }
}

} // namespace
} // namespace orvek::apptest

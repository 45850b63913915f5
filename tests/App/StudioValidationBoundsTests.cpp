// The server check of a query tab's text, in the composed application, against a server that
// answers the check without end (packets that never end the message, from the very first statement
// of parse-only mode on): the check is cancelled at the server when its time limit runs out (on the
// window's clock, which the test moves), by the tab's Cancel, when the tab closes and when a newer
// check takes its place, and the window tells the user what happened.

#include "AppLogic/Query/QueryRunModel.h"
#include "AppLogic/Settings/KeymapStore.h"
#include "AppLogic/Validation/ValidationSession.h"
#include "AppLogic/Workspace/EditorTabModel.h"
#include "AppLogic/Workspace/EditorWindowModel.h"
#include "OrvekUI/Editor/SQLEditorController.h"
#include "OrvekUI/Editor/SQLTextView.h"
#include "StudioScriptedServer.h"
#include "StudioTestHarness.h"
#include "StudioUI/Support/TextViewOf.h"
#include "StudioUI/Tabs/EditorGroupsArea.h"
#include "StudioUI/Tabs/EditorTabView.h"
#include "TextKit/ManualTimeSource.h"
#include "support/TdsTestServer.h"

#include <gtest/gtest.h>

#include <functional>

namespace orvek::apptest {
namespace {

using test::TdsRequest;
using test::TdsSessionRecord;

const QString parseOnlyOn = u"SET NOEXEC ON"_s;

bool checksOn(const TdsSessionRecord& session) {
    for (const TdsRequest& request : session.requests)
        if (request.text == parseOnlyOn) return true;
    return false;
}

class StudioValidationBounds : public ::testing::Test {
public: // the cases' own steps drive the window through the fixture
    void SetUp() override {
        const auto probe = test::TdsTestServer::ruleFromJson(versionProbeRule());
        ASSERT_TRUE(probe);
        server.addRule(*probe);
        // Honours an attention, and otherwise never ends: every check hangs in its first statement.
        server.addRule({parseOnlyOn, false, {test::TdsEndless{test::TdsEndless::Kind::emptyPackets, true}}});
        server.addRule({u"SELECT held"_s, false, {test::TdsHold{gate}}});
        ASSERT_TRUE(server.start()) << server.lastError().toStdString();
        const SavedConnection local(QUuid::createUuid(), u"Local Test"_s, u"127.0.0.1"_s, server.port(),
                                    u"orvek"_s, std::nullopt, false, false);
        ASSERT_TRUE(app.connections->save({local}));
        ASSERT_TRUE(app.passwords->setPassword(u"orvek-test-password"_s, local.id));
        connection = local.id;
        app.time = time;
        app.start();
    }
    void TearDown() override {
        gate->open();
        // Whatever check is still held ends at its limit.
        time->advance(limitSeconds);
    }

    EditorTabView* tabView() { return app.frontTabView(); }

    EditorTabModel* openTab(const QString& text) {
        EditorTabModel* tab = app.model().newTab(connection, std::nullopt, text);
        [&] {
            ASSERT_NE(tab, nullptr);
            ASSERT_TRUE(
                test::waitUntil([&] { return tabView() && tabView()->tab() == tab && tab->runModel(); }));
        }();
        return tab;
    }

    void press(KeyCommand command) { app.pressCommand(command); }

    // The checks the server has been asked for, and the attentions on the sessions that check.
    int checksAsked() const {
        int n = 0;
        for (const TdsSessionRecord& session : server.sessions())
            for (const TdsRequest& request : session.requests)
                n += request.text == parseOnlyOn;
        return n;
    }
    int checkAttentions() const {
        int n = 0;
        for (const TdsSessionRecord& session : server.sessions())
            if (checksOn(session))
                for (const TdsRequest& request : session.requests)
                    n += request.kind == TdsRequest::Kind::Attention;
        return n;
    }
    bool waitForChecks(int count) {
        return test::waitUntil([&] { return checksAsked() >= count; });
    }

    static constexpr double limitSeconds =
        std::chrono::duration<double>(ValidationSession::defaultTimeLimit).count();

    test::TdsTestServer server;
    std::shared_ptr<test::TdsGate> gate = std::make_shared<test::TdsGate>();
    StudioHarness app;
    std::shared_ptr<testing::ManualTimeSource> time = std::make_shared<testing::ManualTimeSource>(app.clock);
    QUuid connection;
};

// The Parse command on a server that never finishes its answer: once the limit has passed on the
// window's clock, the check is cancelled at the server and Messages say why; the check after it
// opens a new session.
TEST_F(StudioValidationBounds, AParseThatOutlivesItsLimitIsCancelledAndSaysSo) {
    EditorTabModel* tab = openTab(u"SELECT name FROM sys.objects"_s);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(waitForChecks(1)) << "the tab's own check";
    press(KeyCommand::parse);
    ASSERT_TRUE(waitForChecks(2)) << "the Parse command's check";
    EXPECT_EQ(checkAttentions(), 1) << "the Parse command took the place of the tab's own check";

    time->advance(limitSeconds - 0.5);
    QCoreApplication::processEvents();
    EXPECT_EQ(checkAttentions(), 1) << "cancelled before its limit";
    time->advance(0.5);
    const QString said =
        u"Couldn't check the SQL: The server did not finish checking the SQL within 10 seconds."_s;
    QueryRunModel& run = *tab->runModel();
    ASSERT_TRUE(test::waitUntil([&] {
        for (const RunMessage& m : run.messages())
            if (m.text == said) return true;
        return false;
    })) <<
        [&] {
            std::string all;
            for (const RunMessage& m : run.messages())
                all += m.text.toStdString() + "\n";
            return all;
        }();
    EXPECT_EQ(checkAttentions(), 2);
    // The session that overran is dropped; the next check opens another.
    const auto checkingSessions = [&] {
        std::vector<TdsSessionRecord> found;
        for (const TdsSessionRecord& session : server.sessions())
            if (checksOn(session)) found.push_back(session);
        return found;
    };
    ASSERT_EQ(checkingSessions().size(), 1u);
    ASSERT_TRUE(test::waitUntil([&] { return checkingSessions().front().closed.has_value(); }));
    textViewOf(tabView()->controller())->setText(u"SELECT name FROM sys.tables"_s);
    ASSERT_TRUE(waitForChecks(3));
    EXPECT_EQ(checkingSessions().size(), 2u);
}

// The tab's Cancel (during a run of the same text, and during Parse), closing the tab, and a newer
// check each stop the check the server is answering: the attention reaches the check's session and
// the check gives up its turn.
TEST_F(StudioValidationBounds, CancelClosingAndANewerCheckStopTheCheckAtTheServer) {
    const QString parseCancelled = u"Couldn't check the SQL: Cancelled."_s;
    const struct {
        const char* name;
        QString text;
        std::function<void(StudioValidationBounds&, EditorTabModel&)> stop;
        int attentions = 1; // the checks stopped at the server
    } cases[] = {
        {"the tab's Cancel", u"SELECT held"_s,
         [](StudioValidationBounds& t, EditorTabModel& tab) {
             // A run of the same text is under way, as when the user runs what they typed.
             t.press(KeyCommand::runScript);
             ASSERT_TRUE(test::waitUntil([&] { return tab.runModel()->isRunning(); }));
             t.press(KeyCommand::cancelQuery);
             ASSERT_TRUE(test::waitUntil([&] { return !tab.runModel()->isRunning(); }));
         }},
        {"closing the tab", u"SELECT name FROM sys.columns"_s,
         [](StudioValidationBounds& t, EditorTabModel& tab) { t.app.model().close(tab.id()); }},
        {"a newer check", u"SELECT name FROM sys.indexes"_s,
         [](StudioValidationBounds& t, EditorTabModel&) {
             textViewOf(t.tabView()->controller())->setText(u"SELECT name FROM sys.views"_s);
         }},
        {"the tab's Cancel during Parse", u"SELECT name FROM sys.schemas"_s,
         [&parseCancelled](StudioValidationBounds& t, EditorTabModel& tab) {
             // Parse takes the place of the tab's own check, then Cancel stops Parse's.
             const int asked = t.checksAsked();
             t.press(KeyCommand::parse);
             ASSERT_TRUE(t.waitForChecks(asked + 1));
             t.press(KeyCommand::cancelQuery);
             ASSERT_TRUE(test::waitUntil([&] {
                 for (const RunMessage& m : tab.runModel()->messages())
                     if (m.text == parseCancelled) return true;
                 return false;
             }));
         },
         2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const int asked = checksAsked();
        const int attentions = checkAttentions();
        EditorTabModel* tab = openTab(c.text);
        ASSERT_FALSE(HasFatalFailure());
        ASSERT_TRUE(waitForChecks(asked + 1));
        c.stop(*this, *tab);
        ASSERT_FALSE(HasFatalFailure());
        EXPECT_TRUE(test::waitUntil([&] { return checkAttentions() == attentions + c.attentions; }))
            << "the check went on at the server";
        // Whatever check followed ends at its limit, before the next case: the clock moves on until
        // none is left.
        ASSERT_TRUE(test::waitUntil([&] {
            for (EditorTabModel* open : app.model().tabs())
                if (LiveValidator* v = app.studio->hub().validation().validator(open->id());
                    v && v->hasPendingCheck()) {
                    time->advance(limitSeconds);
                    return false;
                }
            return true;
        }));
    }
}

} // namespace
} // namespace orvek::apptest

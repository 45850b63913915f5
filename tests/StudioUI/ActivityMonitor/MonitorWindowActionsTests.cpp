// The monitor window's actions through the real model and the TDS test server: a kill behind the
// guard (asked twice on production), cached plans and one-statement analyses opening as tabs of the
// editor window's model, statements opening in query tabs, and every refusal in the window alert.
#include "MonitorWindowTestSupport.h"

#include "AppLogic/ServerAnalysis/ServerReportModel.h"
#include "support/TdsTestServer.h"

#include <memory>
#include <vector>

using namespace orvek;
using namespace orvek::testing;

namespace {

// Adds a tab lookup by title, a scripted answer for plan reads and a ready confirming answer to
// the monitor window fixture.
class MonitorWindowActionsTest : public MonitorWindowTest {
protected:
    // Returns the first match, or null while there is none, which lets the tests use it as a wait
    // condition.
    EditorTabModel* tabTitled(const QString& title) const {
        for (EditorTabModel* tab : model->tabs())
            if (tab->title() == title) return tab;
        return nullptr;
    }
    // The plan's answer; held at `gate` until the test opens it, when one is given.
    void answerPlan(const QString& handlePattern, bool cached = true, std::shared_ptr<TdsGate> gate = {}) {
        TdsResultSet plan;
        plan.columns = {MonitorServerAnswers::text(u"query_plan"_s, -1)};
        // A plan that has left the cache is played as a result with its column but no row, not as
        // a server error.
        if (cached) plan.rows = {{MonitorServerAnswers::fixture("estimated_scan.sqlplan")}};
        std::vector<TdsAction> actions;
        // The hold has to stand before the result: the server works through the actions in order
        // and stops here until the gate opens.
        if (gate) actions.push_back(TdsHold{gate});
        actions.push_back(plan);
        answerOnServer(handlePattern, std::move(actions));
    }
    // The first button is the one that confirms, as in "Kill Session" before "Cancel".
    static ModalAnswer yes() { return ModalAnswer{ModalAnswer::firstButton, false, {}}; }
};

} // namespace

TEST_F(MonitorWindowActionsTest, AKillOnProductionIsAskedTwiceAndTheGuardedKillReachesTheServer) {
    serveMonitor(true);
    // The long number in each row identifies the login: the kill of 57 is later found on the
    // server by its 851000000001.
    answers.addSessions({{57, u"app"_s, u"SalesApp"_s, {}, true, 851'000'000'001},
                         {58, u"etl"_s, u"Loader"_s, {}, true, 851'000'000'002}});
    // The tag is what makes the model treat the connection as production and brings the second
    // question.
    tag(ConnectionColorTag::production);
    openMonitor();
    ASSERT_TRUE(host->model()->isProduction());
    Modal::clearShown();

    // Cancel on the second question: nothing is sent, nothing reported.
    Modal::queueAnswer(yes());
    // Answers are used up in order: the yes goes to the first question and this one to the
    // production question.
    Modal::queueAnswer(ModalAnswer::cancel);
    viewState().actions.kill(58);
    ASSERT_TRUE(waitUntil([&] { return monitorAlerts().size() == 2; }));
    // Gives a kill sent by mistake time to reach the server before the zero is checked.
    settle(2);
    EXPECT_EQ(monitorRequests(u"orvek:am-kill"_s), 0);
    EXPECT_EQ(monitorAlerts().size(), 2u) << "a declined kill shows nothing more";

    Modal::clearShown();
    Modal::queueAnswer(yes());
    Modal::queueAnswer(yes());
    viewState().actions.kill(57);
    ASSERT_TRUE(waitUntil([&] {
        // The list of kills is shared with the test server, so it is read only under the lock,
        // here and in the block below.
        std::lock_guard g(answers.state->lock);
        return !answers.state->kills.empty();
    }));
    {
        std::lock_guard g(answers.state->lock);
        // Comparing the whole list also shows that the declined kill of 58 never arrived.
        EXPECT_EQ(answers.state->kills, std::vector<QString>{u"KILL 57"_s});
    }
    const std::vector<ModalAlert> asked = monitorAlerts();
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[0].style, ModalAlert::Style::warning);
    EXPECT_EQ(asked[0].buttons, (QStringList{u"Kill Session"_s, u"Cancel"_s}));
    EXPECT_EQ(asked[1].style, ModalAlert::Style::critical);
    EXPECT_EQ(asked[1].text, u"This is a production server. Kill session 57 anyway?"_s);
    EXPECT_EQ(asked[1].informativeText, u"The session's work is rolled back and its user disconnected."_s);
    EXPECT_EQ(asked[1].buttons, (QStringList{u"Kill on Production"_s, u"Cancel"_s}));
    // The batch names the session's login time, so only the session the user saw ends.
    EXPECT_EQ(monitorRequests(u"851000000001"_s), 1);

    // The model's refusal of its own session is the window alert's text.
    ASSERT_TRUE(waitUntil([&] { return host->model()->monitorSessionID().has_value(); }));
    // The session id is known only once the server has reported it, hence the wait before it is
    // read.
    const int own = *host->model()->monitorSessionID();
    Modal::clearShown();
    viewState().actions.kill(own);
    ASSERT_TRUE(waitUntil([&] { return lastMonitorAlert() != nullptr; }));
    EXPECT_EQ(lastMonitorAlert()->title, u"Activity Monitor"_s);
    // The own session is turned down with a message and no question, so no answer had to be
    // queued.
    EXPECT_EQ(lastMonitorAlert()->text,
              u"Session "_s + QString::number(own) +
                  u" is Activity Monitor's own connection; it can't kill itself."_s);
}

TEST_F(MonitorWindowActionsTest, ShowPlanOpensAPlanTabTiedToTheServerOrSaysWhyNot) {
    answerPlan(u"dm_exec_text_query_plan\\(0x0600AAAA,"_s);
    // Same query with another handle and no row, so only the handle decides between a plan tab and
    // the refusal below.
    answerPlan(u"dm_exec_text_query_plan\\(0x0600FFFF,"_s, false);
    serveMonitor();
    openMonitor();
    Modal::clearShown();

    viewState().actions.showPlan(u"0x0600AAAA"_s, u"Session 57 plan"_s);
    ASSERT_TRUE(waitUntil([&] { return tabTitled(u"Session 57 plan"_s) != nullptr; }));
    EditorTabModel* plan = tabTitled(u"Session 57 plan"_s);
    EXPECT_EQ(plan->kind().kind, EditorTabKind::Case::plan);
    EXPECT_EQ(model->selectedTab(), plan);
    // The tab's id is recorded with the server's id, which ties the plan to the server it came
    // from.
    EXPECT_EQ(advice->recorded, (std::vector<std::pair<QUuid, QUuid>>{{plan->id(), local().id}}));
    EXPECT_EQ(editorShown, 1);

    // The first handle is well formed but finds no plan; the second has SQL text behind its hex
    // digits and is turned down as no handle, so its KILL must not appear among the server's
    // requests.
    const struct {
        QString handle;
        QString alert;
    } refusals[] = {
        {u"0x0600FFFF"_s, u"The plan is no longer in the cache."_s},
        {u"0x06); KILL 1; --"_s, u"Couldn't read the plan: That isn't a plan handle."_s},
    };
    // Taken after the successful plan, so the refusals are measured against a list that already
    // holds its tab.
    const std::size_t tabs = model->tabs().size();
    for (const auto& r : refusals) {
        Modal::clearShown();
        viewState().actions.showPlan(r.handle, u"Cached plan"_s);
        ASSERT_TRUE(waitUntil([&] { return lastMonitorAlert() != nullptr; })) << r.handle.toStdString();
        EXPECT_EQ(lastMonitorAlert()->text, r.alert);
    }
    EXPECT_EQ(model->tabs().size(), tabs);
    EXPECT_EQ(editorShown, 1);
    EXPECT_EQ(monitorRequests(u"KILL 1"_s), 0);
}

TEST_F(MonitorWindowActionsTest, AnalyzeOpensThePlanAndTheReportAsTabsEvenAfterTheWindowCloses) {
    const auto busy = std::make_shared<TdsGate>();
    // The gate keeps the plan's answer back, so that the window can be closed in the middle of the
    // read.
    answerPlan(u"orvek:am-plan"_s, true, busy);
    // These reads fail with a permission error. The report must still end as done, so a refused
    // read does not abort the analysis.
    answerOnServer(u"sp_executesql"_s,
                   {MonitorServerAnswers::error(
                       229, u"The SELECT permission was denied on the object 'indexes'."_s, 14)});
    serveMonitor();
    openMonitor();
    Modal::clearShown();

    // A row whose plan left the cache: the reason, and nothing opens.
    ExpensiveQuery gone;
    // Only the statement is filled in. Without a plan handle the analysis stops with the cache
    // message and opens no tab.
    gone.statement = u"SELECT 1"_s;
    const std::size_t before = model->tabs().size();
    viewState().actions.analyze(gone);
    ASSERT_TRUE(waitUntil([&] { return lastMonitorAlert() != nullptr; }));
    EXPECT_EQ(lastMonitorAlert()->text, u"Couldn't analyze the query: The plan is no longer in the cache."_s);
    EXPECT_EQ(model->tabs().size(), before);

    ExpensiveQuery q;
    // The line break and the double space become single spaces in the tab's title, which keeps 59
    // characters of the statement, up to "o.Stat", and then an ellipsis.
    q.statement = u"SELECT o.OrderID, o.Total\n  FROM dbo.Orders AS o WHERE o.Status = 3;"_s;
    q.database = u"Shop"_s;
    q.planHandle = u"0x06000500D1A2B3C4"_s;
    q.executions = 12;
    q.cpuMs = 3400;
    viewState().actions.analyze(q);
    // The window closes while the server is still reading the plan: the analysis runs on over the
    // window's connection and still opens its tabs.
    ASSERT_TRUE(waitUntil([&] { return busy->held() == 1; }));
    // The order matters: the request is already held, the window closes, and only then does the
    // gate open. Opened earlier, the plan could arrive while the window was still there.
    host->close();
    settle();
    busy->open();
    const QString title = u"Analyze: SELECT o.OrderID, o.Total FROM dbo.Orders AS o WHERE o.Stat\u2026"_s;
    ASSERT_TRUE(waitUntil([&] { return tabTitled(title) != nullptr; }));
    EditorTabModel* report = tabTitled(title);
    EditorTabModel* plan = tabTitled(u"Cached plan"_s);
    ASSERT_NE(plan, nullptr);
    EXPECT_EQ(report->kind().kind, EditorTabKind::Case::serverReport);
    // Both tabs open, and the report is the one left selected.
    EXPECT_EQ(model->selectedTab(), report);
    const auto shown = model->serverReport(*report);
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->serverID(), local().id);
    EXPECT_EQ(shown->state().kind, ServerReportModel::State::Kind::done);
    // Every read of the analysis reached the server: none failed for the window's closed connection.
    ASSERT_TRUE(shown->report().has_value());
    EXPECT_FALSE(shown->report()->markdown().contains(u"Disconnected."_s));
    // Only the plan tab is recorded with the server; the report carries its server's id itself.
    EXPECT_EQ(advice->recorded, (std::vector<std::pair<QUuid, QUuid>>{{plan->id(), local().id}}));
    // Two tabs opened, but the editor window was brought up once; the query without a plan did not
    // show it.
    EXPECT_EQ(editorShown, 1);
}

TEST_F(MonitorWindowActionsTest, OpenInQueryTabUsesTheMonitoredServerAndTheRowsDatabase) {
    serveMonitor();
    openMonitor();
    // An absent database and an empty one both leave the tab without a database; only a real name
    // is passed on.
    const struct {
        std::optional<QString> database;
        std::optional<QString> expected;
    } cases[] = {{std::nullopt, std::nullopt}, {u""_s, std::nullopt}, {u"Sales"_s, u"Sales"_s}};
    int shown = 0;
    for (const auto& c : cases) {
        viewState().actions.openInQueryTab(c.database, u"SELECT 42;"_s);
        EditorTabModel* tab = model->selectedTab();
        ASSERT_NE(tab, nullptr);
        EXPECT_EQ(tab->kind().kind, EditorTabKind::Case::query);
        EXPECT_EQ(tab->connectionID(), std::optional<QUuid>(local().id));
        EXPECT_EQ(tab->database(), c.expected);
        EXPECT_EQ(tab->text(), u"SELECT 42;"_s);
        // Each opening shows the editor once more, so the expected count rises with the loop: 1,
        // 2, 3.
        EXPECT_EQ(editorShown, ++shown);
    }
    EXPECT_FALSE(monitorRequests(u"SELECT 42;"_s)) << "opened unrun";
}

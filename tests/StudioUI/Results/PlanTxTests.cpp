// The plan and transaction toolbar, the Plan menu, the open-transaction question and plan files.

#include "../Support/EditorTestSupport.h"
#include "../Support/RecordedIndexAdvice.h"
#include "AppLogic/PlanFiles/PlanFiles.h"
#include "StudioUI/Results/PlanTxActions.h"
#include "StudioUI/Results/PlanTxToolbar.h"

#include <QAction>
#include <QFile>
#include <QLabel>
#include <QMenu>

namespace orvek::testing {
namespace {

// Fixture for the toolbar and the plan actions, which share one hub and window: tests drive the
// toolbar's buttons or PlanTxActions directly and then read the tab's run model, the server's
// statements or the questions recorded by Modal.
class PlanTx : public EditorServerTest {
protected:
    // Built on first use from the hub as it is then, and the same instance afterwards. Tests ask
    // for it before they open tabs or run scripts, so what they check is an update and not a first
    // fill.
    PlanTxToolbar& toolbar() {
        if (!bar) {
            bar = new PlanTxToolbar(*hub, window.get());
            bar->move(0, 0);
            bar->resize(760, 40);
            bar->show();
        }
        return *bar;
    }
    // A tab whose session holds `levels` open transactions.
    EditorTabModel* openTransactions(int levels) {
        // One BEGIN TRAN per line, so 2 gives two lines, which leave @@TRANCOUNT at 2.
        QStringList begins;
        for (int i = 0; i < levels; ++i)
            begins << u"BEGIN TRAN"_s;
        auto* tab = newTab(begins.join(u'\n'));
        // Waits for the run to end, so callers can read the transaction count as soon as they get
        // the tab.
        QCoro::waitFor(tab->runModel()->run(tab->text(), std::nullopt, 0, RunMode::script));
        return tab;
    }
    // A plan of one statement with one operator. It declares utf-16, so that must be changed
    // before it is written to a file as UTF-8.
    static QString planXML() {
        return u"<?xml version=\"1.0\" encoding=\"utf-16\"?><ShowPlanXML xmlns=\"http://schemas.microsoft.com/sqlserver/2004/07/showplan\" Version=\"1.564\" Build=\"16.0.1000.6\"><BatchSequence><Batch><Statements><StmtSimple StatementText=\"SELECT 1\" StatementId=\"1\" StatementCompId=\"1\" StatementType=\"SELECT\" StatementSubTreeCost=\"1e-06\"><QueryPlan><RelOp NodeId=\"0\" PhysicalOp=\"Constant Scan\" LogicalOp=\"Constant Scan\" EstimateRows=\"1\" EstimatedTotalSubtreeCost=\"1e-06\"><ConstantScan/></RelOp></QueryPlan></StmtSimple></Statements></Batch></BatchSequence></ShowPlanXML>"_s;
    }
    PlanTxToolbar* bar = nullptr;
};

TEST_F(PlanTx, TheGroupShowsOnlyForAnSQLQueryTabWithARunModel) {
    PlanTxToolbar& t = toolbar();
    EXPECT_FALSE(t.hasContent()); // no tab
    auto* unconnected = newTab(u"SELECT 1"_s, false);
    EXPECT_FALSE(t.hasContent());
    auto* xml = newTab(u"<a/>"_s);
    // Only the language changes on this connected tab, so the two checks isolate it from the
    // connection.
    xml->setLanguage(EditorLanguage::xml);
    EXPECT_FALSE(t.hasContent());
    xml->setLanguage(EditorLanguage::sql);
    EXPECT_TRUE(t.hasContent());
    model->openText(u"x"_s, EditorLanguage::sql, u"Notes"_s); // no connection
    EXPECT_FALSE(t.hasContent());
    model->setSelectedTabID(unconnected->id());
    EXPECT_FALSE(t.hasContent());
    model->setSelectedTabID(xml->id());
    EXPECT_TRUE(t.hasContent());
    // The group being shown does not bring the badge and Commit with it: they wait for an open
    // transaction.
    EXPECT_TRUE(t.badge()->isHidden());
    EXPECT_TRUE(t.commit()->isHidden());
    EXPECT_EQ(t.transactionMenu()->text(), u"Tx: Auto"_s);
}

TEST_F(PlanTx, TheBadgeCountsOpenLevelsAndCommitEndsThem) {
    PlanTxToolbar& t = toolbar();
    auto* tab = openTransactions(2);
    ASSERT_EQ(tab->runModel()->openTransactions(), 2);
    EXPECT_TRUE(t.hasContent());
    EXPECT_FALSE(t.badge()->isHidden());
    // The text gives the number only above one level, while the tooltip gives it for one level
    // too.
    EXPECT_EQ(t.badge()->text(), u"Tx open (2)"_s);
    EXPECT_EQ(t.badge()->toolTip(), u"@@TRANCOUNT is 2 on this tab's session"_s);
    EXPECT_FALSE(t.commit()->isHidden());
    EXPECT_FALSE(t.rollback()->isHidden());

    QTest::mouseClick(t.commit(), Qt::LeftButton);
    // A COMMIT lowers @@TRANCOUNT by one, so with two levels open the single click has to go on
    // until none is left.
    ASSERT_TRUE(waitUntil([&] { return !tab->hasOpenTransaction() && !tab->runModel()->isRunning(); }));
    EXPECT_TRUE(t.badge()->isHidden());
    EXPECT_TRUE(t.commit()->isHidden());
    EXPECT_TRUE(wasSent(u"COMMIT"_s));

    auto* one = openTransactions(1);
    EXPECT_EQ(t.badge()->text(), u"Tx open"_s);
    EXPECT_EQ(t.badge()->toolTip(), u"@@TRANCOUNT is 1 on this tab's session"_s);
    QTest::mouseClick(t.rollback(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return !one->hasOpenTransaction(); }));
}

TEST_F(PlanTx, AnUnreadableTrancountReadsUnknownWhateverTheCount) {
    // The count query gets an error in place of a row, so the run ends with no count.
    addRule(u"SELECT @@TRANCOUNT AS trancount"_s, {TdsMessage{229, 1, 14, 1, u"Permission denied."_s, {}}});
    PlanTxToolbar& t = toolbar();
    auto* tab = newTab(u"SELECT 1"_s);
    QCoro::waitFor(tab->runModel()->run(tab->text(), std::nullopt, 0, RunMode::script));
    ASSERT_TRUE(tab->runModel()->transactionStateUnknown());
    EXPECT_EQ(t.badge()->text(), u"Tx unknown"_s);
    EXPECT_EQ(t.badge()->toolTip(),
              u"@@TRANCOUNT couldn't be read after the last run; a transaction may be open"_s);
    EXPECT_FALSE(t.commit()->isHidden());

    // The question says "it" for an unknown state with no counted level.
    const OpenTransactionChoice choice = PlanTxActions::ask(*tab, u"quitting"_s);
    EXPECT_EQ(choice, OpenTransactionChoice::cancel); // unanswered
    const auto& asked = std::get<ModalAlert>(Modal::shown().back());
    EXPECT_EQ(
        asked.informativeText,
        u"Commit or roll back it before quitting? Changes not committed are lost when the connection closes."_s);
}

TEST_F(PlanTx, DuringARunThePlanAndTransactionButtonsWaitButTogglesAndTheMenuDoNot) {
    // The delay keeps the run going long enough for the checks below to see it in progress.
    addRule(u"SELECT slowly"_s, {TdsDelay{std::chrono::milliseconds(400)}});
    PlanTxToolbar& t = toolbar();
    // The open transaction comes first: without it Commit and Roll Back would be hidden, and their
    // disabled state would say nothing about the run.
    auto* tab = openTransactions(1);
    tab->runModel()->run(u"SELECT slowly"_s, std::nullopt, 0, RunMode::script);
    ASSERT_TRUE(waitUntil([&] { return tab->runModel()->isRunning(); }));
    EXPECT_FALSE(t.estimatedPlan()->isEnabled());
    EXPECT_FALSE(t.commit()->isEnabled());
    EXPECT_FALSE(t.rollback()->isEnabled());
    EXPECT_TRUE(t.actualPlan()->isEnabled());
    EXPECT_TRUE(t.statistics()->isEnabled());
    EXPECT_TRUE(t.transactionMenu()->isEnabled());
    ASSERT_TRUE(idle(*tab));
    EXPECT_TRUE(t.estimatedPlan()->isEnabled());
    EXPECT_TRUE(t.commit()->isEnabled());
}

TEST_F(PlanTx, TheTransactionMenuSetsTheTabsMode) {
    PlanTxToolbar& t = toolbar();
    auto* tab = newTab(u"SELECT 1"_s);
    EXPECT_TRUE(t.autoMode()->isChecked());
    t.manualMode()->trigger();
    EXPECT_EQ(tab->transactionMode(), TransactionMode::manual);
    // The tab and its run model each report a mode, so the menu's choice has to reach both.
    EXPECT_EQ(tab->runModel()->transactionMode(), TransactionMode::manual);
    EXPECT_EQ(t.transactionMenu()->text(), u"Tx: Manual"_s);
    EXPECT_TRUE(t.manualMode()->isChecked());
    t.autoMode()->trigger();
    EXPECT_EQ(t.transactionMenu()->text(), u"Tx: Auto"_s);
}

TEST_F(PlanTx, TheTogglesAndThePlanMenuShowTheSameSettings) {
    PlanTxToolbar& t = toolbar();
    newTab(u"SELECT 1"_s);
    // The menu and the toolbar are made apart, so each must follow the shared settings when the
    // other changes them.
    QMenu* menu = PlanTxActions::makePlanMenu(*hub, window.get());
    const auto actions = menu->actions();
    ASSERT_EQ(actions.size(), 3);
    EXPECT_EQ(actions[0]->text(), u"Display Estimated Plan"_s);
    EXPECT_EQ(actions[1]->text(), u"Include Actual Plan"_s);
    EXPECT_EQ(actions[2]->text(), u"Include Statistics (IO, TIME)"_s);

    QTest::mouseClick(t.actualPlan(), Qt::LeftButton);
    EXPECT_TRUE(actualPlan.isOn());
    EXPECT_TRUE(actions[1]->isChecked());
    EXPECT_EQ(t.actualPlan()->accessibleDescription(), u"On"_s);
    actions[1]->trigger();
    EXPECT_FALSE(actualPlan.isOn());
    EXPECT_FALSE(t.actualPlan()->isChecked());
    actions[2]->trigger();
    EXPECT_TRUE(statistics.isOn());
    EXPECT_TRUE(t.statistics()->isChecked());

    // Shortcuts follow the keymap at once; an unbound command has none.
    keys.bind(KeyCommand::estimatedPlan, KeyChord::parse(u"⌥⌘P"));
    // The Mac symbols are mapped: ⌘ becomes Ctrl and ⌥ becomes Alt.
    EXPECT_EQ(actions[0]->shortcut(), QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_P));
    keys.bind(KeyCommand::estimatedPlan, std::nullopt);
    EXPECT_TRUE(actions[0]->shortcut().isEmpty());
}

TEST_F(PlanTx, EstimatedPlanRunsTheExplainOfTheSelectedTabsEditor) {
    TdsRule rule{u"SELECT 1"_s, false, {intRows(1)}};
    // The rule holds both rows and a plan, so an empty result list at the end shows that the plan
    // was asked for without the query being run.
    rule.plan = planXML();
    server->addRule(rule);
    PlanTxToolbar& t = toolbar();
    auto* tab = newTab(u"SELECT 1"_s);
    QTest::mouseClick(t.estimatedPlan(), Qt::LeftButton); // no editor yet: nothing
    // Gives a late plan the time to arrive, or the emptiness check could pass too early.
    settle();
    EXPECT_TRUE(tab->runModel()->planDocuments().empty());
    editor(*tab);
    QTest::mouseClick(t.estimatedPlan(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return !tab->runModel()->planDocuments().empty(); }));
    EXPECT_TRUE(tab->runModel()->results().empty()); // nothing ran
}

TEST_F(PlanTx, SettleAsksOnlyWhenATransactionMayBeOpen) {
    auto* none = newTab(u"SELECT 1"_s, false);
    // With no transaction to settle the answer is true at once and nothing is asked, so the caller
    // goes on closing.
    EXPECT_TRUE(QCoro::waitFor(PlanTxActions::settle(*hub, *none, u"closing the tab"_s)));
    EXPECT_TRUE(Modal::shown().empty());

    auto* tab = openTransactions(2);
    // Answers count from firstButton in the order of the buttons: 0 Commit, 1 Roll Back, 2 Cancel.
    Modal::queueAnswer(ModalAnswer::firstButton + 2); // Cancel
    EXPECT_FALSE(QCoro::waitFor(PlanTxActions::settle(*hub, *tab, u"closing the tab"_s)));
    ASSERT_EQ(Modal::shown().size(), 1u);
    const auto& asked = std::get<ModalAlert>(Modal::shown()[0]);
    // The title is "Query 2" because the unconnected tab above was opened first.
    EXPECT_EQ(asked.text, u"\u201CQuery 2\u201D has an open transaction."_s);
    EXPECT_EQ(asked.informativeText, u"Commit or roll back all 2 levels before closing the tab? Changes not "
                                     u"committed are lost when the connection closes."_s);
    EXPECT_EQ(asked.buttons, (QStringList{u"Commit"_s, u"Roll Back"_s, u"Cancel"_s}));
    EXPECT_EQ(tab->runModel()->openTransactions(), 2);

    Modal::queueAnswer(ModalAnswer::firstButton + 1); // Roll Back
    EXPECT_TRUE(QCoro::waitFor(PlanTxActions::settle(*hub, *tab, u"closing the tab"_s)));
    EXPECT_FALSE(tab->hasOpenTransaction());
    EXPECT_TRUE(wasSent(u"ROLLBACK"_s));
}

TEST_F(PlanTx, PlanFilesOpenInOrderAndOneThatFailsGetsItsAlert) {
    const QString good1 = dir.path() + u"/first.sqlplan"_s;
    // The bad file sits between two good ones, to show that a failure does not stop the files
    // after it.
    const QString bad = dir.path() + u"/second.sqlplan"_s;
    const QString good2 = dir.path() + u"/third.sqlplan"_s;
    for (const QString& path : {good1, good2}) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The bytes are UTF-8, so the declared encoding has to say so too.
        f.write(planXML().replace(u"utf-16"_s, u"utf-8"_s).toUtf8());
    }
    QFile b(bad);
    ASSERT_TRUE(b.open(QIODevice::WriteOnly));
    b.write("not a plan");
    // Closed by hand because `b` lives to the end of the test, and buffered text might not be on
    // disk when the file is read.
    b.close();
    RecordedIndexAdvice advice(*model, services().env, dir.path());
    // The new hub carries the advice recorder and has to be in place before the files are opened
    // through it.
    remakeHub({.indexAdvice = &advice.advice});
    newTab(u"SELECT 1"_s);
    Modal::queueAnswer(ModalAnswer::ok);
    Modal::setChosenPaths({good1, bad, good2});
    PlanTxActions::chooseAndOpen(*hub);
    const auto planTabs = [&] {
        std::vector<QString> titles;
        for (EditorTabModel* tab : model->tabs())
            if (tab->planDocument()) titles.push_back(tab->title());
        return titles;
    };
    // The files are read on the pool: the window goes on and the tabs come on later turns.
    EXPECT_TRUE(planTabs().empty());
    // Waits for the alert as well as the tabs, since neither says that the other has come.
    ASSERT_TRUE(waitUntil([&] { return planTabs().size() == 2u && Modal::shown().size() == 2u; }));
    const std::vector<QString> planTitles = planTabs();
    EXPECT_EQ(planTitles, (std::vector<QString>{u"first.sqlplan"_s, u"third.sqlplan"_s}));
    ASSERT_EQ(Modal::shown().size(), 2u); // the chooser, then one alert
    EXPECT_EQ(std::get<ModalAlert>(Modal::shown()[1]).text, u"Couldn't open \u201Csecond.sqlplan\u201D"_s);
    ASSERT_FALSE(advice.recorded.empty());
    EXPECT_EQ(advice.recorded.back().second, local().id);

    // The save chooser suggests the plan file's name for the selected plan tab's title.
    Modal::clearShown();
    const QString saved = dir.path() + u"/saved.sqlplan"_s;
    Modal::queueAnswer(ModalAnswer::ok);
    Modal::setChosenPaths({saved});
    // The last file opened is the selected tab, so the name proposed comes from third.sqlplan.
    PlanTxActions::save(*hub, *model->selectedTab()->planDocument());
    const auto& request = std::get<ModalFileRequest>(Modal::shown()[0]);
    EXPECT_EQ(request.suggestedName, PlanFiles::suggestedName(u"third.sqlplan"_s));
    // Reading the file back with the app's own plan reader shows that what was saved can be opened
    // again.
    EXPECT_TRUE(PlanFiles::read(saved).has_value());
}

} // namespace
} // namespace orvek::testing

// The editor window's tabs: closing them after settling transactions, grid edits and unsaved text;
// the recently closed tabs; plan tabs.

#include "../Query/RunServer.h"
#include "../Results/GridEditFixture.h"
#include "AppLogic/PlanFiles/PlanFiles.h"
#include "AppLogic/Query/QueryRunModel.h"
#include "AppLogic/Results/GridEditModel.h"
#include "AppLogic/Workspace/EditorTabModel.h"
#include "AppLogic/Workspace/EditorWindowModel.h"
#include "AppLogic/Workspace/EditorWindowServices.h"
#include "TextKit/ManualTimeSource.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

namespace orvek::testing {
namespace {

// A run model for holding result editors; it never runs.
std::unique_ptr<QueryRunModel> idleRunModel(RecordedHistory& history, PersistedToggle& plan,
                                            PersistedToggle& statistics) {
    // A run would stop here with a driver error. The lambda captures nothing, so its coroutine
    // cannot outlive something it refers to.
    auto connect = []() -> QCoro::Task<ConnectResult> {
        co_return std::unexpected(SQLError::driver(QStringLiteral("no server")));
    };
    auto confirm = [](QString) -> QCoro::Task<bool> { co_return true; };
    // History and the two toggles are passed as plain pointers, so they must outlive the run
    // model. The tests pass members of their fixture, which live until the test ends.
    return std::make_unique<QueryRunModel>(
        QueryRunServices{.connect = connect,
                         .connectionName = QStringLiteral("Test server"),
                         .rowCap = 100,
                         .history = &history,
                         .confirm = confirm,
                         .dmlGuard = [] { return DMLGuard::everyConnection; },
                         .actualPlan = &plan,
                         .statistics = &statistics,
                         .time = testing::ManualTimeSource::make()});
}

// A grid editor over dbo.Orders with one pending edit (when `dirty`); its apply runs against the
// test server when `server` is given, else fails to connect.
std::shared_ptr<GridEditModel> dirtyEditor(std::optional<ConnectionConfig> server, bool dirty = true) {
    // Without a server the connect function stays empty, and that is what makes an apply fail in
    // the tests below.
    GridConnect connect;
    // The configuration is copied into the lambda, because the editor calls it long after this
    // function and its parameter are gone.
    if (server) connect = [c = *server]() { return FreeTDSConnection::connectFunction()(c); };
    std::shared_ptr<GridEditModel> editor = ordersModel(std::move(connect));
    if (dirty) {
        // One cell of row 0 is changed, which the summary counts as one updated row.
        EXPECT_TRUE(editor->setText(QStringLiteral("Ann"), GridRowID::existing(0), 1));
    }
    return editor;
}

// Hands the tab a run model holding these editors as its editable results.
void giveEditors(EditorTabModel& tab, std::unique_ptr<QueryRunModel> run,
                 const std::vector<std::shared_ptr<GridEditModel>>& editors) {
    // The position in the list serves as the result's number, so the tab lists the editors in the
    // order given here. The pointers are shared, so a test can still ask an editor after the tab
    // has let go of it.
    for (std::size_t i = 0; i < editors.size(); ++i)
        run->setResultEditor(std::int64_t(i), ResultEditorState::editable(editors[i]));
    // The tab takes ownership of the run model, so the editors have to be in place before this
    // call.
    tab.attach(std::nullopt, std::nullopt, std::move(run));
}

// Closed tabs are deleted by a deferred delete, which needs the event loop. Tests that close tabs
// deliver those events by hand, so that a tab and its run model are gone before the objects they
// point to.
void dropClosedTabs() {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

using PendingEditsGuardTest = RunServerTest;

// Settling means that nothing would be lost afterwards: there were no edits, or they were applied
// or discarded. The three expected columns are the guard's answer, how often it asked, and whether
// the edit is still there.
TEST_F(PendingEditsGuardTest, AsksOnlyWithPendingEditsAndFollowsTheAnswer) {
    struct Case {
        const char* name;
        bool hasEdits;
        PendingEditsChoice choice;
        bool applyOk;
        bool settled;
        int asked;
        bool stillPending;
    };
    // In "apply fails" the editor has no server, so the apply cannot connect: the guard asked
    // once, answers false, and the edit stays for another try. Cancel ends the same way without
    // attempting an apply.
    const Case cases[] = {
        {"no edits", false, PendingEditsChoice::cancel, true, true, 0, false},
        {"apply", true, PendingEditsChoice::apply, true, true, 1, false},
        {"apply fails", true, PendingEditsChoice::apply, false, false, 1, true},
        {"discard", true, PendingEditsChoice::discard, true, true, 1, false},
        {"cancel", true, PendingEditsChoice::cancel, true, false, 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EditorTabModel tab;
        // The expected outcome of the apply is set up here: with the server's configuration it
        // goes through, without one it cannot connect.
        auto editor = dirtyEditor(c.applyOk ? std::optional(config()) : std::nullopt, c.hasEdits);
        giveEditors(tab, idleRunModel(history, actualPlan, statistics), {editor});
        int asked = 0;
        auto ask = [&](EditorTabModel&) -> QCoro::Task<PendingEditsChoice> {
            ++asked;
            co_return c.choice;
        };
        EXPECT_EQ(QCoro::waitFor(PendingEditsGuard::settle(tab, ask)), c.settled);
        EXPECT_EQ(asked, c.asked);
        EXPECT_EQ(editor->hasChanges(), c.stillPending);
        // The tab has no flag of its own to go stale here: its answer has to agree with the
        // editor's after each outcome.
        EXPECT_EQ(tab.hasPendingEdits(), c.stillPending);
    }
    EditorTabModel bare; // no grids at all
    // An empty callback is accepted because a tab without grids is settled before there is a
    // reason to ask.
    EXPECT_TRUE(QCoro::waitFor(PendingEditsGuard::settle(bare, {})));
    EXPECT_EQ(bare.pendingEditsSummary(), QStringLiteral("No changes"));
}

// The failing editor is placed first, so the second one, which could be applied, shows whether the
// guard goes on after a failure.
TEST_F(PendingEditsGuardTest, ApplyStopsAtTheFirstFailingEditorAndSummariesAddUp) {
    EditorTabModel tab;
    auto failing = dirtyEditor(std::nullopt);
    auto second = dirtyEditor(config());
    // These deletions join the edit in row 0 that the helper made. The summary adds both editors
    // up: 1 + 1 updated and 0 + 2 deleted.
    second->deleteRows({GridRowID::existing(1), GridRowID::existing(2)});
    giveEditors(tab, idleRunModel(history, actualPlan, statistics), {failing, second});
    EXPECT_EQ(tab.gridEditors().size(), 2u);
    EXPECT_EQ(tab.pendingEditsSummary(), QStringLiteral("2 updated \u00B7 2 deleted"));
    auto apply = [](EditorTabModel&) -> QCoro::Task<PendingEditsChoice> {
        co_return PendingEditsChoice::apply;
    };
    EXPECT_FALSE(QCoro::waitFor(PendingEditsGuard::settle(tab, apply)));
    EXPECT_TRUE(failing->error());
    EXPECT_TRUE(second->hasChanges()) << "the second is left untouched";
    // No session on the server confirms that the second editor's apply was not even started.
    EXPECT_TRUE(server->sessions().empty());
    auto discard = [](EditorTabModel&) -> QCoro::Task<PendingEditsChoice> {
        co_return PendingEditsChoice::discard;
    };
    EXPECT_TRUE(QCoro::waitFor(PendingEditsGuard::settle(tab, discard)));
    EXPECT_FALSE(tab.hasPendingEdits());

    // One editor: none or clean answers at once; otherwise as the choice says.
    int asked = 0;
    auto cancel = [&]() -> QCoro::Task<PendingEditsChoice> {
        ++asked;
        co_return PendingEditsChoice::cancel;
    };
    EXPECT_TRUE(QCoro::waitFor(PendingEditsGuard::settle(nullptr, cancel)));
    // This editor had its edits discarded just above, so it stands for the clean case, while the
    // null pointer before it stands for no editor. Neither leads to a question.
    EXPECT_TRUE(QCoro::waitFor(PendingEditsGuard::settle(second.get(), cancel)));
    EXPECT_EQ(asked, 0);
    auto dirty = dirtyEditor(config());
    EXPECT_FALSE(QCoro::waitFor(PendingEditsGuard::settle(dirty.get(), cancel)));
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(dirty->hasChanges());
    auto applyOne = []() -> QCoro::Task<PendingEditsChoice> { co_return PendingEditsChoice::apply; };
    // The cancelled edit was kept, so the same editor can now be applied, this time against the
    // server.
    EXPECT_TRUE(QCoro::waitFor(PendingEditsGuard::settle(dirty.get(), applyOne)));
    EXPECT_FALSE(dirty->hasChanges());
}

// The question follows from two things: whether the tab needs confirming, and whether it has a
// file. An edited tab with a file offers to save its changes, one without a file asks about
// closing without saving, and a tab with nothing to lose gives no question.
TEST(EditorTabModelTest, CloseConfirmationAndItsQuestion) {
    struct Case {
        const char* name;
        EditorTabKind kind;
        QString text, baseline;
        std::optional<QString> file;
        std::optional<CloseQuestion> question;
    };
    // Blank text is treated differently in the two groups: "  \n" over "SELECT 1" without a file
    // gives no question, while an empty text over a saved "x" asks to save.
    const Case cases[] = {
        {"untouched query", EditorTabKind::query, "SELECT 1", "SELECT 1", std::nullopt, std::nullopt},
        {"edited query", EditorTabKind::query, "SELECT 2", "SELECT 1", std::nullopt,
         CloseQuestion::closeWithoutSaving},
        {"blanked query", EditorTabKind::query, "  \n", "SELECT 1", std::nullopt, std::nullopt},
        {"edited saved query", EditorTabKind::query, "SELECT 2", "SELECT 1", "/tmp/a.sql",
         CloseQuestion::saveChanges},
        {"edited file", EditorTabKind::query, "", "x", "/tmp/a.txt", CloseQuestion::saveChanges},
        {"saved file", EditorTabKind::query, "x", "x", "/tmp/a.txt", std::nullopt},
        {"plan", EditorTabKind::plan, "x", "", std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EditorTabModel tab(c.kind);
        tab.setText(c.text);
        tab.setQueryBaseline(c.baseline);
        tab.setFileURL(c.file);
        if (c.file) tab.setSavedText(c.baseline); // a file tab's baseline is what the file holds
        EXPECT_EQ(TabClosing::question(tab), c.question);
    }
}

// Records every prompt; answers as the case says.
struct Prompts {
    // The default answers let a close go through, so a test sets just the answer it wants to vary.
    bool settleAnswer = true;
    PendingEditsChoice editsAnswer = PendingEditsChoice::discard;
    CloseAnswer closeAnswer = CloseAnswer::discard;
    bool saveAnswer = true;
    // Holds the prompts in the order they were made, which is how tests check both the sequence
    // and that a prompt was left out.
    std::vector<QString> log;
    // Counted apart from the log, since it is a notice of a finished close and not a question.
    int didClose = 0;

    // The callbacks are matched by position: settle, close question, save, closed notice, pending
    // edits. They capture this object, so it must stay alive and in place while the returned
    // prompts are in use.
    TabClosePrompts make() {
        return TabClosePrompts{
            [this](EditorTabModel&) -> QCoro::Task<bool> {
                log.push_back(QStringLiteral("settle"));
                co_return settleAnswer;
            },
            [this](EditorTabModel&, CloseQuestion q) -> QCoro::Task<CloseAnswer> {
                log.push_back(q == CloseQuestion::saveChanges ? QStringLiteral("ask save")
                                                              : QStringLiteral("ask lose"));
                co_return closeAnswer;
            },
            [this](EditorTabModel&) -> QCoro::Task<bool> {
                log.push_back(QStringLiteral("save"));
                co_return saveAnswer;
            },
            [this](EditorTabModel&) { ++didClose; },
            [this](EditorTabModel&) -> QCoro::Task<PendingEditsChoice> {
                log.push_back(QStringLiteral("edits"));
                co_return editsAnswer;
            },
        };
    }
};

// Grid edits are settled before the text is asked about, and a refusal at one step ends the close
// without the later ones. A refused close leaves tab, selection and closed list as they were, and
// the closed notice is not sent.
TEST_F(PendingEditsGuardTest, CloseTabSettlesEditsThenText) {
    struct Case {
        const char* name;
        bool edits;
        PendingEditsChoice editsAnswer;
        bool editedText;
        CloseAnswer closeAnswer;
        bool saveOk;
        bool closed;
        std::vector<QString> log;
    };
    const QString E = QStringLiteral("edits"), A = QStringLiteral("ask lose"), S = QStringLiteral("save");
    // "edits cancelled" also has edited text, yet its log holds one entry: the cancel comes before
    // the text question. "text saved" goes through all three steps in order. "save fails" gets as
    // far as saving, and the false answer keeps the tab open.
    const std::vector<Case> cases = {
        {"nothing to lose", false, {}, false, {}, true, true, {}},
        {"edits discarded", true, PendingEditsChoice::discard, false, {}, true, true, {E}},
        {"edits cancelled", true, PendingEditsChoice::cancel, true, {}, true, false, {E}},
        {"text discarded", false, {}, true, CloseAnswer::discard, true, true, {A}},
        {"text cancelled", false, {}, true, CloseAnswer::cancel, true, false, {A}},
        {"text saved", true, PendingEditsChoice::apply, true, CloseAnswer::save, true, true, {E, A, S}},
        {"save fails", false, {}, true, CloseAnswer::save, false, false, {A, S}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EditorWindowModel window(EditorWindowServices{.env = {.time = TimeSource::live()}});
        // A second tab is needed to see the selection move: adopting selects the newer tab, and
        // closing that one must select this one.
        auto* other = window.adopt(std::make_unique<EditorTabModel>());
        auto* tab = window.adopt(std::make_unique<EditorTabModel>());
        // Taken before the close, after which the tab pointer may no longer be used.
        const QUuid id = tab->id();
        tab->setText(c.editedText ? QStringLiteral("SELECT 1") : QString());
        std::shared_ptr<GridEditModel> editor = dirtyEditor(config(), c.edits);
        giveEditors(*tab, idleRunModel(history, actualPlan, statistics), {editor});
        Prompts prompts;
        prompts.editsAnswer = c.editsAnswer;
        prompts.closeAnswer = c.closeAnswer;
        prompts.saveAnswer = c.saveOk;
        // Watching starts after both tabs were adopted, so a close accounts for exactly one signal
        // and a refused close for none.
        QSignalSpy tabsChanged(&window, &EditorWindowModel::tabsChanged);

        EXPECT_EQ(QCoro::waitFor(window.closeTab(*tab, prompts.make())), c.closed);
        EXPECT_EQ(prompts.log, c.log);
        EXPECT_EQ(prompts.didClose, c.closed ? 1 : 0);
        EXPECT_EQ(window.tab(id) == nullptr, c.closed);
        EXPECT_EQ(tabsChanged.count(), c.closed ? 1 : 0);
        EXPECT_EQ(window.selectedTabID(), c.closed ? other->id() : id);
        EXPECT_EQ(window.closedTabs().size(), c.closed ? 1u : 0u);
        // The closed tab still holds a run model and this row's editor, so it is deleted before
        // the next row starts.
        dropClosedTabs();
    }
}

// Tab a has nothing to lose and closes without a prompt. Tab b is edited and its question is
// answered with cancel, so the call ends with false there. Tab c would have closed without asking,
// and staying open shows that it was not reached.
TEST(EditorWindowModelTest, CloseTabsStopsAtTheFirstTabThatStays) {
    EditorWindowModel window(EditorWindowServices{.env = {.time = TimeSource::live()}});
    auto* a = window.adopt(std::make_unique<EditorTabModel>());
    auto* b = window.adopt(std::make_unique<EditorTabModel>());
    auto* c = window.adopt(std::make_unique<EditorTabModel>());
    // The ids are copied first because a's pointer must not be used once it has been closed.
    const QUuid ida = a->id(), idb = b->id(), idc = c->id();
    b->setText(QStringLiteral("SELECT 1"));
    Prompts prompts;
    prompts.closeAnswer = CloseAnswer::cancel;
    EXPECT_FALSE(QCoro::waitFor(window.closeTabs({a, b, c}, prompts.make())));
    EXPECT_EQ(window.tab(ida), nullptr);
    EXPECT_NE(window.tab(idb), nullptr);
    EXPECT_NE(window.tab(idc), nullptr);
    EXPECT_EQ(prompts.didClose, 1);
    dropClosedTabs();
}

// The list is limited by dropping its oldest entries: of the titles 0 to 24 the first five go, so
// 5 is at the front and 24 at the back.
TEST(EditorWindowModelTest, KeepsTheNewestTwentyClosedQueryTabs) {
    EditorWindowModel window(EditorWindowServices{.env = {.time = TimeSource::live()}});
    QSignalSpy selection(&window, &EditorWindowModel::selectedTabIDChanged);
    for (int i = 0; i < 25; ++i) {
        auto tab = std::make_unique<EditorTabModel>();
        tab->setTitle(QString::number(i));
        window.close(window.adopt(std::move(tab))->id());
    }
    // A plan tab is closed last. If it were kept, it would take the place of "24" at the end of
    // the list.
    window.close(window.adopt(std::make_unique<EditorTabModel>(EditorTabKind::plan))->id());
    ASSERT_EQ(window.closedTabs().size(), EditorWindowModel::closedTabsKept);
    EXPECT_EQ(window.closedTabs().front().title, QStringLiteral("5")); // oldest first
    EXPECT_EQ(window.closedTabs().back().title, QStringLiteral("24"));
    EXPECT_TRUE(window.tabs().empty());
    EXPECT_EQ(window.selectedTabID(), std::nullopt);
    // There are 26 tabs, 25 queries and one plan. Each changes the selection twice, once when
    // adopted and once when its close leaves no tab: 26 x 2 = 52.
    EXPECT_EQ(selection.count(), 52);
    EXPECT_TRUE(window.sessionRestored());
    window.close(QUuid::createUuid()); // unknown: nothing happens
    dropClosedTabs();
}

class EditorWindowTransactions : public RunServerTest {
protected:
    // Gives the window a tab with a real open transaction on the test server. Manual mode is set
    // before the run model arrives, so that the INSERT leaves its transaction open. The
    // expectations here report a failed setup in the calling test.
    EditorTabModel* tabWithTransaction(EditorWindowModel& window) {
        auto* tab = window.adopt(std::make_unique<EditorTabModel>());
        tab->setTransactionMode(TransactionMode::manual);
        EXPECT_TRUE(QCoro::waitFor(tab->replaceRunModel(makeModel(std::nullopt), {})));
        runScript(*tab->runModel(), QStringLiteral("INSERT INTO t VALUES (1)"));
        EXPECT_TRUE(tab->hasOpenTransaction());
        return tab;
    }
};

// First the settle prompt refuses, then it commits. The refusal must leave the tab open and ready
// for another close, and the second close must send the commit before the tab goes.
TEST_F(EditorWindowTransactions, ClosingSettlesTheOpenTransactionFirst) {
    EditorWindowModel window(EditorWindowServices{.env = {.time = TimeSource::live()}});
    auto* plain = window.adopt(std::make_unique<EditorTabModel>());
    auto* open = tabWithTransaction(window);
    const QUuid openID = open->id();
    EXPECT_EQ(window.tabsWithOpenTransactions(), std::vector<EditorTabModel*>{open});

    Prompts prompts;
    prompts.settleAnswer = false;
    // The plain tab comes first in the list and closes without a prompt. The second tab's refusal
    // then makes the whole call answer false, although one tab is already gone.
    EXPECT_FALSE(QCoro::waitFor(window.closeTabs(window.tabs(), prompts.make())));
    EXPECT_EQ(prompts.log, std::vector<QString>{QStringLiteral("settle")}); // the plain tab asked nothing
    EXPECT_EQ(window.tabs(), std::vector<EditorTabModel*>{open});
    // A refused close must take its closing mark back, so that the second attempt below is treated
    // as a new close.
    EXPECT_FALSE(TabClosing::isClosing(*open));

    // The window's settle prompt: decide, then resolve.
    TabClosePrompts committing = prompts.make();
    // Just the settle callback is replaced; the other prompts still come from the recording
    // object.
    committing.settle = [](EditorTabModel& tab) -> QCoro::Task<bool> {
        auto commit = [](EditorTabModel&) -> QCoro::Task<OpenTransactionChoice> {
            co_return OpenTransactionChoice::commit;
        };
        std::vector<EditorTabModel*> one(1, &tab);
        auto decisions = co_await TransactionGuard::decide(std::move(one), commit);
        // No decisions means that the choice was cancelled, which keeps the tab open.
        if (!decisions) co_return false;
        // The tab counts as settled when resolve gives back an empty result.
        co_return (co_await TransactionGuard::resolve(*decisions)).empty();
    };
    EXPECT_TRUE(QCoro::waitFor(window.closeTab(*open, committing)));
    EXPECT_EQ(window.tab(openID), nullptr);
    EXPECT_TRUE(window.tabs().empty());
    const auto batches = sent();
    EXPECT_TRUE(std::any_of(batches.begin(), batches.end(),
                            [](const QString& b) { return b.contains(QStringLiteral("COMMIT")); }));
    // The commit alone is not enough to check: a rollback sent while the tab is being torn down
    // would show up here.
    EXPECT_FALSE(std::any_of(batches.begin(), batches.end(),
                             [](const QString& b) { return b.contains(QStringLiteral("ROLLBACK")); }));
    (void)plain;
    dropClosedTabs();
}

// The fixture directory is a string literal set at build time and is joined with the rest of the
// path by the compiler; the file name is appended at run time.
QString windowFixture(const char* name) {
    return QStringLiteral(ORVEK_FIXTURES_DIR "/plans/") + QString::fromUtf8(name);
}

// A plan file is recognized by the file it leads to and not by the spelling of its path, so
// opening it again selects the tab that is already there.
TEST(EditorWindowPlans, OpeningAPlanFileSelectsOneTabPerFile) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("actual.sqlplan"));
    // The fixture is copied into a temporary directory, so that a link and a subdirectory can be
    // made next to it without touching the fixtures.
    ASSERT_TRUE(QFile::copy(windowFixture("actual_parallel.sqlplan"), path));
    // The directory has to exist for the path "sub/../actual.sqlplan" to lead to the file.
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("sub")));
    const QString link = dir.filePath(QStringLiteral("link.sqlplan"));
    ASSERT_TRUE(QFile::link(path, link));

    EditorWindowModel window(EditorWindowServices{.env = {.time = TimeSource::live()}});
    auto* query = window.adopt(std::make_unique<EditorTabModel>());
    QSignalSpy selection(&window, &EditorWindowModel::selectedTabIDChanged);
    auto opened = window.openPlan(path);
    ASSERT_TRUE(opened.has_value()) << opened.error().message.toStdString();
    EditorTabModel* plan = *opened;
    EXPECT_EQ(plan->kind(), EditorTabKind::plan);
    EXPECT_EQ(plan->title(), QStringLiteral("actual.sqlplan"));
    ASSERT_TRUE(plan->planDocument().has_value());
    EXPECT_TRUE(plan->planDocument()->isActual);
    EXPECT_EQ(window.selectedTabID(), plan->id());
    // Adding the tab and selecting it amount to a single change, and the query tab was adopted
    // before the spy was made.
    EXPECT_EQ(selection.count(), 1);

    // The selection is moved away first, here and at the end of each pass, so that finding the
    // plan selected again is the work of openPlan.
    window.setSelectedTabID(query->id());
    for (const QString& again : {path, link, dir.filePath(QStringLiteral("sub/../actual.sqlplan"))}) {
        SCOPED_TRACE(again.toStdString());
        auto same = window.openPlan(again);
        ASSERT_TRUE(same.has_value());
        EXPECT_EQ(*same, plan);
        EXPECT_EQ(window.selectedTabID(), plan->id());
        window.setSelectedTabID(query->id());
    }
    EXPECT_EQ(window.tabs().size(), 2u);

    // A cut-off file, a wrong root element and a missing file each give an error. The checks after
    // the loop make sure that no half-made tab is left behind and that the selection stays on the
    // query tab.
    for (const char* bad : {"truncated.sqlplan", "wrong_root.xml", "missing.sqlplan"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(window.openPlan(windowFixture(bad)).has_value());
    }
    EXPECT_EQ(window.tabs().size(), 2u);
    EXPECT_EQ(window.selectedTabID(), query->id());
}

} // namespace
} // namespace orvek::testing

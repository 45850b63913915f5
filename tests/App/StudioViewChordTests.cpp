// The chords views hold of their own, pressed in the composed window the way the keyboard sends
// them, under every keymap preset: with the focus where a user has it, the view's action runs and
// the window's command on the same chord does not (Ctrl+Return is also Run Statement, Ctrl+R also
// Show/Hide Results in the SSMS keymap, Ctrl+F also the editor's Find). Qt fires neither of two
// shortcuts of one window that share a key, and says so: any such message fails the test. With a
// tool tab shown in the other group, Run Statement still runs in the query editor.

#include "../ToolsUI/Support/ToolViewTestSupport.h"
#include "../support/FakeChatServer.h"
#include "App/Studio.h"
#include "AppLogic/AI/AIAssistantSettings.h"
#include "AppLogic/AI/AIChatModel.h"
#include "AppLogic/AI/AIPanelModel.h"
#include "AppLogic/AI/AISettings.h"
#include "AppLogic/DataTools/DataGeneratorModel.h"
#include "AppLogic/Explorer/ObjectExplorerModel.h"
#include "AppLogic/Layout/PaneLayout.h"
#include "AppLogic/Query/QueryRunModel.h"
#include "AppLogic/Settings/AppDefaults.h"
#include "AppLogic/Settings/KeymapStore.h"
#include "AppLogic/Tools/IndexMaintenanceModel.h"
#include "AppLogic/Workspace/EditorTabModel.h"
#include "AppLogic/Workspace/EditorWindowModel.h"
#include "Keymaps/KeymapPreset.h"
#include "OrvekUI/Editor/FindBar.h"
#include "OrvekUI/Editor/SQLEditorController.h"
#include "StudioTestHarness.h"
#include "StudioUI/DataTools/BrowseFilterRows.h"
#include "StudioUI/DataTools/DataBrowserView.h"
#include "StudioUI/Hubs/AIHub.h"
#include "StudioUI/Results/EditableGridTable.h"
#include "StudioUI/Results/EditableGridView.h"
#include "StudioUI/Results/FindInResultsBar.h"
#include "StudioUI/Results/ResultGridHost.h"
#include "StudioUI/Results/ResultGridView.h"
#include "StudioUI/Results/ResultTableView.h"
#include "StudioUI/Results/ResultsPane.h"
#include "StudioUI/Sidebar/ExplorerRowModel.h"
#include "StudioUI/Sidebar/ExplorerTreeView.h"
#include "StudioUI/Sidebar/ObjectExplorerView.h"
#include "StudioUI/Tabs/EditorGroupsArea.h"
#include "StudioUI/Tabs/EditorTabView.h"
#include "ToolsUI/AI/AIChatView.h"
#include "ToolsUI/AI/AssistantPanel.h"
#include "ToolsUI/DataCompare/DataCompareView.h"
#include "ToolsUI/DataGenerator/DataGeneratorView.h"
#include "ToolsUI/IndexMaintenance/IndexMaintenanceView.h"
#include "support/TdsCatalog.h"
#include "support/TdsTestServer.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QTableWidget>
#include <QToolButton>

#include <gtest/gtest.h>
#include <qcoro/qcorotask.h>

namespace orvek::apptest {
namespace {

// What Qt prints when one key has two enabled shortcuts in a window (it then fires neither).
class AmbiguityWatch {
public:
    // Only one watch may live at a time: a second would store handle itself in s_previous, and
    // handle would then call itself without end. The list is cleared first because it is static
    // and could still hold messages from the test before.
    AmbiguityWatch() {
        s_seen.clear();
        s_previous = qInstallMessageHandler(&AmbiguityWatch::handle);
    }
    ~AmbiguityWatch() { qInstallMessageHandler(s_previous); }
    // Returns what was seen since the last call and empties the list, so each check answers only
    // for the key presses made after the previous check.
    static QStringList takeSeen() { return std::exchange(s_seen, {}); }

private:
    // Passes each message on to the handler that was installed before, so the test log still shows
    // them all, the ambiguity messages included.
    static void handle(QtMsgType type, const QMessageLogContext& context, const QString& text) {
        if (text.contains(u"Ambiguous shortcut"_s)) s_seen.append(text);
        if (s_previous) s_previous(type, context, text);
    }
    // Qt takes a plain function pointer as message handler, with no object to go with it, so the
    // state has to be static.
    static inline QStringList s_seen;
    static inline QtMessageHandler s_previous = nullptr;
};

const QString chordKey = u"sk-chord-key"_s;

// Builds a server rule that answers a matching statement with `rows`. With `regex` false the
// pattern is literal text, so SQL can be passed as it stands; with true, parentheses need
// escaping.
test::TdsRule everyTime(const QString& pattern, bool regex, test::TdsResultSet rows) {
    test::TdsRule rule;
    rule.pattern = pattern;
    rule.regex = regex;
    // The tests run the same statement once under each keymap preset, so the rule must not be used
    // up by the first answer.
    rule.remainingUses = -1;
    rule.actions = {std::move(rows)};
    return rule;
}

// Builds a result set in which every column is NVarChar, also where a value looks like a number,
// as the "3" under engine does. Nothing here checks widths, so each row must carry as many values
// as there are columns, in the same order.
test::TdsResultSet textRows(const QStringList& columns, const QList<QStringList>& rows) {
    test::TdsResultSet set;
    for (const QString& name : columns)
        set.columns.push_back(test::TdsColumn{name, test::TdsType::NVarChar, 128, 0, 0, true});
    for (const QStringList& row : rows) {
        std::vector<QVariant> values;
        for (const QString& v : row)
            values.push_back(v);
        set.rows.push_back(std::move(values));
    }
    return set;
}

// Searched for with contains() in sent(), so the parentheses stand plain here, while the regex
// rule in SetUp that answers the same statement escapes them.
const QString probeText = u"SERVERPROPERTY('ProductVersion')"_s;

class StudioViewChords : public ::testing::Test {
protected:
    void SetUp() override {
        server.addRule(everyTime(u"SERVERPROPERTY\\('ProductVersion'\\)"_s, true,
                                 textRows({u"version"_s, u"edition"_s, u"engine"_s, u"agent"_s, u"ssisdb"_s,
                                           u"distributor"_s, u"login"_s},
                                          {{u"16.0.1000.6"_s, u"Developer Edition (64-bit)"_s, u"3"_s, u"1"_s,
                                            u"0"_s, u"0"_s, u"orvek"_s}})));
        server.addRule(everyTime(u"SELECT 'chord' AS word"_s, false, textRows({u"word"_s}, {{u"chord"_s}})));
        // The server must be running before the connection below is built, because the connection
        // takes its port from server.port().
        ASSERT_TRUE(server.start()) << server.lastError().toStdString();
        local.emplace(QUuid::createUuid(), u"Local"_s, u"127.0.0.1"_s, server.port(), u"orvek"_s,
                      std::nullopt, false, false);
        // The connection and its password are stored under the same id, and before app.start(), so
        // the app finds both when it comes up.
        ASSERT_TRUE(app.connections->save({*local}).has_value());
        ASSERT_TRUE(app.passwords->setPassword(u"orvek-test-password"_s, local->id).has_value());
        // A tested assistant on the loopback chat server; the test process shares these settings.
        chat.handler = [](const test::FakeRequest&) { return test::FakeReply::chatAnswer(u"Noted."_s); };
        AISettings stored;
        stored.baseURL = chat.baseURL();
        stored.model = u"local-model"_s;
        // The fingerprint covers the URL, the model and the key together. All three must equal
        // what is stored here, the key being the password saved under aiKeyID() below; change one
        // alone and the stored mark no longer fits the settings.
        stored.verified = AIAssistantSettings::fingerprint(stored.baseURL, stored.model, chordKey);
        AppSettings::setAISettings(stored, AppDefaults::shared());
        ASSERT_TRUE(app.passwords->setPassword(chordKey, AppSettings::aiKeyID()).has_value());
        app.start();
        panes = &app.window()->panes();
        // The first test pins and shows the assistant's pane; TearDown puts both values back from
        // here.
        wasVisible = panes->ai().visible();
        wasPinned = panes->ai().pinned();
        keys = &app.window()->hub().keys();
    }
    void TearDown() override {
        // A failed ASSERT in SetUp ends it early, yet gtest still calls TearDown, so keys and
        // panes can be null. Both are reached through the window and have to be used before
        // app.stop().
        if (keys) keys->use(KeymapPreset::orvek);
        if (panes) {
            panes->ai().setPinned(wasPinned);
            panes->ai().setVisible(wasVisible);
        }
        app.stop();
        // These settings are shared by the whole test process, so the assistant set up here is
        // taken out again for the tests that follow.
        AppDefaults::shared().remove(AppSettings::aiSettingsKey());
    }

    // Counts the open tabs with this exact title. Script tabs pile up from one preset to the next,
    // so callers compare with a count taken just before the press: in the second round that is 1
    // before and 2 after.
    int count(const QString& title) const {
        int n = 0;
        for (EditorTabModel* tab : app.model().tabs())
            n += tab->title() == title;
        return n;
    }
    // Counts the requests, over all recorded sessions, whose text contains `text`. A request that
    // contains it twice counts once, and the comparison is case-sensitive.
    int sent(const QString& text) const {
        int n = 0;
        for (const test::TdsSessionRecord& s : server.sessions())
            for (const test::TdsRequest& r : s.requests)
                n += r.text.contains(text);
        return n;
    }
    // Shows `tab` in the second group, the query tab staying in the first.
    void toSecondGroup(EditorTabModel* tab) {
        // A tab that group 0 does not show is only selected in group 1. The events are processed
        // at the end so that the layout has caught up before a caller looks for the view.
        EditorWindowModel& m = app.model();
        for (int g : m.groupsShowing(*tab))
            if (g == 0) m.moveToOtherGroup(*tab, 0);
        m.select(tab->id(), 1);
        QCoreApplication::processEvents();
    }
    // Finds the visible view of a type, or null when none is shown. The views' ready functions
    // pass that null on, and the test then stops at its assertion on the target.
    template <typename View>
    View* shown() const {
        // A tab moved between groups gets a new view; the old one may linger hidden until deleted.
        for (View* view : app.window()->findChildren<View*>())
            if (view->isVisible()) return view;
        return nullptr;
    }
    // Null when the first group shows something other than an editor tab, which is why the tests
    // wait for it and also compare its tab() before they use it.
    EditorTabView* queryView() const {
        return qobject_cast<EditorTabView*>(app.window()->groupsArea()->groupView(0)->content());
    }
    // Gives `target` the keyboard focus, as a click in it would.
    static QWidget* focused(QWidget* target) {
        // Null goes in and comes out, so a lookup can be wrapped without a check of its own.
        // Otherwise the same widget is returned, which lets the call stand directly as the target
        // of app.press().
        if (!target) return nullptr;
        target->setFocus(Qt::MouseFocusReason);
        QCoreApplication::processEvents();
        return target;
    }

    test::TdsTestServer server;
    test::FakeChatServer chat;
    // Declared after the two servers and therefore destroyed before them, so they outlast the app
    // that talks to them.
    StudioHarness app;
    std::optional<SavedConnection> local;
    PaneLayout* panes = nullptr;
    KeymapStore* keys = nullptr;
    bool wasVisible = false;
    bool wasPinned = false;
    // Members are built before SetUp runs, so messages from the app's start are caught as well and
    // show up in the first check of a test. As the last member, it is destroyed first and puts the
    // old handler back before the app goes.
    AmbiguityWatch ambiguity;
};

TEST_F(StudioViewChords, EveryViewTakesItsOwnChordUnderEveryKeymap) {
    EditorWindowModel& editor = app.model();
    EditorTabModel* query = editor.newTab(local->id, u"master"_s, u"SELECT 'chord' AS word"_s);
    ASSERT_TRUE(
        test::waitUntil([&] { return queryView() && queryView()->tab() == query && query->runModel(); }));
    QueryRunModel* run = query->runModel();
    int runs = 0;
    // The signal comes at the start and at the end of a run. Adding isRunning() gives 1 at the
    // start and 0 at the end, so `runs` counts the runs started.
    QObject::connect(run, &QueryRunModel::isRunningChanged, run, [&] { runs += run->isRunning(); });
    // Waits for a new run to start and also to end. Without the first condition the wait could
    // succeed at once, before the press had started anything.
    const auto ranQuery = [&](int before) {
        return test::waitUntil([&] { return runs > before && !run->isRunning(); });
    };

    // The tool tabs, over models of their own answers, in the second group.
    testing::CompareRowsFixture rows;
    // Two rows on one side and one on the other leave row 2 as a difference, so there is something
    // to script.
    rows.fill(rows.prod, {1, 2});
    rows.fill(rows.test, {1});
    EditorTabModel* compare = editor.openTool(DataCompareModel::tabContent(rows.model()));
    toSecondGroup(compare);
    // Answers any table reference with the same one-column table, without a database. The three
    // coroutine lambdas here capture nothing; a captured value would live in the lambda object and
    // not in the coroutine, and could be gone when the coroutine resumes.
    const auto generatorDetail =
        [](DataTableRef) -> QCoro::Task<std::expected<TableDetail, CatalogReadError>> {
        TableDetail d;
        d.schema = u"dbo"_s;
        d.name = u"Lines"_s;
        ColumnDetail note;
        note.name = u"Note"_s;
        note.type = u"nvarchar(200)"_s;
        d.columns = {note};
        co_return d;
    };
    // An empty list of rows is a successful answer, not an error.
    const auto noRows = [](QString) -> QCoro::Task<RowsResult> { co_return std::vector<SQLRow>{}; };
    EditorTabModel* generator =
        editor.openTool(DataGeneratorModel::tabContent(std::make_shared<DataGeneratorModel>(
            DataTableRef{{local->id, u"Local"_s, u"Shop"_s}, u"dbo"_s, u"Lines"_s}, 7, generatorDetail,
            noRows, editor.env().timeSource())));
    toSecondGroup(generator);
    const auto fragments = [](QString) -> QCoro::Task<RowsResult> {
        // Names and values are paired by position, ten of each: frag goes with 42.0, pages with
        // 1234567 and page_locks with the last 1. A column added in one list needs its value at
        // the same place in the other.
        const QStringList columns{u"schema"_s, u"table"_s, u"index"_s, u"kind"_s,     u"part"_s,
                                  u"parts"_s,  u"frag"_s,  u"pages"_s, u"disabled"_s, u"page_locks"_s};
        std::vector<SQLRow> out;
        out.emplace_back(
            columns,
            std::vector<SQLValue>{SQLValue::fromString(u"dbo"_s), SQLValue::fromString(u"Orders"_s),
                                  SQLValue::fromString(u"PK_Orders"_s), SQLValue::fromString(u"CLUSTERED"_s),
                                  SQLValue::fromInt(1), SQLValue::fromInt(1), SQLValue::fromDouble(42.0),
                                  SQLValue::fromInt(1234567), SQLValue::fromInt(0), SQLValue::fromInt(1)});
        co_return out;
    };
    EditorTabModel* maintenance =
        editor.openTool(IndexMaintenanceModel::toolContent(std::make_shared<IndexMaintenanceModel>(
            DatabaseEndpoint{local->id, u"Local"_s, u"Shop"_s}, fragments)));
    toSecondGroup(maintenance);
    TableDetail orders;
    orders.schema = u"dbo"_s;
    orders.name = u"Orders"_s;
    ColumnDetail id;
    id.name = u"Id"_s;
    id.type = u"int"_s;
    orders.columns = {id};
    EditorTabModel* browser = editor.openBrowser(orders, {}, local->id, u"Shop"_s);
    ASSERT_NE(browser, nullptr);
    toSecondGroup(browser);

    // The assistant's side pane, set up and shown.
    AIHub* ai = app.studio->hub().assistant();
    ASSERT_NE(ai, nullptr);
    // The assistant must have read its stored settings before its pane is used; otherwise the
    // questions below could be typed into a panel that is not set up yet.
    ASSERT_TRUE(test::waitUntil([&] { return ai->settings().isReady(); }));
    panes->ai().setPinned(true);
    panes->ai().setVisible(true);
    AssistantPanel* assistant = app.window()->assistantPanel();
    ASSERT_NE(assistant, nullptr);

    // One case of the loop below. The loop selects `tab`, calls ready, presses the chord on the
    // widget it returns, then calls ran. Ready also takes the count that ran compares with, so it
    // has to be called anew before each press.
    struct View {
        QString name;
        EditorTabModel* tab; // a tab of the second group, or none: a pane of the window
        // Readies the view's action and gives the focus where a user has it; the widget with it.
        std::function<QWidget*()> ready;
        // What the user sees once the action ran.
        std::function<bool()> ran;
    };
    // Written by the ready functions and read by the ran functions, which hold them by reference,
    // so they must stay in scope as long as `views` is used.
    int compareBefore = 0, generatorBefore = 0, maintenanceBefore = 0;
    size_t asked = 0;
    // The order matters at the end: "Assistant chat: Send" continues the conversation that
    // "Assistant: Send" has just started, and cannot be readied without it.
    const std::vector<View> views = {
        {u"Data Compare: Script Sync"_s, compare,
         [&]() -> QWidget* {
             auto* v = shown<DataCompareView>();
             // The chord can only run an enabled action, so the model's data must have arrived
             // first. Null is returned if that does not happen.
             if (!v || !testing::settleUntil([&] { return v->scriptButton()->isEnabled(); })) return nullptr;
             // Taken after the wait and right before the press. The check afterwards does not
             // wait, so the script tab has to be open when the press returns.
             compareBefore = count(u"Sync Items"_s);
             return focused(v->grid());
         },
         [&] { return count(u"Sync Items"_s) == compareBefore + 1; }},
        {u"Test Data: Script"_s, generator,
         [&]() -> QWidget* {
             auto* v = shown<DataGeneratorView>();
             if (!v || !testing::settleUntil([&] { return v->scriptButton()->isEnabled(); })) return nullptr;
             generatorBefore = count(u"Test Data: Lines"_s);
             return focused(v->planTable());
         },
         [&] { return count(u"Test Data: Lines"_s) == generatorBefore + 1; }},
        {u"Index Maintenance: Script Selected"_s, maintenance,
         [&]() -> QWidget* {
             auto* v = shown<IndexMaintenanceView>();
             if (!v || !testing::settleUntil([&] { return v->scriptButton()->isEnabled(); })) return nullptr;
             maintenanceBefore = count(u"Index Maintenance: Shop"_s);
             return focused(v->table());
         },
         [&] { return count(u"Index Maintenance: Shop"_s) == maintenanceBefore + 1; }},
        {u"Data browser: Apply"_s, browser,
         [&]() -> QWidget* {
             auto* v = shown<DataBrowserView>();
             if (!v) return nullptr;
             v->filterRows()->addButton()->click();
             QCoreApplication::processEvents();
             // The label must be visible before the press, because its disappearance is what
             // proves that the filter was applied. Were it hidden already, the case would pass
             // without the chord doing anything.
             if (!v->filterRows()->notApplied()->isVisible()) return nullptr;
             // Takes the first visible field, since the filter rows may also hold fields that are
             // hidden at the moment.
             for (QLineEdit* field : v->filterRows()->findChildren<QLineEdit*>())
                 if (field->isVisible()) return focused(field);
             return nullptr;
         },
         [&] {
             // The view is looked up again rather than kept from ready, and the label is waited
             // for because applying need not finish within the press.
             auto* v = shown<DataBrowserView>();
             return v && test::waitUntil([&] { return !v->filterRows()->notApplied()->isVisible(); });
         }},
        {u"Assistant: Send"_s, nullptr,
         [&]() -> QWidget* {
             // The round before leaves the panel in a conversation, so a new chat is started to
             // get the starter question field back.
             if (assistant->state() != u"starter"_s) assistant->newChatButton()->click();
             QCoreApplication::processEvents();
             if (assistant->state() != u"starter"_s) return nullptr;
             asked = chat.requests().size();
             QWidget* field = focused(assistant->questionField());
             QTest::keyClicks(field, u"Why?"_s);
             return field;
         },
         [&] { return test::waitUntil([&] { return chat.requests().size() == asked + 1; }); }},
        {u"Assistant chat: Send"_s, nullptr,
         [&]() -> QWidget* {
             // The shared pointer keeps the conversation alive during the wait. The answer to the
             // first question must be complete before the follow-up is typed and the requests are
             // counted, so that the next request is the follow-up's own.
             const std::shared_ptr<AIChatModel> conversation = ai->panel().chat();
             if (!conversation || !test::waitUntil([&] { return !conversation->isStreaming(); }))
                 return nullptr;
             AIChatView* view = assistant->chatView();
             if (!view || !view->isVisible()) return nullptr;
             asked = chat.requests().size();
             QWidget* field = focused(view->followUpField());
             QTest::keyClicks(field, u"And then?"_s);
             return field;
         },
         [&] { return test::waitUntil([&] { return chat.requests().size() == asked + 1; }); }},
    };

    for (const KeymapPreset preset : allKeymapPresets) {
        keys->use(preset);
        // Both the command's chord and its Qt form can be absent, so both are checked before they
        // are dereferenced.
        const auto chord = keys->chord(KeyCommand::runStatement);
        ASSERT_TRUE(chord && chord->qtKeyCombination());
        const QKeyCombination press = *chord->qtKeyCombination();
        // The views' chord is Ctrl+Return: the window's Run Statement holds it in every preset.
        ASSERT_EQ(press, QKeyCombination(Qt::ControlModifier, Qt::Key_Return))
            << rawValue(preset).toStdString();
        for (const View& v : views) {
            SCOPED_TRACE((rawValue(preset) + u" / "_s + v.name).toStdString());
            if (v.tab) {
                // The tool tabs share the second group, which shows one at a time. Selecting the
                // tab makes its view the visible one that shown() then finds.
                editor.select(v.tab->id(), 1);
                QCoreApplication::processEvents();
            }
            QWidget* target = v.ready();
            ASSERT_NE(target, nullptr) << "the view's action is ready and the focus in it";
            // Read after ready, so that only a run started by the press itself can change the
            // count.
            const int before = runs;
            app.press(target, press);
            EXPECT_TRUE(v.ran());
            EXPECT_EQ(runs, before) << "Run Statement stays out of the view";
            EXPECT_EQ(AmbiguityWatch::takeSeen(), QStringList());

            // The editor beside the view keeps Run Statement.
            if (!v.tab) continue;
            // The focus moves to the first group while the tool tab stays shown in the second, so
            // both holders of the chord are visible. `before` still serves here, because the press
            // in the view must have left `runs` unchanged.
            QWidget* text = focused(queryView()->controller().view());
            app.press(text, press);
            EXPECT_TRUE(ranQuery(before));
            EXPECT_EQ(AmbiguityWatch::takeSeen(), QStringList());
        }
    }
}

// Ctrl+F in a query tab's result cell opens find in results (not the editor's find bar), and the
// magnifier shows and hides it; Ctrl+R on an explorer node refreshes it, also in the SSMS keymap,
// whose Show/Hide Results is Ctrl+R.
TEST_F(StudioViewChords, FindInAQueryTabsResultsAndRefreshInTheExplorer) {
    EditorWindowModel& editor = app.model();
    EditorTabModel* query = editor.newTab(local->id, u"master"_s, u"SELECT 'chord' AS word"_s);
    ASSERT_TRUE(
        test::waitUntil([&] { return queryView() && queryView()->tab() == query && query->runModel(); }));
    QueryRunModel* run = query->runModel();
    // Finds the explorer's server by the connection's id and returns a copy of its node, or
    // nothing when it is not listed.
    const auto explorerServer = [&]() -> std::optional<ExplorerNode> {
        for (const auto& s : app.studio->explorer().servers())
            if (s.id() == local->id) return s.node();
        return std::nullopt;
    };
    // Runs the event loop until connecting has finished. This also sends the first probe, which
    // therefore lies before the count taken in each round.
    QCoro::waitFor(app.studio->explorer().connect(*local));
    ASSERT_TRUE(test::waitUntil([&] { return app.studio->explorer().hasSession(local->id); }));
    const auto serverNode = explorerServer();
    ASSERT_TRUE(serverNode);

    for (const KeymapPreset preset : allKeymapPresets) {
        SCOPED_TRACE(rawValue(preset).toStdString());
        keys->use(preset);
        // Run the statement, then Ctrl+F in a result cell.
        const auto runChord = keys->chord(KeyCommand::runStatement);
        ASSERT_TRUE(runChord && runChord->qtKeyCombination());
        app.press(focused(queryView()->controller().view()), *runChord->qtKeyCombination());
        ASSERT_TRUE(test::waitUntil([&] { return !run->isRunning() && !run->results().empty(); }));
        auto* pane = qobject_cast<ResultsPane*>(queryView()->results());
        ASSERT_NE(pane, nullptr);
        // A constant has no table behind it, so this result goes to the read-only grid. The
        // editable grid has a test of its own below.
        ASSERT_TRUE(
            test::waitUntil([&] { return pane->gridHost() && pane->gridHost()->showsReadOnlyGrid(); }));
        // The round before leaves the bar open. It is closed here so that an open bar after the
        // press can only come from Ctrl+F.
        pane->setShowFind(false);
        ResultTableView* cells = pane->gridHost()->grid()->table();
        app.press(focused(cells), QKeyCombination(Qt::ControlModifier, Qt::Key_F));
        EXPECT_TRUE(pane->showFind());
        EXPECT_TRUE(pane->findBar()->isVisible());
        FindBar* editorFind = &queryView()->controller().findBar();
        EXPECT_TRUE(!editorFind || !editorFind->isVisible()) << "the editor's find bar stays shut";
        // What is typed next is the term, over the one kept from the last round.
        ASSERT_EQ(QApplication::focusWidget(), pane->findBar()->field());
        QTest::keyClicks(QApplication::focusWidget(), u"chord"_s);
        // From the second round on the field already holds "chord" when it opens. If its text were
        // not selected, typing would give "chordchord".
        EXPECT_EQ(pane->findBar()->field()->text(), u"chord"_s);
        // The rule in SetUp answers with one row whose only value is "chord", hence one hit in one
        // row.
        EXPECT_TRUE(test::waitUntil([&] { return pane->findBar()->countText() == u"1 in 1 row"_s; }))
            << pane->findBar()->countText().toStdString();
        pane->findButton()->click();
        EXPECT_FALSE(pane->findBar()->isVisible());
        // Two clicks, hide then show, so the bar is open again when the Ctrl+R part begins.
        pane->findButton()->click();
        EXPECT_TRUE(pane->findBar()->isVisible());
        EXPECT_EQ(AmbiguityWatch::takeSeen(), QStringList());

        // Ctrl+R on the server node: it is probed again, and the results stay shown.
        auto* explorer = app.window()->findChild<ObjectExplorerView*>();
        ASSERT_NE(explorer, nullptr);
        // The tree must already list the node, since selectOnly() goes by its id.
        ASSERT_TRUE(test::waitUntil([&] { return explorer->tree()->rows()->indexOf(serverNode->id) >= 0; }));
        explorer->tree()->selectOnly(serverNode->id);
        // The probe from connecting and those of earlier rounds are in this count, so any increase
        // after the press is a new probe.
        const int probes = sent(probeText);
        // Checked beforehand, as the pane still being visible after Ctrl+R would otherwise prove
        // nothing.
        ASSERT_TRUE(pane->isVisible());
        app.press(focused(explorer->tree()), QKeyCombination(Qt::ControlModifier, Qt::Key_R));
        EXPECT_TRUE(test::waitUntil([&] { return sent(probeText) > probes; }));
        EXPECT_TRUE(pane->isVisible()) << "Show/Hide Results stays out of the explorer";
        EXPECT_EQ(AmbiguityWatch::takeSeen(), QStringList());
    }
}

// A result that is one table with a key shows in the editable grid: Ctrl+F in its cells opens the
// results' find, never the editor's, and the find steps the grid's cursor through its hits.
TEST_F(StudioViewChords, FindInAQueryTabsEditableResults) {
    const QString sql = u"SELECT Id, Name, Email, Phone, Created FROM dbo.Customers"_s;
    // The editable grid needs to know the table and its key, so the catalog's answers must be in
    // place before the statement runs, and must describe dbo.Customers.
    server.addRule(test::TdsCatalog::sample().rule());
    test::TdsResultSet customers;
    customers.columns = {{u"Id"_s, test::TdsType::Int, 0, 0, 0, false},
                         {u"Name"_s, test::TdsType::NVarChar, 200},
                         {u"Email"_s, test::TdsType::VarChar, 200},
                         {u"Phone"_s, test::TdsType::VarChar, 20},
                         {u"Created"_s, test::TdsType::DateTime2}};
    // Gives the rows "Name 1" to "Name 3" with the last three columns null, so a search for "name"
    // hits exactly once per row, in column 1.
    for (qlonglong i = 1; i <= 3; ++i)
        customers.rows.push_back({i, u"Name %1"_s.arg(i), QVariant(), QVariant(), QVariant()});
    // The pattern is literal, so the tab has to run this very text; both use `sql`.
    server.addRule(everyTime(sql, false, customers));
    EditorTabModel* query = app.model().newTab(local->id, u"Shop"_s, sql);
    ASSERT_TRUE(
        test::waitUntil([&] { return queryView() && queryView()->tab() == query && query->runModel(); }));
    QueryRunModel* run = query->runModel();

    for (const KeymapPreset preset : allKeymapPresets) {
        SCOPED_TRACE(rawValue(preset).toStdString());
        keys->use(preset);
        const auto runChord = keys->chord(KeyCommand::runStatement);
        ASSERT_TRUE(runChord && runChord->qtKeyCombination());
        app.press(focused(queryView()->controller().view()), *runChord->qtKeyCombination());
        ASSERT_TRUE(test::waitUntil([&] { return !run->isRunning() && !run->results().empty(); }));
        auto* pane = qobject_cast<ResultsPane*>(queryView()->results());
        ASSERT_NE(pane, nullptr);
        ASSERT_TRUE(test::waitUntil(
            [&] { return pane->gridHost() && pane->gridHost()->editableGrid()->isVisible(); }));
        EditableGridView* grid = pane->gridHost()->editableGrid();
        pane->setShowFind(false);
        ASSERT_FALSE(pane->findBar()->isVisible());

        EditableGridTable* cells = grid->table();
        // Item views take mouse events on their viewport, and visualRect() is in its coordinates.
        // The click puts the cursor on the last row, index 2, so its later place on row 1 must
        // come from the find.
        QTest::mouseClick(cells->viewport(), Qt::LeftButton, {},
                          cells->visualRect(cells->model()->index(2, 0)).center());
        ASSERT_EQ(grid->currentRow(), 2);
        app.press(focused(cells), QKeyCombination(Qt::ControlModifier, Qt::Key_F));
        EXPECT_TRUE(pane->showFind());
        EXPECT_TRUE(pane->findBar()->isVisible());
        FindBar* editorFind = &queryView()->controller().findBar();
        EXPECT_TRUE(!editorFind || !editorFind->isVisible()) << "the editor's find bar stays shut";

        QLineEdit* field = pane->findBar()->field();
        // What is typed next is the term, over the one the pane kept from the last round.
        ASSERT_EQ(QApplication::focusWidget(), field);
        QTest::keyClicks(QApplication::focusWidget(), u"name"_s);
        EXPECT_EQ(field->text(), u"name"_s);
        EXPECT_TRUE(test::waitUntil([&] { return pane->findBar()->countText() == u"3 in 3 rows"_s; }))
            << pane->findBar()->countText().toStdString();
        // Typing only counts the hits and makes none of them current. The first Return goes to hit
        // 1 in row 0, the second to hit 2 in row 1, which gives "2 of 3 in 3 rows".
        QTest::keyClick(field, Qt::Key_Return);
        QTest::keyClick(field, Qt::Key_Return);
        EXPECT_TRUE(test::waitUntil([&] { return pane->findBar()->countText() == u"2 of 3 in 3 rows"_s; }))
            << pane->findBar()->countText().toStdString();
        // Indexes start at 0: row 1 and column 1 are the cell "Name 2".
        EXPECT_EQ(grid->currentRow(), 1);
        EXPECT_EQ(grid->focusedColumn(), 1);
        EXPECT_EQ(grid->hit(1, 1), EditableGridView::Hit::current);
        // Hits other than the current one keep their plain mark, so the first cell goes back to it
        // once the find has moved on.
        EXPECT_EQ(grid->hit(0, 1), EditableGridView::Hit::match);

        // The magnifier hides and shows it; Escape in the bar closes it.
        pane->findButton()->click();
        EXPECT_FALSE(pane->findBar()->isVisible());
        pane->findButton()->click();
        EXPECT_TRUE(pane->findBar()->isVisible());
        // A run again shows the read-only grid while it runs, then the editable one: the find
        // follows, and counts in the grid shown.
        app.press(focused(queryView()->controller().view()), *runChord->qtKeyCombination());
        // The host may be built afresh for the new result.
        const auto shownEditable = [&]() -> EditableGridView* {
            // Asks the pane for its host on each call, so nothing after the second run relies on
            // the `grid` pointer taken before it.
            ResultGridHost* host = pane->gridHost();
            return host && host->editableGrid()->isVisible() ? host->editableGrid() : nullptr;
        };
        ASSERT_TRUE(test::waitUntil([&] { return !run->isRunning() && shownEditable(); }));
        EXPECT_TRUE(pane->findBar()->isVisible());
        // The hits are searched anew in the new grid, so none is current and the text is back to
        // "3 in 3 rows" without a position.
        EXPECT_TRUE(
            test::waitUntil([&] { return shownEditable() && shownEditable()->matches().size() == 3; }));
        EXPECT_EQ(pane->findBar()->countText(), u"3 in 3 rows"_s);
        // The field was taken before the second run and is still used, so the find bar must belong
        // to the pane and outlast a change of grid host.
        QTest::keyClick(field, Qt::Key_Escape);
        EXPECT_FALSE(pane->findBar()->isVisible());
        EXPECT_FALSE(pane->showFind());
        // Closing the find must leave the editable grid shown; the check also guards the
        // dereference that follows.
        ASSERT_NE(shownEditable(), nullptr);
        EXPECT_TRUE(shownEditable()->matches().empty()) << "a closed find leaves no hits";
        EXPECT_TRUE(!editorFind || !editorFind->isVisible());
        EXPECT_EQ(AmbiguityWatch::takeSeen(), QStringList());
    }
}

} // namespace
} // namespace orvek::apptest

// The Run on Several Servers window over three loopback test servers through the real FreeTDS
// client: one for development, one tagged production (so the run asks first), and one whose stored
// password is wrong, so it refuses the login with error 18456. The script, ticks and scope are
// driven through the window's widgets; alerts are answered from Modal's queue.
#include "../../AppLogic/Explorer/ExplorerServer.h"
#include "../GrabPalette.h"
#include "../Support/RecordingAnalyses.h"
#include "../Support/RecordingDesktop.h"
#include "../Support/RecordingEditorDoors.h"
#include "../Support/RecordingNavigation.h"
#include "../Support/RecordingSidebars.h"
#include "../Support/RecordingWindows.h"
#include "AppLogic/Query/PersistedToggle.h"
#include "AppLogic/Settings/KeymapStore.h"
#include "AppLogic/Workspace/EditorWindowModel.h"
#include "AppLogic/Workspace/EditorWindowServices.h"
#include "OrvekUI/Editor/SQLEditorController.h"
#include "OrvekUI/Modal/Modal.h"
#include "Persistence/ConnectionStore.h"
#include "Persistence/UserDefaults.h"
#include "SQLClient/FreeTDSConnection.h"
#include "StudioUI/Hubs/EditorControllers.h"
#include "StudioUI/Hubs/EditorHub.h"
#include "StudioUI/Shell/StoredConnections.h"
#include "StudioUI/Tools/MultiQueryLaunch.h"
#include "StudioUI/Tools/MultiServerWindow.h"
#include "TextKit/TimeSource.h"
#include "ToolsUI/MultiServer/DatabasePickerView.h"
#include "support/EventLoopWait.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QStyleFactory>
#include <QTest>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace orvek::testing {
namespace {

// Starts three loopback servers for each test, saves a connection to each, and lets open() build
// the window over that saved list. Tests then tick rows, type a script and start the run, and wait
// until the window's model has its outcomes and no longer runs. The same probe text serves as a
// server rule's pattern and as the script typed, so the two can't drift apart. Modal keeps the
// alerts shown and the answers queued, so an answer must be queued before the run that asks for
// it. TearDown deletes the window while the objects it was given are still alive.
QString multiServerProbe() {
    return u"SELECT @@SERVERNAME AS name"_s;
}

// Fixture members are filled in SetUp, but the window and its StoredConnections only in open(), so
// a test can add server rules or make a launch request first.
class MultiServerWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        passwords = std::make_shared<MemoryPasswordStore>();
        env.connect = FreeTDSConnection::connectFunction();
        env.installID = u"TESTINSTALL"_s;
        env.passwords = passwords;
        env.connectionStore = std::make_shared<ConnectionStore>(dir.path(), TimeSource::live());
        // Order matters: tests address servers, saved connections and list rows by index, with 0
        // for Dev, 1 for Prod and 2 for Locked. Only Prod has the production tag that makes a run
        // ask.
        const std::pair<QString, ConnectionColorTag> kinds[] = {{u"Dev"_s, ConnectionColorTag::development},
                                                                {u"Prod"_s, ConnectionColorTag::production},
                                                                {u"Locked"_s, ConnectionColorTag::none}};
        std::vector<SavedConnection> saved;
        for (const auto& [name, tag] : kinds) {
            auto server = std::make_unique<TdsTestServer>();
            // A fatal failure here skips the test body but still runs TearDown, where window is
            // null and deleting it does nothing.
            ASSERT_TRUE(server->start()) << server->lastError().toStdString();
            TdsResultSet set;
            set.columns = {{u"name"_s, TdsType::NVarChar, 128}};
            // One row for each server, such as "Dev-host". The merged grid's row count therefore
            // equals the number of servers that let the run in.
            set.rows = {{name + u"-host"_s}};
            TdsRule rule;
            rule.pattern = multiServerProbe();
            rule.actions = {set};
            server->addRule(rule);
            SavedConnection c(QUuid::createUuid(), name, u"127.0.0.1"_s, server->port(),
                              server->options().user, std::nullopt, false, false, std::nullopt, tag);
            // The last one's stored password is wrong: its login is refused.
            passwords->passwords.insert(c.id, name == u"Locked" ? u"wrong"_s : server->options().password);
            saved.push_back(c);
            servers.push_back(std::move(server));
        }
        // A copy with the same ids, so tests can tick a server or open a tab by connections[i].id.
        connections = saved;
        // Saved before open() creates StoredConnections from this store.
        ASSERT_TRUE(env.connectionStore->save(saved).has_value());
        // Modal's record is shared by the whole test program. Clearing it lets a test count alerts
        // from zero and keeps an unused answer of an earlier test from answering this one's.
        Modal::clearShown();
        Modal::clearAnswers();
    }
    void TearDown() override {
        Modal::clearAnswers();
        delete window.data();
        // Gives queued events a turn while the servers, stores and launch object still exist, as
        // members are destroyed only after TearDown.
        QTest::qWait(5);
    }

    // Builds and shows the window, and keeps it in the fixture so the helpers below can reach it.
    // Call it once in a test, before tick() or tickAll(). Without a hub there is no current tab to
    // start from.
    MultiServerWindow& open(QPointer<EditorHub> hub = nullptr) {
        stored = std::make_unique<StoredConnections>(env.connectionStore);
        // The lambda reads the member each time it is called, because window isn't assigned until
        // the constructor has returned; a call during construction would get null.
        window = new MultiServerWindow(
            MultiServerWindow::liveModel(env, defaults, [this] { return window.data(); }),
            {.connections = *stored, .editor = editor, .hub = hub, .launch = &launch});
        window->show();
        QCoreApplication::processEvents();
        return *window;
    }
    // Finds the checkbox inside the row's item widget. It returns null when the row has no widget,
    // and callers use the result unchecked, so the row must exist.
    QCheckBox* tick(int row) const {
        QWidget* w = window->serverList()->itemWidget(window->serverList()->item(row));
        return w ? w->findChild<QCheckBox*>() : nullptr;
    }
    // Clicks toggle, so this ticks every row only if none was ticked before. Each checkbox is
    // looked up just before its click, after the events of the previous click have run.
    void tickAll() {
        for (int i = 0; i < window->serverList()->count(); ++i) {
            tick(i)->click();
            QCoreApplication::processEvents();
        }
    }
    // Sessions the test server has recorded so far, by SetUp's index. Comparing two readings shows
    // whether a run connected at all.
    int sessions(int server) const { return int(servers[std::size_t(server)]->sessions().size()); }

    // Must stay ahead of defaults, whose initializer uses this path: members are initialized in
    // declaration order. It is also destroyed after them, so the directory outlives the objects
    // that were given its path.
    QTemporaryDir dir;
    // The guard levels of the window's runs: the standard ones.
    UserDefaults defaults{dir.path() + u"/defaults.json"_s, TimeSource::live()};
    std::shared_ptr<MemoryPasswordStore> passwords;
    AppEnvironment env{.time = TimeSource::live()};
    std::vector<std::unique_ptr<TdsTestServer>> servers;
    std::vector<SavedConnection> connections;
    // Handed to the window by pointer. A test may call it before open() or while the window is
    // shown.
    MultiQueryLaunch launch;
    std::unique_ptr<StoredConnections> stored;
    RecordingEditorDoors editor;
    // A QPointer turns null when the window is deleted, so a test may delete the window itself and
    // TearDown's delete then does nothing.
    QPointer<MultiServerWindow> window;
};

TEST_F(MultiServerWindowTest, RunsOnEveryTickedServerAfterAskingForProductionAndCancelRunsNothing) {
    MultiServerWindow& w = open();
    ASSERT_EQ(w.serverList()->count(), 3);
    // The production server carries the badge as text.
    QWidget* prodRow = w.serverList()->itemWidget(w.serverList()->item(1));
    ASSERT_TRUE(prodRow->findChild<QLabel*>(u"prodBadge"_s));
    EXPECT_EQ(prodRow->findChild<QLabel*>(u"prodBadge"_s)->text(), u"PROD"_s);
    EXPECT_FALSE(w.serverList()->itemWidget(w.serverList()->item(0))->findChild<QLabel*>(u"prodBadge"_s));
    EXPECT_TRUE(w.outcomesHint()->isVisible());
    // Nothing is ticked and the script is empty at this point.
    EXPECT_FALSE(w.runButton()->isEnabled());

    tickAll();
    EXPECT_EQ(w.chosen().size(), 3);
    QTest::keyClicks(w.scriptEditor(), multiServerProbe());
    ASSERT_TRUE(w.runButton()->isEnabled());

    Modal::queueAnswer(ModalAnswer::firstButton); // Run
    // Ctrl+Enter in the script starts the run; the Run button's own click is used further down.
    QTest::keyClick(w.scriptEditor(), Qt::Key_Return, Qt::ControlModifier);
    // Both halves are needed. isRunning() is also false before the run begins, and the count of
    // three shows that the refused server has reported as well.
    ASSERT_TRUE(
        orvek::test::waitUntil([&] { return w.model().outcomes().size() == 3 && !w.model().isRunning(); }));
    // One question covers the whole run, not one for each server.
    ASSERT_EQ(Modal::shown().size(), 1u);
    const auto* alert = std::get_if<ModalAlert>(&Modal::shown().front());
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->text, u"Run on several servers?"_s);
    EXPECT_EQ(alert->buttons, (QStringList{u"Run"_s, u"Cancel"_s}));
    EXPECT_TRUE(alert->informativeText.contains(u"Prod"_s)) << alert->informativeText.toStdString();

    // One merged grid: the server and database columns, then the script's.
    ASSERT_GE(w.merged().columns.size(), 3u);
    EXPECT_EQ(w.merged().columns[0].name, u"Server"_s);
    EXPECT_EQ(w.merged().columns[1].name, u"Database"_s);
    // Dev and Prod give one row each; Locked gives none.
    EXPECT_EQ(w.merged().rows.size(), 2u);
    EXPECT_EQ(w.merged().id, 3);
    const QStringList lines = w.outcomeTexts();
    ASSERT_EQ(lines.size(), 3);
    int failed = 0;
    // Outcomes are matched by server name, so the check doesn't depend on which server finishes
    // first.
    for (const MultiServerOutcome& o : w.model().outcomes()) {
        if (o.server == u"Locked") {
            ASSERT_TRUE(o.error);
            EXPECT_TRUE(o.error->contains(u"Login failed"_s)) << o.error->toStdString();
            ++failed;
        } else {
            EXPECT_FALSE(o.error) << o.server.toStdString();
            EXPECT_EQ(o.rowCount, 1);
        }
    }
    EXPECT_EQ(failed, 1);
    EXPECT_TRUE(lines.join(u'\n').contains(u"1 row \u00B7"_s)) << lines.join(u'\n').toStdString();
    EXPECT_FALSE(w.outcomesHint()->isVisible());

    // An outcome line picked by a click copies as its server and what came of the run there.
    w.activateWindow();
    // The copy shortcut below goes through keyboard focus, which needs an active window.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w, 2000));
    QListWidget& list = *w.outcomesList();
    const QRect first = list.visualItemRect(list.item(0));
    // visualItemRect() is in viewport coordinates, so the click goes to the viewport: 3 pixels in
    // from the line's left edge, at half its height.
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, QPoint(first.left() + 3, first.center().y()));
    ASSERT_EQ(list.currentRow(), 0);
    list.setFocus();
    const MultiServerOutcome& picked = w.model().outcomes().front();
    // A known text on the clipboard first, so a shortcut that copies nothing can't pass on what
    // was there already.
    QApplication::clipboard()->setText(u"before"_s);
    QTest::keyClick(&list, Qt::Key_C, Qt::ControlModifier);
    // The expected text is the server, then a middle dot and the database if the outcome has one,
    // then a tab and the same detail the line shows. Dev on Shop would give "Dev · Shop", a tab
    // and "1 row · 37 ms".
    EXPECT_EQ(QApplication::clipboard()->text(),
              picked.server + (picked.database ? u" \u00B7 "_s + *picked.database : QString()) + u'\t' +
                  MultiServerWindow::outcomeDetail(picked));

    // Answered Cancel: nothing runs and the last results stay.
    const int before = sessions(0) + sessions(1);
    // auto makes a copy here, so the later comparison is with a snapshot and not with the model's
    // own list.
    const auto outcomes = w.model().outcomes();
    // The buttons are Run, then Cancel, so one past firstButton is Cancel.
    Modal::queueAnswer(ModalAnswer::firstButton + 1);
    w.runButton()->click();
    // Two, because the first run's alert is still in the record.
    ASSERT_TRUE(orvek::test::waitUntil([&] { return Modal::shown().size() == 2u; }));
    // Nothing signals that a run did not start, so this leaves a wrongly started one time to show
    // before the checks.
    QTest::qWait(20);
    EXPECT_FALSE(w.model().isRunning());
    EXPECT_EQ(w.model().outcomes(), outcomes);
    EXPECT_EQ(sessions(0) + sessions(1), before);
}

// A DROP on a production target asks as the editor's guard does there: the server's name must be
// typed before anything reaches any server, and a wrong name runs nothing anywhere.
TEST_F(MultiServerWindowTest, ADestructiveRunOnAProductionServerWaitsForItsNameTyped) {
    MultiServerWindow& w = open();
    tickAll();
    QTest::keyClicks(w.scriptEditor(), u"DELETE FROM dbo.Orders; DROP TABLE dbo.Orders;"_s);
    ASSERT_TRUE(w.runButton()->isEnabled());
    // Counts the requests holding the DROP over all sessions of all servers. The script holds the
    // DROP once, so a server that receives it as one request adds one. The total only grows during
    // the test.
    const auto drops = [&] {
        int n = 0;
        for (const auto& server : servers)
            for (const auto& session : server->sessions())
                for (const auto& request : session.requests)
                    n += request.text.contains(u"DROP TABLE dbo.Orders"_s) ? 1 : 0;
        return n;
    };

    struct Case {
        ModalAnswer answer;
        bool runs;
    };
    const int run = ModalAnswer::firstButton;
    // The typed name must match and the button must be Run: "Pro" fails on the name, "Prod" with
    // Cancel fails on the button. " [prod] " passes, so case, outer spaces and brackets don't
    // count. The passing case must come last, since the refused ones expect a total of zero drops.
    const Case cases[] = {
        {ModalAnswer{run, false, u"Pro"_s}, false},
        {ModalAnswer{run + 1, false, u"Prod"_s}, false},
        {ModalAnswer{run, false, u" [prod] "_s}, true},
    };
    for (const Case& c : cases) {
        // Cleared for each case, so the wait for one alert sees this case's alert and not the one
        // before.
        Modal::clearShown();
        Modal::queueAnswer(c.answer);
        w.runButton()->click();
        ASSERT_TRUE(orvek::test::waitUntil([&] { return Modal::shown().size() == 1u; }));
        const auto* alert = std::get_if<ModalAlert>(&Modal::shown().front());
        ASSERT_TRUE(alert);
        EXPECT_EQ(alert->style, ModalAlert::Style::critical);
        EXPECT_EQ(alert->textField, QString(u""_s));
        // The warning names the production server alone, yet counts all three ticked servers, as
        // the run would go to each.
        EXPECT_EQ(alert->informativeText,
                  u"It runs on production: Prod. It changes every row (an UPDATE or DELETE without WHERE). "
                  "It runs DROP TABLE dbo.Orders. Run it on 3 servers anyway?\n\nType Prod to run it."_s);
        if (c.runs) {
            ASSERT_TRUE(orvek::test::waitUntil(
                [&] { return w.model().outcomes().size() == 3 && !w.model().isRunning(); }));
            EXPECT_EQ(drops(), 2); // Dev and Prod; Locked never logs in
        } else {
            QTest::qWait(20);
            EXPECT_FALSE(w.model().isRunning());
            EXPECT_EQ(drops(), 0);
        }
    }
}

// Walks the Run button through each scope with and without the input that scope needs.
TEST_F(MultiServerWindowTest, RunStaysDisabledUntilTheScopeHasWhatItNeeds) {
    MultiServerWindow& w = open();
    struct Case {
        const char* what;
        QString script;
        // Index in the scope picker: 0 default databases, 1 a named database, 2 every user
        // database, 3 ticked databases, 4 a name pattern.
        int scope;
        QString database;
        QString pattern;
        bool tickFirst;
        bool enabled;
    };
    const Case cases[] = {
        {"no server ticked", u"SELECT 1"_s, 0, {}, {}, false, false},
        {"blank script", u"  \n\t"_s, 0, {}, {}, true, false},
        {"default databases", u"SELECT 1"_s, 0, {}, {}, true, true},
        {"blank database", u"SELECT 1"_s, 1, u"   "_s, {}, true, false},
        {"a database", u"SELECT 1"_s, 1, u" Shop "_s, {}, true, true},
        {"every user database", u"SELECT 1"_s, 2, {}, {}, true, true},
        {"no database ticked", u"SELECT 1"_s, 3, {}, {}, true, false},
        {"blank pattern", u"SELECT 1"_s, 4, {}, u"  "_s, true, false},
        {"a pattern", u"SELECT 1"_s, 4, {}, u"Shop%"_s, true, true},
    };
    // Each case sets all five inputs, so nothing carries over from the one before. No events are
    // processed before the checks, so the button and fields must follow their inputs at once.
    for (const Case& c : cases) {
        w.setChosen(connections[0].id, c.tickFirst);
        w.scriptEditor()->setPlainText(c.script);
        w.scopePicker()->setCurrentIndex(c.scope);
        w.databaseField()->setText(c.database);
        w.patternField()->setText(c.pattern);
        EXPECT_EQ(w.runButton()->isEnabled(), c.enabled) << c.what;
        // isVisible() is true only while the window itself is shown, which open() has done.
        EXPECT_EQ(w.databaseField()->isVisible(), c.scope == 1) << c.what;
        EXPECT_EQ(w.patternField()->isVisible(), c.scope == 4) << c.what;
        EXPECT_EQ(w.databasePicker()->isVisible(), c.scope == 3) << c.what;
    }
}

// outcomeDetail() is static, so the cases go to it directly and no window is opened.
TEST_F(MultiServerWindowTest, OutcomeLinesCountRowsInTheUsersLocale) {
    struct Case {
        qint64 rows;
        qint64 ms;
        QString text;
        // No value means the server reported no changed rows, which differs from a reported 0: the
        // first leaves the part out, the second reads "0 rows affected".
        std::optional<qint64> affected = std::nullopt;
    };
    const QLocale l;
    // With no rows returned, an affected count replaces "0 rows"; with rows returned, both are
    // shown, as in "2 rows · 7 rows affected · 12 ms". A count of 1 takes the singular. The 1204
    // case is built with the same locale, so it holds whatever the digit grouping.
    const Case cases[] = {
        {1, 37, u"1 row \u00B7 37 ms"_s},
        {0, 5, u"0 rows \u00B7 5 ms"_s},
        {1204, 1500, l.toString(1204) + u" rows \u00B7 "_s + l.toString(1500) + u" ms"_s},
        {0, 12, u"7 rows affected \u00B7 12 ms"_s, 7},
        {0, 12, u"1 row affected \u00B7 12 ms"_s, 1},
        {0, 12, u"0 rows affected \u00B7 12 ms"_s, 0},
        {2, 12, u"2 rows \u00B7 7 rows affected \u00B7 12 ms"_s, 7},
    };
    for (const Case& c : cases) {
        MultiServerOutcome o;
        o.server = u"Dev"_s;
        o.rowCount = c.rows;
        o.elapsedMs = c.ms;
        o.rowsAffected = c.affected;
        EXPECT_EQ(MultiServerWindow::outcomeDetail(o), c.text);
    }
    // An error takes the place of counts and time: the line is the error text alone.
    MultiServerOutcome failed;
    failed.error = u"Login failed for user 'sa'."_s;
    EXPECT_EQ(MultiServerWindow::outcomeDetail(failed), u"Login failed for user 'sa'."_s);
}

// A DELETE run from the window: its line says how many rows the server changed, as an editor tab's
// "(7 rows affected)" does, not "0 rows".
TEST_F(MultiServerWindowTest, AnOutcomeLineShowsTheRowsADeleteChanged) {
    TdsRule rule;
    rule.pattern = u"DELETE FROM stock WHERE qty = 0"_s;
    // The reply is a completion with a count of 7 and no result set, so the outcome has no rows of
    // its own to show.
    rule.actions = {TdsDone{7}};
    servers[0]->addRule(rule);
    MultiServerWindow& w = open();
    // Only Dev is ticked. It isn't production, so the run starts without an alert and no answer is
    // queued.
    tick(0)->click();
    QCoreApplication::processEvents();
    ASSERT_EQ(w.chosen().size(), 1);
    QTest::keyClicks(w.scriptEditor(), rule.pattern);
    ASSERT_TRUE(w.runButton()->isEnabled());
    QTest::keyClick(w.scriptEditor(), Qt::Key_Return, Qt::ControlModifier);
    ASSERT_TRUE(
        orvek::test::waitUntil([&] { return w.model().outcomes().size() == 1 && !w.model().isRunning(); }));
    EXPECT_TRUE(Modal::shown().empty());
    const QStringList lines = w.outcomeTexts();
    ASSERT_EQ(lines.size(), 1);
    // Only the start is compared, because the elapsed time after the dot varies.
    EXPECT_TRUE(lines[0].startsWith(u"Dev \u2014 7 rows affected \u00B7 "_s)) << lines[0].toStdString();
}

TEST_F(MultiServerWindowTest, OpensOnTheCurrentTabsSelectionServerAndDatabase) {
    // Hides the fixture's member of the same name. The editor model and hub take this shared one,
    // while open() still uses the member.
    auto defaults = std::make_shared<UserDefaults>(dir.path() + u"/defaults.json"_s, TimeSource::live());
    // The services hold the addresses of both toggles, so they are declared ahead of the model and
    // outlive it.
    PersistedToggle plan{u"editorIncludeActualPlan"_s, nullptr, false};
    PersistedToggle stats{u"editorStatisticsIOTime"_s, nullptr, false};
    EditorWindowServices s{.env = env};
    s.defaults = defaults;
    s.actualPlan = &plan;
    s.statistics = &stats;
    EditorWindowModel model(std::move(s));
    KeymapStore keys{nullptr};
    RecordingDesktop desktop;
    RecordingWindows windows;
    RecordingAnalyses analyses;
    RecordingNavigation objectNavigation;
    RecordingSidebars sidebars;
    EditorHub hub(model, desktop, windows, analyses, objectNavigation, sidebars, defaults, &keys);
    EditorTabModel* tab = model.newTab(connections[1].id, u"Shop"_s, u"SELECT 1;\nSELECT 2;\n"_s);
    std::shared_ptr<SQLEditorController> editor = hub.controllers().controller(*tab);
    // Start and end offsets. "SELECT 1;" fills 0 to 8 and the line break is 9, so 10 to 19 is
    // exactly "SELECT 2;" without its line break.
    editor->setSelection({10, 19});

    MultiServerWindow& w = open(&hub);
    EXPECT_EQ(w.scriptEditor()->toPlainText(), u"SELECT 2;"_s);
    EXPECT_EQ(w.chosen(), QSet<QUuid>{connections[1].id});
    EXPECT_EQ(w.databaseField()->text(), u"Shop"_s);
    // The tab's database fills the field, but the scope stays on default databases until the user
    // changes it.
    EXPECT_EQ(w.scope(), MultiServerWindow::defaultDatabase);

    // A second showing with a script keeps the script and the ticks.
    w.setChosen(connections[1].id, false);
    w.scriptEditor()->setPlainText(u"SELECT 3"_s);
    // Hiding and showing again would refill script and ticks from the tab if the window didn't
    // first look for a script already there.
    w.hide();
    w.show();
    QCoreApplication::processEvents();
    EXPECT_EQ(w.scriptEditor()->toPlainText(), u"SELECT 3"_s);
    EXPECT_TRUE(w.chosen().isEmpty());

    // "Run on Several Databases…" while shown: the ticked databases, the current server ticked.
    launch.requestDatabases();
    EXPECT_EQ(w.scope(), MultiServerWindow::tickedDatabases);
    EXPECT_TRUE(w.databasePicker()->isVisible());
    EXPECT_EQ(w.chosen(), QSet<QUuid>{connections[1].id});
    EXPECT_EQ(w.scriptEditor()->toPlainText(), u"SELECT 3"_s);
    // The hub and model are locals, destroyed when this body ends and so before TearDown. The
    // window was given the hub, so it goes first.
    delete window.data();
}

// The request has no window to go to yet; launch keeps it until open() hands launch to the new
// window.
TEST_F(MultiServerWindowTest, ARequestMadeBeforeTheWindowOpensItOnTickedDatabases) {
    launch.requestDatabases();
    MultiServerWindow& w = open();
    EXPECT_EQ(w.scope(), MultiServerWindow::tickedDatabases);
}

TEST_F(MultiServerWindowTest, GrabLightAndDark) {
    GrabPairs grabs;
    // A fixed style keeps the pictures from following the platform's own.
    QApplication::setStyle(QStyleFactory::create(u"Fusion"_s));
    const QPalette light = QApplication::style()->standardPalette();
    MultiServerWindow& w = open();
    tickAll();
    w.scriptEditor()->setPlainText(multiServerProbe());
    Modal::queueAnswer(ModalAnswer::firstButton);
    w.runButton()->click();
    // The grab waits for the results, so the pictures show the merged grid and the outcome lines.
    ASSERT_TRUE(
        orvek::test::waitUntil([&] { return w.model().outcomes().size() == 3 && !w.model().isRunning(); }));
    for (const auto& [name, palette] :
         {std::pair{u"light"_s, light}, std::pair{u"dark"_s, grabDarkPalette()}}) {
        // The palette is set for the whole application, and the events after it let the widgets
        // take it up before the grab.
        QApplication::setPalette(palette);
        QApplication::processEvents();
        grabs.keep(w.grab(), u"multi-server-"_s + name);
    }
    // Later tests in the same process would otherwise draw in the dark palette.
    QApplication::setPalette(light);
}

} // namespace
} // namespace orvek::testing

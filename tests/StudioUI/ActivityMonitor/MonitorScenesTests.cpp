// The activity monitor windows among the application's windows: one per request, brought forward
// when asked again, kept in the user defaults while open and reopened at launch, forgotten only when
// the user closes them; and the Window menu's "Activity Monitor" with its chord in a window's bar.
#include "../Support/RecordingCommands.h"
#include "../Support/RecordingWindowMakers.h"
#include "MonitorWindowTestSupport.h"

#include "AppLogic/Explorer/ExplorerServer.h"

#include "AppLogic/Settings/AliasSettings.h"
#include "AppLogic/Settings/FormatProfileStore.h"
#include "AppLogic/Settings/IndexNamingSettings.h"
#include "AppLogic/Trace/OpenDocuments.h"
#include "AppLogic/Trace/TraceRegistry.h"
#include "Keymaps/KeyChord.h"
#include "StudioUI/Studio/AppDelegate.h"
#include "StudioUI/Studio/QuitFlow.h"
#include "StudioUI/Studio/StudioScenes.h"
#include "StudioUI/Window/StudioCommands.h"
#include "TextKit/ManualTimeSource.h"

#include <QJsonDocument>
#include <QMainWindow>
#include <QMenuBar>
#include <QTemporaryDir>

using namespace orvek;
using namespace orvek::testing;

namespace {

// Puts a StudioScenes on top of the monitor window fixture, with a maker that builds real monitor
// hosts and counts them. Tests destroy and rebuild the scenes to stand for a quit and a new
// launch.
class MonitorScenesTest : public MonitorWindowTest {
protected:
    void SetUp() override {
        MonitorWindowTest::SetUp();
        hub->setWindow(nullptr);
        makeScenes();
    }
    void TearDown() override {
        // The scenes work on the hub and the defaults of the base fixture, so they go before the
        // base tears down.
        scenes.reset();
        MonitorWindowTest::TearDown();
    }
    // Also called in mid-test to play a second launch: the new scenes get the same defaults, so
    // they find whatever the earlier ones stored there.
    void makeScenes() {
        SettingsServices s;
        s.defaults = defaults.get();
        s.aliases = &aliases;
        s.indexNaming = &indexNaming;
        s.keymaps = &keys;
        s.formatProfiles = &profiles;
        s.supportDirectory = dir.path();
        s.time = orvek::testing::ManualTimeSource::make();
        scenes = std::make_unique<StudioScenes>(*hub, makers, s, navigation, openDocuments);
        // Assigned after the scenes are constructed, so on the first call this maker can only be
        // found if the scenes look in `makers` at the moment a window is wanted.
        makers.monitor = [this](const ActivityMonitorRequest& request) -> QWidget* {
            // Counts windows built, not windows shown, and is not reset by makeScenes, so the
            // totals run on across a simulated relaunch.
            ++made;
            return new ActivityMonitorHost(request, context());
        };
    }
    // Gives the ids in the order the scenes keep them, so comparing with a list checks the order
    // as well as the contents.
    QStringList keptIDs() const {
        QStringList ids;
        for (const ActivityMonitorRequest& r : scenes->keptMonitorRequests())
            ids << r.connectionID.toString(QUuid::WithoutBraces);
        return ids;
    }

    // These initializers run when the fixture is constructed, before SetUp, so the base class must
    // already hold a valid `defaults` by then.
    AliasSettings aliases{defaults.get(), false};
    IndexNamingSettings indexNaming{defaults.get()};
    FormatProfileStore profiles{*defaults};
    SettingsNavigation navigation;
    OpenDocuments openDocuments;
    RecordingWindowMakers makers;
    std::unique_ptr<StudioScenes> scenes;
    int made = 0;
};

} // namespace

TEST_F(MonitorScenesTest, OneWindowPerRequestRaisedWhenAskedAgainAndReopenedAtLaunch) {
    serveMonitor();
    const ActivityMonitorRequest local{this->local().id};
    // A fresh id that belongs to no saved connection. It still gets a window and is kept like the
    // other; the window itself reports that its connection is missing.
    const ActivityMonitorRequest deleted{QUuid::createUuid()};
    QWidget* first = scenes->showMonitorWindow(local);
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->isVisible());
    EXPECT_EQ(first->size(), QSize(1180, 860));
    EXPECT_EQ(scenes->showMonitorWindow(local), first);
    first->showMinimized();
    settle(1);
    // Asking for a minimized window must restore it as well as return it; the third request still
    // leaves `made` at 1.
    EXPECT_EQ(scenes->showMonitorWindow(local), first);
    EXPECT_FALSE(first->isMinimized());
    EXPECT_EQ(made, 1);
    QWidget* missing = scenes->showMonitorWindow(deleted);
    ASSERT_NE(missing, nullptr);
    EXPECT_NE(missing, first);
    EXPECT_EQ(made, 2);
    // Requests are kept in the order their windows were first opened; raising the first one again
    // did not move or repeat it.
    EXPECT_EQ(keptIDs(), (QStringList{local.connectionID.toString(QUuid::WithoutBraces),
                                      deleted.connectionID.toString(QUuid::WithoutBraces)}));
    // Stored as the request's own coded form.
    const QJsonDocument stored = QJsonDocument::fromJson(
        defaults->text(StudioScenes::monitorRequestsKey()).value_or(QString()).toUtf8());
    // If nothing was stored, the empty text parses to a null document, which is not an array, so
    // the test stops here before reading a first element.
    ASSERT_TRUE(stored.isArray());
    EXPECT_EQ(stored.array().first().toObject(), local.toJson());

    // Quitting keeps them: the next launch opens both again, after the editor window.
    ASSERT_TRUE(waitUntil([&] {
        // Waits until the first window's model has completed a refresh, so the scenes are not
        // destroyed during its first read.
        auto* h = qobject_cast<ActivityMonitorHost*>(scenes->monitorWindow(local));
        return h && h->model() && h->model()->lastRefreshed().has_value();
    }));
    // Reset first because makeScenes builds the new object before its assignment would release the
    // old one, and two sets of scenes would briefly share the same defaults. Destroying the scenes
    // is not a close by the user, so the requests stay stored.
    scenes.reset();
    makeScenes();
    // The flow and the delegate refer to the new scenes; as locals they are gone before TearDown
    // resets those.
    QuitFlow flow(*hub, TraceRegistry::shared(), *scenes);
    AppDelegate delegate(*scenes, flow);
    delegate.finishLaunching();
    // Two windows from before the relaunch and two reopened by it.
    EXPECT_EQ(made, 4);
    auto* again = qobject_cast<ActivityMonitorHost*>(scenes->monitorWindow(local));
    ASSERT_NE(again, nullptr);
    EXPECT_TRUE(again->isVisible());
    auto* stillMissing = qobject_cast<ActivityMonitorHost*>(scenes->monitorWindow(deleted));
    ASSERT_NE(stillMissing, nullptr);
    EXPECT_TRUE(stillMissing->isMissing());

    // The user's close forgets the request; asking again makes a new window.
    stillMissing->close();
    // The window may leave the scenes only after further events have run, hence the wait. The
    // pointer `stillMissing` must not be used after this.
    ASSERT_TRUE(waitUntil([&] { return scenes->monitorWindow(deleted) == nullptr; }));
    EXPECT_EQ(keptIDs(), QStringList{local.connectionID.toString(QUuid::WithoutBraces)});
    EXPECT_NE(scenes->showMonitorWindow(deleted), nullptr);
    // The four built so far plus this one: closing dropped the old window, so it could not be
    // raised again.
    EXPECT_EQ(made, 5);
}

TEST_F(MonitorScenesTest, TheWindowMenuStandsBeforeHelpWithItsChordUnlessTheKeymapTakesIt) {
    QMainWindow main;
    // The bar starts with File and Help only, so the order checked below shows where addToMenus
    // places its own menus: between these two.
    main.menuBar()->addMenu(u"&File"_s);
    main.menuBar()->addMenu(u"&Help"_s);
    RecordingCommands commands;
    StudioCommandHooks hooks{.actions = commands, .keys = &keys};
    StudioCommands::addToMenus(main.menuBar(), hooks);
    QStringList bar;
    QMenu* window = nullptr;
    for (QAction* top : main.menuBar()->actions()) {
        // QAction::text returns a copy with the mnemonic marker still in it; removing the marker
        // here leaves the real menu title alone.
        bar << top->text().remove(u'&');
        if (top->text().remove(u'&') == u"Window") window = top->menu();
    }
    EXPECT_EQ(bar, (QStringList{u"File"_s, u"Edit"_s, u"Window"_s, u"Help"_s}));
    ASSERT_NE(window, nullptr);
    // Checked as an assertion because the next line takes the front of the list.
    ASSERT_EQ(window->actions().size(), 1);
    QAction* monitor = window->actions().front();
    EXPECT_EQ(monitor->text(), u"Activity Monitor"_s);
    EXPECT_EQ(monitor->shortcut(), QKeySequence(u"Ctrl+Alt+A"_s));
    main.show();
    // Qt delivers a window shortcut only while its window is active, so the key press has to wait
    // for activation.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&main));
    QTest::keyClick(&main, Qt::Key_A, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_EQ(commands.monitors, 1);

    // A keymap command bound to the same chord takes it; unbound again, the item has it back.
    const auto chord = KeyChord::parse(u"\u2325\u2318A");
    // The chord is spelled with the option and command signs. These assertions establish that it
    // equals the item's Ctrl+Alt+A; a different chord would not collide, and the check after the
    // binding would prove nothing.
    ASSERT_TRUE(chord && chord->qtKeyCombination());
    ASSERT_EQ(QKeySequence(*chord->qtKeyCombination()), QKeySequence(u"Ctrl+Alt+A"_s));
    keys.bind(KeyCommand::sqlSearch, *chord);
    // The same action is examined before and after each binding, so the shortcut has to follow the
    // keymap without the menu being rebuilt.
    EXPECT_TRUE(monitor->shortcut().isEmpty());
    keys.bind(KeyCommand::sqlSearch, std::nullopt);
    EXPECT_EQ(monitor->shortcut(), QKeySequence(u"Ctrl+Alt+A"_s));

    // Without the item there is no Window menu at all.
    QMainWindow bare;
    StudioCommands::addToMenus(bare.menuBar(), {.actions = commands, .activityMonitor = false});
    for (QAction* top : bare.menuBar()->actions())
        EXPECT_NE(top->text().remove(u'&'), u"Window"_s);
}

TEST_F(MonitorScenesTest, CtrlAltAAsksWhichServerAndOpensTheChosenOnesWindowOnce) {
    serveMonitor();
    // Answers the version query sent while the explorer connects.
    server->addRule(
        containing(u"CAST(SERVERPROPERTY('ProductVersion') AS nvarchar(128)) AS version"_s, {probeResult()}));
    SavedConnection second = local();
    // A copy of the local connection under its own id and name: both lead to the same test server,
    // yet the explorer must list them as two, since it is the id that tells them apart.
    second.id = QUuid::createUuid();
    second.name = u"Second"_s;
    saved.push_back(second);
    ASSERT_TRUE(store->save(saved).has_value());
    ObjectExplorerModel explorer(env, std::make_shared<ConnectedServersStore>(dir.path()), defaults.get());
    // Each connect is run to its end before the next, so the explorer's list has a fixed order,
    // which the pop-up items below repeat.
    QCoro::waitFor(explorer.connect(local()));
    QCoro::waitFor(explorer.connect(second));
    ASSERT_EQ(explorer.connectedServers().size(), 2u);
    // The selected tab is on the second server: the pop-up offers it first.
    model->newTab(second.id, std::nullopt, QString());

    QMainWindow main;
    RecordingCommands commands;
    StudioCommandHooks hooks{.actions = commands, .keys = &keys};
    // Stands in for the application's handler: it offers the explorer's servers and opens a window
    // only if one was chosen, so a cancelled question leaves `made` untouched.
    commands.onActivityMonitor = [&] {
        MonitorActions::MonitorServices services{.env = {.time = TimeSource::live()}};
        services.explorer = &explorer;
        services.editor = model.get();
        services.env = env;
        if (const auto chosen = MonitorActions::chooseServer(services, u"Activity Monitor"_s,
                                                             u"Monitor which server?"_s, u"Open"_s))
            scenes->showMonitorWindow(ActivityMonitorRequest{chosen->id});
    };
    StudioCommands::addToMenus(main.menuBar(), hooks);
    main.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&main));

    // Cancel: nothing opens.
    Modal::clearShown();
    // No answer is queued for this question, and the checks below expect that to count as Cancel.
    QTest::keyClick(&main, Qt::Key_A, Qt::ControlModifier | Qt::AltModifier);
    const ModalAlert* asked = lastMonitorAlert();
    ASSERT_NE(asked, nullptr);
    EXPECT_EQ(asked->text, u"Activity Monitor"_s);
    EXPECT_EQ(asked->informativeText, u"Monitor which server?"_s);
    EXPECT_EQ(asked->buttons, (QStringList{u"Open"_s, u"Cancel"_s}));
    EXPECT_EQ(asked->popUpItems, (QStringList{u"Local \u2014 127.0.0.1,"_s + QString::number(server->port()) +
                                                  u" \u00B7 "_s + server->options().user,
                                              u"Second \u2014 "_s + second.subtitle()}));
    // The items keep the explorer's order; the selected tab's server is the preselected one, here
    // index 1, "Second".
    EXPECT_EQ(asked->popUpIndex, 1);
    EXPECT_EQ(made, 0);

    // The first item chosen: that server's window; asked again for it, the same window.
    for (int round = 0; round < 2; ++round) {
        ModalAnswer open{ModalAnswer::firstButton, false, {}};
        // Overrides the preselected index 1, so the window that opens must come from the answer
        // and not from the selected tab.
        open.popUpIndex = 0;
        Modal::queueAnswer(open);
        // The active window can be null when none of the application's windows has focus; the key
        // then goes to the main window.
        QTest::keyClick(QApplication::activeWindow() ? QApplication::activeWindow() : &main, Qt::Key_A,
                        Qt::ControlModifier | Qt::AltModifier);
        // The monitor window may have taken the activation when it was shown. The chord belongs to
        // the main window's menu bar, so that window must be active again before the next round.
        main.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&main));
    }
    EXPECT_EQ(made, 1);
    auto* opened =
        qobject_cast<ActivityMonitorHost*>(scenes->monitorWindow(ActivityMonitorRequest{local().id}));
    ASSERT_NE(opened, nullptr);
    EXPECT_TRUE(opened->isVisible());
    // The preselected server has no window: only the chosen one was opened.
    EXPECT_EQ(scenes->monitorWindow(ActivityMonitorRequest{second.id}), nullptr);
    // Both connections are closed and waited for while the explorer and the test server still
    // exist.
    QCoro::waitFor(explorer.disconnect(local().id));
    QCoro::waitFor(explorer.disconnect(second.id));
}

TEST_F(MonitorScenesTest, WithNoServerUpInTheExplorerEverySavedConnectionIsOffered) {
    // Three ways to have no usable server in the explorer. The first two leave one saved
    // connection to fall back on, the last leaves none.
    const struct {
        const char* name;
        bool remembered; // the explorer brings the server back at launch, and it fails
        bool keepSaved;
    } cases[] = {
        {"explorer entry failed", true, true},
        {"nothing in the explorer", false, true},
        {"no saved connection", false, false},
    };
    // Hides the fixture's method of the same name, hence `this->`. The copy is taken once and
    // saved anew for each case that needs it.
    const SavedConnection local = this->local();
    server->stop(); // nothing answers: the explorer's entry fails
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Rewrites the saved connections for each case, so the last one really starts with an
        // empty list.
        ASSERT_TRUE(
            store->save(c.keepSaved ? std::vector<SavedConnection>{local} : std::vector<SavedConnection>{})
                .has_value());
        // A new directory per case keeps the server remembered in the first from being restored in
        // the second.
        QTemporaryDir remembered;
        auto servers = std::make_shared<ConnectedServersStore>(remembered.path());
        if (c.remembered) {
            ASSERT_TRUE(servers->save({local.id}).has_value());
        }
        ObjectExplorerModel explorer(env, servers, defaults.get());
        // The restore finishes even though the server is down: the entry stays in the explorer
        // with its error set, as the next checks require.
        QCoro::waitFor(explorer.restore());
        ASSERT_EQ(explorer.servers().size(), c.remembered ? 1u : 0u);
        if (c.remembered) {
            ASSERT_TRUE(explorer.servers().front().error.has_value());
        }

        MonitorActions::MonitorServices services{.env = {.time = TimeSource::live()}};
        services.explorer = &explorer;
        services.editor = model.get();
        services.env = env;
        Modal::clearShown();
        const auto chosen = MonitorActions::chooseServer(services, u"Activity Monitor"_s,
                                                         u"Monitor which server?"_s, u"Open"_s);
        // With a single saved connection there is nothing to ask, so it is returned without an
        // alert. With none, the alert says so and the result is empty.
        if (c.keepSaved) {
            ASSERT_TRUE(chosen.has_value());
            EXPECT_EQ(chosen->id, local.id);
            EXPECT_EQ(lastMonitorAlert(), nullptr);
        } else {
            EXPECT_FALSE(chosen.has_value());
            const ModalAlert* told = lastMonitorAlert();
            ASSERT_NE(told, nullptr);
            EXPECT_EQ(told->text, u"No saved connections"_s);
        }
    }
    // The shown alerts are kept outside the fixture, so the last case's alert is removed before
    // another test looks for one.
    Modal::clearShown();
}

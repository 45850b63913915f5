// The Tools menu as the user opens it: its items in order, where it stands in a window's bar, the
// chords the keymap gives, and what each item opens or asks; and the registry's tools of the File,
// Query and Window menus.
#include "../Sidebar/SidebarTestSupport.h"
#include "../Support/RecordingCommands.h"

#include "AppLogic/Settings/KeymapStore.h"
#include "StudioUI/Hubs/CodeAnalysisService.h"
#include "StudioUI/Panes/ActionMenuItem.h"
#include "StudioUI/Registry/ToolRegistry.h"
#include "StudioUI/Shell/SingleWindow.h"
#include "StudioUI/Tools/MultiQueryLaunch.h"
#include "StudioUI/Window/ToolsCommands.h"

#include <QMainWindow>
#include <QMenuBar>

#include <gtest/gtest.h>

using namespace orvek;
using namespace orvek::testing;
using namespace Qt::Literals::StringLiterals;

namespace {

class ToolsMenuTest : public SidebarTest {
protected:
    ToolsCommandHooks hooks() {
        windows.onOpen = [this](SingleWindow) { requestsAtOpen.push_back(launch.databaseRequests()); };
        windows.prompts = window.get();
        return {.windows = windows,
                .analysis = analyses,
                .keys = &keys,
                .connections = connections.get(),
                .editor = editor.get(),
                .explorer = explorer.get(),
                .tools = &tools,
                .launch = &launch,
                .env = env};
    }
    QAction* item(QMenu* menu, const QString& title) {
        QAction* a = menuAction(menu, title);
        EXPECT_NE(a, nullptr) << title.toStdString();
        return a;
    }
    static const ModalAlert* lastAlert() {
        if (Modal::shown().empty()) return nullptr;
        return std::get_if<ModalAlert>(&Modal::shown().back());
    }

    KeymapStore keys{nullptr};
    MultiQueryLaunch launch;
    std::vector<int> requestsAtOpen;
};

} // namespace

TEST_F(ToolsMenuTest, ListsItsItemsInOrderAllEnabledAfterPlanInTheBar) {
    QMainWindow main;
    main.menuBar()->addMenu(u"&File"_s);
    main.menuBar()->addMenu(u"Query"_s);
    main.menuBar()->addMenu(u"Plan"_s);
    main.menuBar()->addMenu(u"&Help"_s);
    QMenu* menu = ToolsCommands::addToMenus(main.menuBar(), hooks());
    QStringList bar;
    for (QAction* top : main.menuBar()->actions())
        bar << top->text().remove(u'&');
    EXPECT_EQ(bar, (QStringList{u"File"_s, u"Query"_s, u"Plan"_s, u"Tools"_s, u"Help"_s}));
    EXPECT_EQ(menuTitles(menu),
              (QStringList{u"SQL Server Profiler\u2026"_s, u"Trace This Tab"_s, u"Activity Monitor\u2026"_s,
                           u"Analyze Server\u2026"_s, u"Open Server Trace File\u2026"_s, u"-"_s,
                           u"Run on Several Servers\u2026"_s, u"Run on Several Databases\u2026"_s,
                           u"SQL Search\u2026"_s, u"Schema Compare\u2026"_s, u"ER Diagram"_s, u"-"_s,
                           u"Index Maintenance\u2026"_s, u"Query Store\u2026"_s, u"-"_s, u"Analyze Script"_s,
                           u"Analyze Folder"_s, u"-"_s, u"Options\u2026"_s}));
    for (QAction* a : menu->actions()) {
        EXPECT_TRUE(a->isEnabled()) << a->text().toStdString();
        if (!a->isSeparator()) {
            EXPECT_NE(qobject_cast<ActionMenuItem*>(a), nullptr) << a->text().toStdString();
        }
    }

    // A bar without Plan gets it before Help.
    QMainWindow other;
    other.menuBar()->addMenu(u"File"_s);
    other.menuBar()->addMenu(u"Help"_s);
    ToolsCommands::addToMenus(other.menuBar(), hooks());
    EXPECT_EQ(other.menuBar()->actions().at(1)->text().remove(u'&'), u"Tools"_s);
}

TEST_F(ToolsMenuTest, TheThreeChordsFollowTheKeymapAtOnce) {
    QMenu* menu = ToolsCommands::makeMenu(hooks(), window.get());
    struct Chorded {
        QString title;
        KeyCommand command;
    };
    for (const Chorded& c : {Chorded{u"SQL Server Profiler\u2026"_s, KeyCommand::profiler},
                             Chorded{u"SQL Search\u2026"_s, KeyCommand::sqlSearch},
                             Chorded{u"Schema Compare\u2026"_s, KeyCommand::schemaCompare}}) {
        QAction* a = item(menu, c.title);
        const auto chord = keys.chord(c.command);
        const QKeySequence expected =
            chord && chord->qtKeyCombination() ? QKeySequence(*chord->qtKeyCombination()) : QKeySequence();
        EXPECT_EQ(a->shortcut(), expected) << c.title.toStdString();
    }
    for (const QString& plain : {u"Trace This Tab"_s, u"ER Diagram"_s, u"Options\u2026"_s})
        EXPECT_TRUE(item(menu, plain)->shortcut().isEmpty()) << plain.toStdString();

    QAction* search = item(menu, u"SQL Search\u2026"_s);
    keys.bind(KeyCommand::sqlSearch, std::nullopt);
    EXPECT_TRUE(search->shortcut().isEmpty());
    const auto chord = KeyChord::parse(u"\u2325\u21E7\u2318K");
    ASSERT_TRUE(chord && chord->qtKeyCombination());
    keys.bind(KeyCommand::sqlSearch, *chord);
    EXPECT_EQ(search->shortcut(), QKeySequence(*chord->qtKeyCombination()));
}

TEST_F(ToolsMenuTest, WindowItemsOpenTheirWindowsAndSeveralDatabasesRaisesTheRequestFirst) {
    QMenu* menu = ToolsCommands::makeMenu(hooks(), window.get());
    item(menu, u"Run on Several Servers\u2026"_s)->trigger();
    item(menu, u"SQL Search\u2026"_s)->trigger();
    item(menu, u"Open Server Trace File\u2026"_s)->trigger();
    EXPECT_EQ(windows.opened, (QStringList{u"multi-server"_s, u"sql-search"_s, u"server-file"_s}));
    windows.opened.clear();
    requestsAtOpen.clear();
    EXPECT_EQ(launch.databaseRequests(), 0);
    item(menu, u"Run on Several Databases\u2026"_s)->trigger();
    item(menu, u"Run on Several Databases\u2026"_s)->trigger();
    EXPECT_EQ(launch.databaseRequests(), 2);
    EXPECT_EQ(windows.opened, (QStringList{u"multi-server"_s, u"multi-server"_s}));
    // The window finds the request already raised when it opens.
    EXPECT_EQ(requestsAtOpen, (std::vector<int>{1, 2}));

    item(menu, u"Options\u2026"_s)->trigger();
    EXPECT_EQ(windows.settings.size(), 1u);
    item(menu, u"Schema Compare\u2026"_s)->trigger();
    ASSERT_TRUE(tools.pendingCompare().has_value());
    EXPECT_FALSE(tools.pendingCompare()->source.has_value());
    const QUuid first = tools.pendingCompare()->id;
    item(menu, u"Schema Compare\u2026"_s)->trigger();
    EXPECT_NE(tools.pendingCompare()->id, first) << "every request is a new picker";
}

TEST_F(ToolsMenuTest, CodeAnalysisChecksTheScriptAndAFolderOnlyWhenOneIsOpen) {
    QMenu* menu = ToolsCommands::makeMenu(hooks(), window.get());
    item(menu, u"Analyze Script"_s)->trigger();
    EXPECT_EQ(analyses.scriptChecks, 1);
    const int beeps = Modal::beeps();
    item(menu, u"Analyze Folder"_s)->trigger();
    EXPECT_EQ(Modal::beeps(), beeps + 1);
    EXPECT_TRUE(analyses.folders.isEmpty());
    QCoro::waitFor(editor->openFolder(dir.path()));
    item(menu, u"Analyze Folder"_s)->trigger();
    EXPECT_EQ(analyses.folders, QStringList{editor->folderRoot().value_or(QString())});
    EXPECT_EQ(Modal::beeps(), beeps + 1);
}

TEST_F(ToolsMenuTest, TheServerChooserAsksOnlyWhenThereIsAChoice) {
    QMenu* menu = ToolsCommands::makeMenu(hooks(), window.get());
    // Nothing saved at all: the alert says how to add one.
    ASSERT_TRUE(env.connectionStore->save({}).has_value());
    connections->reload();
    item(menu, u"Analyze Server\u2026"_s)->trigger();
    ASSERT_NE(lastAlert(), nullptr);
    EXPECT_EQ(lastAlert()->text, u"No saved connections"_s);
    EXPECT_TRUE(analyses.analyzed.empty());

    // Saved but none connected: the saved connections are the choice; one, taken without asking.
    ASSERT_TRUE(env.connectionStore->save({saved}).has_value());
    connections->reload();
    Modal::clearShown();
    item(menu, u"Analyze Server\u2026"_s)->trigger();
    EXPECT_TRUE(Modal::shown().empty());
    EXPECT_EQ(analyses.analyzed, std::vector<QUuid>{saved.id});
    analyses.analyzed.clear();

    // One connected server: that one without asking.
    connectLocal();
    Modal::clearShown();
    item(menu, u"Analyze Server\u2026"_s)->trigger();
    EXPECT_TRUE(Modal::shown().empty());
    EXPECT_EQ(analyses.analyzed, std::vector<QUuid>{saved.id});

    // Two servers in the explorer: the prompt lists both in its pop-up, the selected tab's server
    // chosen first; Cancel opens nothing, the chosen index that one.
    SavedConnection second = saved;
    second.id = QUuid::createUuid();
    second.name = u"Second"_s;
    ASSERT_TRUE(env.connectionStore->save({saved, second}).has_value());
    connections->reload();
    ASSERT_TRUE(filePasswords->setPassword(server->options().password, second.id).has_value());
    QCoro::waitFor(explorer->connect(second));
    ASSERT_TRUE(explorer->server(second.id).has_value());
    editor->newTab(second.id, std::nullopt, QString());
    analyses.analyzed.clear();
    Modal::queueAnswer(ModalAnswer::cancel);
    item(menu, u"Analyze Server\u2026"_s)->trigger();
    ASSERT_NE(lastAlert(), nullptr);
    EXPECT_EQ(lastAlert()->text, u"Analyze Server"_s);
    EXPECT_EQ(lastAlert()->informativeText, u"Analyze which server?"_s);
    EXPECT_EQ(lastAlert()->buttons, (QStringList{u"Analyze"_s, u"Cancel"_s}));
    EXPECT_EQ(lastAlert()->popUpItems, (QStringList{saved.name + u" \u2014 "_s + saved.subtitle(),
                                                    u"Second \u2014 "_s + second.subtitle()}));
    EXPECT_EQ(lastAlert()->popUpIndex, 1);
    EXPECT_TRUE(analyses.analyzed.empty());
    ModalAnswer pick;
    pick.response = ModalAnswer::firstButton;
    pick.popUpIndex = 1;
    Modal::queueAnswer(pick);
    item(menu, u"Analyze Server\u2026"_s)->trigger();
    EXPECT_EQ(analyses.analyzed, std::vector<QUuid>{second.id});

    // A server whose session failed is no candidate: one usable left, taken without asking.
    QCoro::waitFor(explorer->disconnect(second.id));
    analyses.analyzed.clear();
    Modal::clearShown();
    item(menu, u"Analyze Server\u2026"_s)->trigger();
    EXPECT_TRUE(Modal::shown().empty());
    EXPECT_EQ(analyses.analyzed, std::vector<QUuid>{saved.id});
}

TEST_F(ToolsMenuTest, ActivityMonitorOpensTheChosenServersWindowAndTraceThisTabNeedsAConnectedTab) {
    QMenu* menu = ToolsCommands::makeMenu(hooks(), window.get());
    // One connected server: its monitor, without asking.
    connectLocal();
    Modal::clearShown();
    item(menu, u"Activity Monitor\u2026"_s)->trigger();
    EXPECT_TRUE(Modal::shown().empty());
    EXPECT_EQ(windows.monitors, std::vector<QUuid>{saved.id});

    // Trace This Tab without a query tab on a connection.
    Modal::clearShown();
    item(menu, u"Trace This Tab"_s)->trigger();
    settle();
    ASSERT_NE(lastAlert(), nullptr);
    EXPECT_EQ(lastAlert()->text, u"Trace This Tab"_s);
    EXPECT_EQ(lastAlert()->informativeText, u"Select a query tab that has a connection."_s);
}

// A single window is found by its name (the scenes keep one of each, the window carries it as its
// object name): each window of the registry has a name of its own, never the editor window's, and
// the windows other roads open by name are those of their tools' entries.
TEST(ToolRegistryWindows, EachWindowOfTheTableHasANameOfItsOwn) {
    QStringList names{singleWindowName(SingleWindow::editor())};
    for (const ToolRegistry::Tool& tool : ToolRegistry::tools())
        if (const auto* kind = std::get_if<SingleWindow>(&tool.opens)) {
            EXPECT_FALSE(names.contains(singleWindowName(*kind))) << tool.id.toString().toStdString();
            names << singleWindowName(*kind);
        }
    const std::pair<QStringView, SingleWindow> named[] = {
        {u"sql-search", ToolRegistry::sqlSearchWindow},
        {u"several-servers", ToolRegistry::severalServersWindow},
        {u"server-trace-file", ToolRegistry::serverFileWindow}};
    for (const auto& [id, window] : named) {
        const ToolRegistry::Tool* tool = ToolRegistry::find(id);
        ASSERT_NE(tool, nullptr) << id.toString().toStdString();
        const auto* kind = std::get_if<SingleWindow>(&tool->opens);
        ASSERT_NE(kind, nullptr) << id.toString().toStdString();
        EXPECT_TRUE(*kind == window) << id.toString().toStdString();
    }
}

// The registry is the menus' one list: every tool stands in the Tools menu under its title with
// its command's chord, a tool of a single window opens that window, and a tool that works on one
// server is in a server's context menu under its server title, which runs it on that server.
TEST_F(ToolsMenuTest, EveryRegisteredToolIsAnItemUnderItsTitleThatOpensWhatItsEntrySays) {
    QMenu* menu = ToolsCommands::makeMenu(hooks(), window.get());
    QStringList ids;
    for (const ToolRegistry::Tool& tool : ToolRegistry::tools()) {
        const QString title = tool.title.toString();
        EXPECT_FALSE(ids.contains(tool.id.toString())) << "one entry per id: " << title.toStdString();
        ids << tool.id.toString();
        EXPECT_EQ(ToolRegistry::find(tool.id), &tool) << title.toStdString();
        QAction* a = item(menu, title);
        if (!a) continue;
        const auto chord = tool.chord ? keys.chord(*tool.chord) : std::nullopt;
        const QKeySequence expected =
            chord && chord->qtKeyCombination() ? QKeySequence(*chord->qtKeyCombination()) : QKeySequence();
        EXPECT_EQ(a->shortcut(), expected) << title.toStdString();
        if (const auto* kind = std::get_if<SingleWindow>(&tool.opens)) {
            windows.opened.clear();
            a->trigger();
            EXPECT_EQ(windows.opened, QStringList{singleWindowName(*kind)}) << title.toStdString();
        }
    }
    EXPECT_EQ(ToolRegistry::find(u"no-such-tool"), nullptr);

    // The server menu's tools, on the server whose row was asked for.
    makeView();
    connectLocal();
    QMenu serverMenu;
    const QStringList titles = contextTitles({serverKey()}, serverMenu);
    for (const ToolRegistry::Tool& tool : ToolRegistry::tools()) {
        if (tool.serverTitle.isEmpty()) continue;
        EXPECT_TRUE(titles.contains(tool.serverTitle.toString()))
            << tool.serverTitle.toString().toStdString();
    }
    windows.monitors.clear();
    analyses.analyzed.clear();
    menuAction(&serverMenu, u"Activity Monitor"_s)->trigger();
    menuAction(&serverMenu, u"Analyze Server\u2026"_s)->trigger();
    EXPECT_EQ(windows.monitors, std::vector<QUuid>{saved.id});
    EXPECT_EQ(analyses.analyzed, std::vector<QUuid>{saved.id});
}

// The File, Query and Window menus take their tools from the registry too: each such tool, in the
// table's order, under its title there with its own chord, and its item does what its entry says.
TEST_F(ToolsMenuTest, TheToolsOfTheFileQueryAndWindowMenusComeFromTheRegistry) {
    using ToolRegistry::Menu;
    struct Case {
        Menu menu;
        QStringList ids;
        QStringList titles;
        QList<QKeySequence> keys;
    };
    const Case cases[] = {
        {Menu::file,
         {u"server-trace-file"_s},
         {u"Open Server Trace File\u2026"_s},
         {QKeySequence(Qt::CTRL | Qt::ALT | Qt::SHIFT | Qt::Key_O)}},
        {Menu::query,
         {u"several-servers"_s, u"several-databases"_s},
         {u"Run on Several Servers\u2026"_s, u"Run on Several Databases\u2026"_s},
         {QKeySequence(), QKeySequence()}},
        {Menu::window, {u"activity-monitor"_s}, {u"Activity Monitor"_s}, {QKeySequence(u"Ctrl+Alt+A"_s)}},
        {Menu::none, {}, {}, {}},
    };
    RecordingCommands commands;
    windows.onOpen = [this](SingleWindow) { requestsAtOpen.push_back(launch.databaseRequests()); };
    const MenuToolHooks menuHooks{.windows = &windows, .launch = &launch, .actions = &commands};
    for (const Case& c : cases) {
        QStringList ids;
        QStringList titles;
        QList<QKeySequence> keys;
        for (const ToolRegistry::Tool* tool : ToolRegistry::toolsIn(c.menu)) {
            ids << tool->id.toString();
            // Taken as it stands without a keymap; a tool without a chord of its own and without a
            // keymap command has none.
            QAction* a = ToolRegistry::makeElsewhereItem(*tool, menuHooks, nullptr, nullptr, window.get());
            titles << a->text();
            keys << a->shortcut();
            EXPECT_EQ(a->shortcutContext(), Qt::WindowShortcut) << a->text().toStdString();
            // An item without a function of its own is a single window's.
            if (!tool->elsewhere.run) {
                EXPECT_TRUE(std::holds_alternative<SingleWindow>(tool->opens)) << a->text().toStdString();
            }
        }
        EXPECT_EQ(ids, c.ids);
        EXPECT_EQ(titles, c.titles);
        EXPECT_EQ(keys, c.keys);
    }

    // Triggered: each opens what its entry says.
    const auto trigger = [&](QStringView id) {
        const ToolRegistry::Tool* tool = ToolRegistry::find(id);
        ASSERT_NE(tool, nullptr);
        ToolRegistry::makeElsewhereItem(*tool, menuHooks, nullptr, nullptr, window.get())->trigger();
    };
    windows.opened.clear();
    trigger(u"server-trace-file");
    trigger(u"several-servers");
    EXPECT_EQ(windows.opened, (QStringList{u"server-file"_s, u"multi-server"_s}));
    windows.opened.clear();
    requestsAtOpen.clear();
    trigger(u"several-databases");
    EXPECT_EQ(windows.opened, QStringList{u"multi-server"_s});
    EXPECT_EQ(requestsAtOpen, std::vector<int>{1}); // the request raised before the window opens
    trigger(u"activity-monitor");
    EXPECT_EQ(commands.monitors, 1);

    // With no hooks an item does nothing.
    ToolRegistry::makeElsewhereItem(*ToolRegistry::find(u"activity-monitor"), {}, nullptr, nullptr,
                                    window.get())
        ->trigger();
    EXPECT_EQ(commands.monitors, 1);
}

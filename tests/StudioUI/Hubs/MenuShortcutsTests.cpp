// One chord, one item: the window's menu shortcuts follow the keymap, a chord two commands share
// fires only the command the keymap picks while every item shows it, and fixed chords give way to
// the keymap.

#include "../Support/EditorWindowTestSupport.h"

#include "OrvekUI/Editor/SQLEditorController.h"
#include "StudioUI/Hubs/MenuShortcuts.h"
#include "StudioUI/Window/EditorMenuCommands.h"

#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <array>
#include <functional>

namespace orvek::testing {
namespace {

// A window with a menu bar and three items that count their firings, bound to Run Statement,
// Run Script and the fixed Ctrl+Shift+E.
class MenuShortcutsWindow : public ::testing::Test {
protected:
    void SetUp() override {
        window = std::make_unique<QWidget>();
        auto* layout = new QVBoxLayout(window.get());
        auto* bar = new QMenuBar(window.get());
        layout->setMenuBar(bar);
        menu = bar->addMenu(u"Query"_s);
        statement = counted(menu, u"Run Statement"_s, 0);
        script = counted(menu, u"Run Script"_s, 1);
        editor = counted(menu, u"Open Query Editor"_s, 2);
        MenuShortcuts& shortcuts = MenuShortcuts::of(menu, keys);
        shortcuts.bind(statement, KeyCommand::runStatement);
        shortcuts.bind(script, KeyCommand::runScript);
        shortcuts.bindFixed(editor, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_E));
        window->resize(400, 200);
        window->show();
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    }

    QAction* counted(QMenu* menu, const QString& title, int index) {
        QAction* action = menu->addAction(title);
        QObject::connect(action, &QAction::triggered, action, [this, index] { ++fired[index]; });
        return action;
    }

    // Presses the chord on the window and tells which items fired.
    std::array<int, 3> press(const char16_t* chord) {
        fired = {};
        const auto combination = KeyChord::parse(chord)->qtKeyCombination();
        QTest::keyClick(window.get(), combination->key(), combination->keyboardModifiers());
        return fired;
    }

    KeymapStore keys{nullptr};
    std::unique_ptr<QWidget> window;
    QMenu* menu = nullptr;
    QAction* statement = nullptr;
    QAction* script = nullptr;
    QAction* editor = nullptr;
    std::array<int, 3> fired{};
};

TEST_F(MenuShortcutsWindow, OneInstancePerWindowWhicheverWidgetOrMenuAsksForIt) {
    auto* inner = new QWidget(window.get());
    EXPECT_EQ(&MenuShortcuts::of(inner, keys), &MenuShortcuts::of(menu, keys));
    EXPECT_EQ(&MenuShortcuts::of(window.get(), keys), &MenuShortcuts::of(menu, keys));
    EXPECT_EQ(window->findChildren<MenuShortcuts*>().size(), 1);
}

TEST_F(MenuShortcutsWindow, AChordOnTwoItemsFiresTheKeymapsPickAndBothShowIt) {
    struct Step {
        const char* what;
        std::function<void(KeymapStore&)> change;
        const char* statementText;
        const char* statementKeys;
        const char* scriptText;
        const char* scriptKeys;
        const char* editorKeys;
        const char16_t* pressed;
        std::array<int, 3> fired;
    };
    const Step steps[] = {
        {"the preset",
         [](KeymapStore&) {},
         "Run Statement",
         "Ctrl+Return",
         "Run Script",
         "Ctrl+Shift+Return",
         "Ctrl+Shift+E",
         u"⌘↩",
         {1, 0, 0}},
        // Run Statement is declared first: it keeps the key, Run Script shows the chord as text.
        {"shared",
         [](KeymapStore& k) { k.bind(KeyCommand::runScript, KeyChord::parse(u"⌘↩")); },
         "Run Statement",
         "Ctrl+Return",
         "Run Script\tCtrl+Return",
         "",
         "Ctrl+Shift+E",
         u"⌘↩",
         {1, 0, 0}},
        {"the first unbound",
         [](KeymapStore& k) { k.bind(KeyCommand::runStatement, std::nullopt); },
         "Run Statement",
         "",
         "Run Script",
         "Ctrl+Return",
         "Ctrl+Shift+E",
         u"⌘↩",
         {0, 1, 0}},
        // A keymap command on the fixed chord takes it; the fixed item goes without.
        {"on the fixed chord",
         [](KeymapStore& k) { k.bind(KeyCommand::runScript, KeyChord::parse(u"⇧⌘E")); },
         "Run Statement",
         "",
         "Run Script",
         "Ctrl+Shift+E",
         "",
         u"⇧⌘E",
         {0, 1, 0}},
        {"reset",
         [](KeymapStore& k) { k.resetAll(); },
         "Run Statement",
         "Ctrl+Return",
         "Run Script",
         "Ctrl+Shift+Return",
         "Ctrl+Shift+E",
         u"⇧⌘E",
         {0, 0, 1}},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        s.change(keys);
        EXPECT_EQ(statement->text(), QString::fromUtf8(s.statementText));
        EXPECT_EQ(statement->shortcut(), QKeySequence(QString::fromUtf8(s.statementKeys)));
        EXPECT_EQ(script->text(), QString::fromUtf8(s.scriptText));
        EXPECT_EQ(script->shortcut(), QKeySequence(QString::fromUtf8(s.scriptKeys)));
        EXPECT_EQ(editor->text(), u"Open Query Editor"_s);
        EXPECT_EQ(editor->shortcut(), QKeySequence(QString::fromUtf8(s.editorKeys)));
        EXPECT_EQ(press(s.pressed), s.fired);
    }
}

TEST_F(MenuShortcutsWindow, ChordsBecomeTheirQtKeys) {
    struct Case {
        const char16_t* chord;
        const char* keys;
    };
    const Case cases[] = {
        {u"⇧⌘F", "Ctrl+Shift+F"}, // the lower-case letter with Shift, not an upper-case key
        {u"F5", "F5"},
        {u"⌥⌘L", "Ctrl+Alt+L"},
        {u"⌃G", "Meta+G"},
        {u"⌘\\", "Ctrl+\\"},
        {u"⌥⇧↓", "Alt+Shift+Down"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QString::fromUtf16(c.chord).toStdString());
        keys.bind(KeyCommand::runStatement, KeyChord::parse(c.chord));
        EXPECT_EQ(statement->shortcut(), QKeySequence(QString::fromUtf8(c.keys)));
    }
}

TEST_F(MenuShortcutsWindow, ItemsRetitledOrGoneKeepTheRebindSound) {
    keys.bind(KeyCommand::runScript, KeyChord::parse(u"⌘↩"));
    // The item's owner renames it: the chord text follows the new title, never piles up.
    script->setText(u"Run Whole Script"_s);
    keys.bind(KeyCommand::runScript, KeyChord::parse(u"⌥⌘↩"));
    keys.bind(KeyCommand::runScript, KeyChord::parse(u"⌘↩"));
    keys.bind(KeyCommand::runScript, KeyChord::parse(u"⌘↩"));
    EXPECT_EQ(script->text(), u"Run Whole Script\tCtrl+Return"_s);
    // An item deleted by its menu drops out.
    delete script;
    script = nullptr;
    keys.resetAll();
    EXPECT_EQ(statement->shortcut(), QKeySequence(u"Ctrl+Return"_s));
    EXPECT_EQ(press(u"⌘↩"), (std::array<int, 3>{1, 0, 0}));
}

// The editor window's own menus: every menu on the one helper.
class MenuShortcutsEditor : public EditorWindowTest {
protected:
    SQLEditorController& focusedEditor(const QString& text) {
        EditorTabModel* tab = model->tabs().front();
        SQLEditorController& e = editor(*tab);
        e.setText(text);
        e.setSelection({0, text.size()});
        settle();
        e.view()->setFocus();
        return e;
    }
    void press(SQLEditorController& e, const char16_t* chord) {
        if (QApplication::activeWindow() != main.get()) {
            main->activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(main.get()));
        }
        const auto combination = KeyChord::parse(chord)->qtKeyCombination();
        QTest::keyClick(e.view(), combination->key(), combination->keyboardModifiers());
        settle();
    }
};

TEST_F(MenuShortcutsEditor, TwoCommandsOnOneChordActOnceAndBothItemsShowIt) {
    EditorWindow& w = open();
    EditorMenuCommands& menus = *w.menuCommands();
    SQLEditorController& e = focusedEditor(u"select Name from T"_s);
    keys.bind(KeyCommand::lowerCase, KeyChord::parse(u"⇧⌘U"));
    EXPECT_EQ(menus.item(u"Upper Case"_s)->shortcut(), QKeySequence(u"Ctrl+Shift+U"_s));
    EXPECT_EQ(menus.item(u"Lower Case"_s)->text(), u"Lower Case\tCtrl+Shift+U"_s);
    EXPECT_TRUE(menus.item(u"Lower Case"_s)->shortcut().isEmpty());
    press(e, u"⇧⌘U");
    EXPECT_EQ(e.text(), u"SELECT NAME FROM T"_s);
    // Unbinding the first hands the key to the second at once.
    keys.bind(KeyCommand::upperCase, std::nullopt);
    EXPECT_EQ(menus.item(u"Lower Case"_s)->text(), u"Lower Case"_s);
    EXPECT_EQ(menus.item(u"Lower Case"_s)->shortcut(), QKeySequence(u"Ctrl+Shift+U"_s));
    e.setSelection({0, e.text().size()});
    press(e, u"⇧⌘U");
    EXPECT_EQ(e.text(), u"select name from t"_s);
}

TEST_F(MenuShortcutsEditor, AnEnabledMenuItemWithTheChordWinsOverTheEditor) {
    struct Case {
        const char* what;
        KeyCommand menuCommand;
        bool commented; // else the menu command acted
    };
    // Both on Toggle Comment's Ctrl+/: Format is declared before it and takes the key; Upper Case is
    // declared after it, so the editor's own command keeps it.
    const Case cases[] = {{"format first", KeyCommand::format, false},
                          {"upper case after", KeyCommand::upperCase, true}};
    EditorWindow& w = open();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        keys.resetAll();
        keys.bind(c.menuCommand, KeyChord::parse(u"⌘/"));
        SQLEditorController& e = focusedEditor(u"select 1"_s);
        press(e, u"⌘/");
        EXPECT_EQ(e.text().startsWith(u"--"_s), c.commented) << e.text().toStdString();
        EXPECT_EQ(e.text().contains(u"SELECT"_s), !c.commented) << e.text().toStdString();
    }
    (void)w;
}

TEST_F(MenuShortcutsEditor, FixedChordsOfTheFileEditAndQueryMenusYieldToTheKeymap) {
    EditorWindow& w = open();
    EditorMenuCommands& menus = *w.menuCommands();
    struct Case {
        const char* title;
        const char* keys;
        const char16_t* taker; // a chord some command is given
    };
    const Case cases[] = {{"Open Query Editor", "Ctrl+Shift+E", u"⇧⌘E"},
                          {"Analyze Script", "Ctrl+Alt+Shift+A", u"⌥⇧⌘A"},
                          {"Find Next", "Ctrl+G", u"⌘G"},
                          {"Open Folder\u2026", "Ctrl+Shift+O", u"⇧⌘O"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        QAction* item = menus.item(QString::fromUtf8(c.title));
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->shortcut(), QKeySequence(QString::fromUtf8(c.keys)));
        keys.bind(KeyCommand::schemaCompare, KeyChord::parse(c.taker));
        EXPECT_TRUE(item->shortcut().isEmpty());
        EXPECT_EQ(item->text(), QString::fromUtf8(c.title));
        keys.reset(KeyCommand::schemaCompare);
        EXPECT_EQ(item->shortcut(), QKeySequence(QString::fromUtf8(c.keys)));
    }
    // The Plan menu is on the same helper: its items share the window's one set of keys.
    QMenu* plan = w.planMenu();
    ASSERT_NE(plan, nullptr);
    // Statistics is declared before Show/Hide Results, so it takes Show/Hide Results' chord.
    keys.bind(KeyCommand::statistics, KeyChord::parse(u"⇧⌘R"));
    EXPECT_EQ(plan->actions()[2]->shortcut(), QKeySequence(u"Ctrl+Shift+R"_s));
    EXPECT_EQ(menus.item(u"Show/Hide Results"_s)->text(), u"Show/Hide Results\tCtrl+Shift+R"_s);
    EXPECT_TRUE(menus.item(u"Show/Hide Results"_s)->shortcut().isEmpty());
}

TEST_F(MenuShortcutsEditor, TheNewTabChordWorksWithNoTabOpen) {
    EditorWindow& w = open();
    while (!model->tabs().empty())
        model->close(model->tabs().front()->id());
    settle();
    ASSERT_TRUE(model->tabs().empty());
    // The empty group's "New Query" button names the keymap's chord and leaves the key to the menu.
    auto* button = w.findChild<QPushButton*>(u"newQueryButton"_s);
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->toolTip(), u"New Query (Ctrl+T)"_s);
    if (QApplication::activeWindow() != &w) {
        w.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    }
    QTest::keyClick(&w, Qt::Key_T, Qt::ControlModifier);
    settle();
    EXPECT_EQ(model->tabs().size(), 1u);
    keys.bind(KeyCommand::newQueryTab, KeyChord::parse(u"⌥⌘N"));
    while (!model->tabs().empty())
        model->close(model->tabs().front()->id());
    settle();
    button = w.findChild<QPushButton*>(u"newQueryButton"_s);
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->toolTip(), u"New Query (Ctrl+Alt+N)"_s);
}

} // namespace
} // namespace orvek::testing

/*
 * Builds menu actions and whole menus from hooks, triggers them, and reads the effect from
 * counters on a RecordingCommands or from the widgets themselves. The recorder goes into the hooks
 * as `actions`, so a count of 1 means the item reached it exactly once. Counts are read straight
 * after trigger() with no wait, which holds only while an item calls its hook synchronously. Flags
 * in the hooks decide whether the optional items exist at all.
 */
#include "../Support/RecordingCommands.h"
#include "StudioUI/Window/StudioCommands.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMenuBar>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

#include <vector>

using namespace orvek;
using namespace orvek::testing;
using namespace Qt::Literals::StringLiterals;

TEST(StudioCommandsTests, SettingsAndQuitCarryTheirShortcutsAndRunTheirHooks) {
    RecordingCommands commands;
    StudioCommandHooks hooks{.actions = commands};
    QObject owner;
    QAction* s = StudioCommands::settingsAction(hooks, &owner);
    QAction* q = StudioCommands::quitAction(hooks, &owner);
    EXPECT_EQ(s->text(), u"Settings…"_s);
    EXPECT_EQ(s->shortcut(), QKeySequence(u"Ctrl+,"_s));
    EXPECT_EQ(q->shortcut(), QKeySequence(u"Ctrl+Q"_s));
    s->trigger();
    q->trigger();
    EXPECT_EQ(commands.settings, 1);
    EXPECT_EQ(commands.quits, 1);
}

TEST(StudioCommandsTests, CheckForUpdatesFollowsAboutOnlyWhenTheBuildOffersIt) {
    QObject owner;
    RecordingCommands commands;
    StudioCommandHooks hooks{.actions = commands};
    const auto without = StudioCommands::helpActions(hooks, &owner);
    ASSERT_EQ(without.size(), 1);
    EXPECT_EQ(without[0]->text(), u"About Orvek Riva Dovero"_s);
    // The flag counts when the actions are built: the same hooks give one item before this line
    // and two after it, and the new item comes second.
    hooks.updates = true;
    const auto with = StudioCommands::helpActions(hooks, &owner);
    ASSERT_EQ(with.size(), 2);
    EXPECT_EQ(with[1]->text(), u"Check for Updates…"_s);
    EXPECT_TRUE(with[1]->shortcut().isEmpty());
    with[1]->trigger();
    EXPECT_EQ(commands.updateChecks, 1);
}

TEST(StudioCommandsTests, EditItemsActOnTheFocusedField) {
    QWidget window;
    auto* field = new QLineEdit(u"SELECT 1"_s, &window);
    window.show();
    // A field becomes the application's focus widget only once its window is active, hence the
    // activation and the wait before any edit item is triggered.
    QApplication::setActiveWindow(&window);
    field->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == field; }));
    // Items are reached by position below (0 Undo, 2 Cut, 5 Select All), so the size is asserted
    // before the first index is used.
    const auto edit = StudioCommands::editActions(&window);
    ASSERT_EQ(edit.size(), 6);
    EXPECT_EQ(edit[5]->text(), u"Select All"_s);
    // Select All has to come before Cut, which removes only what is selected. Undo then takes back
    // that single removal and the whole text returns.
    edit[5]->trigger();
    EXPECT_EQ(field->selectedText(), u"SELECT 1"_s);
    edit[2]->trigger(); // Cut
    EXPECT_TRUE(field->text().isEmpty());
    edit[0]->trigger(); // Undo
    EXPECT_EQ(field->text(), u"SELECT 1"_s);

    QMenuBar bar;
    RecordingCommands commands;
    StudioCommands::fillMenus(&bar, {.actions = commands});
    QStringList menus;
    for (QAction* a : bar.actions())
        menus << a->text();
    EXPECT_EQ(menus, (QStringList{u"&File"_s, u"&Edit"_s, u"&View"_s, u"&Help"_s}));
}

TEST(StudioCommandsTests, NewProfilerTraceFollowsTheOpeningItemsOfFile) {
    struct Case {
        const char* name;
        QStringList fileBefore; // the last one named as the end of the opening items when marked
        // When set, the "Open Server Trace File…" item gets the object name that marks the end of
        // the opening items.
        bool marked;
        bool hook;
        QStringList fileAfter;
    };
    const QString trace = u"New Profiler Trace\u2026"_s;
    const Case cases[] = {
        {"after the opening items",
         {u"Open\u2026"_s, u"Open Server Trace File\u2026"_s, u"Close"_s},
         true,
         true,
         {u"Open\u2026"_s, u"Open Server Trace File\u2026"_s, trace, u"Close"_s, u"Settings\u2026"_s,
          u"Quit"_s}},
        {"no opening items: at the top",
         {u"Close"_s},
         false,
         true,
         {trace, u"Close"_s, u"Settings\u2026"_s, u"Quit"_s}},
        {"no hook: no item",
         {u"Open Server Trace File\u2026"_s},
         true,
         false,
         {u"Open Server Trace File\u2026"_s, u"Settings\u2026"_s, u"Quit"_s}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QWidget window;
        auto* bar = new QMenuBar(&window);
        QMenu* file = bar->addMenu(u"&File"_s);
        for (const QString& title : c.fileBefore) {
            QAction* a = file->addAction(title);
            if (c.marked && title == u"Open Server Trace File\u2026"_s)
                a->setObjectName(u"openServerTraceFileCommand"_s);
        }
        RecordingCommands commands;
        StudioCommands::addToMenus(bar, {.actions = commands, .newProfilerTrace = c.hook});
        QStringList titles;
        // Separators are skipped, so fileAfter lists titled items only. In the first row three
        // titles go in, the trace item lands at index 2, and Settings and Quit close the list of
        // six.
        for (QAction* a : file->actions())
            if (!a->isSeparator()) titles << a->text();
        EXPECT_EQ(titles, c.fileAfter);
        // Without the hook no title matches, nothing is triggered, and the count below stays 0.
        for (QAction* a : file->actions())
            if (a->text() == trace) {
                EXPECT_TRUE(a->shortcut().isEmpty());
                a->trigger();
            }
        EXPECT_EQ(commands.profilerTraces, c.hook ? 1 : 0);
        // It asks over the window whose bar holds it.
        EXPECT_EQ(commands.profilerTraceWindows,
                  c.hook ? std::vector<QWidget*>{&window} : std::vector<QWidget*>{});
    }
}

#include "StudioUI/Shell/StudioCommands.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMenuBar>
#include <QTest>
#include <gtest/gtest.h>

using namespace orvek;
using namespace Qt::Literals::StringLiterals;

TEST(StudioCommandsTests, SettingsAndQuitCarryTheirShortcutsAndRunTheirHooks) {
    int settings = 0, quit = 0;
    StudioCommandHooks hooks;
    hooks.settings = [&] { ++settings; };
    hooks.quit = [&] { ++quit; };
    QObject owner;
    QAction* s = StudioCommands::settingsAction(hooks, &owner);
    QAction* q = StudioCommands::quitAction(hooks, &owner);
    EXPECT_EQ(s->text(), u"Settings…"_s);
    EXPECT_EQ(s->shortcut(), QKeySequence(u"Ctrl+,"_s));
    EXPECT_EQ(q->shortcut(), QKeySequence(u"Ctrl+Q"_s));
    s->trigger();
    q->trigger();
    EXPECT_EQ(settings, 1);
    EXPECT_EQ(quit, 1);
}

TEST(StudioCommandsTests, CheckForUpdatesFollowsAboutOnlyWhenTheBuildOffersIt) {
    QObject owner;
    StudioCommandHooks hooks;
    const auto without = StudioCommands::helpActions(hooks, &owner);
    ASSERT_EQ(without.size(), 1);
    EXPECT_EQ(without[0]->text(), u"About Orvek Riva Dovero"_s);
    int checks = 0;
    hooks.checkForUpdates = [&] { ++checks; };
    const auto with = StudioCommands::helpActions(hooks, &owner);
    ASSERT_EQ(with.size(), 2);
    EXPECT_EQ(with[1]->text(), u"Check for Updates…"_s);
    EXPECT_TRUE(with[1]->shortcut().isEmpty());
    with[1]->trigger();
    EXPECT_EQ(checks, 1);
}

TEST(StudioCommandsTests, EditItemsActOnTheFocusedField) {
    QWidget window;
    auto* field = new QLineEdit(u"SELECT 1"_s, &window);
    window.show();
    QApplication::setActiveWindow(&window);
    field->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == field; }));
    const auto edit = StudioCommands::editActions(&window);
    ASSERT_EQ(edit.size(), 6);
    EXPECT_EQ(edit[5]->text(), u"Select All"_s);
    edit[5]->trigger();
    EXPECT_EQ(field->selectedText(), u"SELECT 1"_s);
    edit[2]->trigger(); // Cut
    EXPECT_TRUE(field->text().isEmpty());
    edit[0]->trigger(); // Undo
    EXPECT_EQ(field->text(), u"SELECT 1"_s);

    QMenuBar bar;
    StudioCommands::fillMenus(&bar, {});
    QStringList menus;
    for (QAction* a : bar.actions())
        menus << a->text();
    EXPECT_EQ(menus, (QStringList{u"&File"_s, u"&Edit"_s, u"&View"_s, u"&Help"_s}));
}

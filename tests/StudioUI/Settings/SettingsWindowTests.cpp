/*
 * Drives the settings window and its panes with simulated keys, clicks, focus changes and wheel
 * turns, then checks both what is shown and what reached the defaults. Windows and panes are built
 * from the fixture's services(), so an edit lands in the test's own defaults file and is read back
 * through the AppSettings keys. The chosen tab lives in a SettingsNavigation, which the window
 * refers to and which can serve several windows, so it is declared before them. Tests that depend
 * on real focus wait for the window to become active before sending input.
 */
#include "SettingsTestSupport.h"

#include "StudioUI/Settings/EditorSettingsPane.h"
#include "StudioUI/Settings/GeneralSettingsPane.h"
#include "StudioUI/Settings/GroupedNumberField.h"
#include "StudioUI/Settings/SettingsWindow.h"

#include "AppLogic/Settings/AppSettings.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFocusEvent>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabWidget>
#include <QTest>
#include <QWheelEvent>

using namespace orvek;
using namespace orvek::testing;

namespace {

// Selecting everything first makes the keys replace the old text. If the field refuses the keys,
// the old text stays. Nothing is committed here: the caller follows with Return or leave().
void type(GroupedNumberField* field, const QString& text) {
    field->selectAll();
    QTest::keyClicks(field, text);
}

// Sends the focus-out event alone without moving the focus, so it works on a pane that was never
// shown.
void leave(QWidget* field) {
    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
    QApplication::sendEvent(field, &out);
}

} // namespace

using SettingsWindowTests = SettingsFixture;

TEST_F(SettingsWindowTests, TabsFollowTheNavigationBothWaysInTheirOrder) {
    SettingsNavigation navigation;
    navigation.setPane(SettingsPane::ai);
    SettingsWindow window(services(), navigation);
    QTabWidget* tabs = window.tabs();
    ASSERT_EQ(tabs->count(), 8);
    const QStringList titles{u"General"_s,  u"Highlighting"_s, u"Editor"_s,        u"Formatting"_s,
                             u"Snippets"_s, u"Keyboard"_s,     u"Code Analysis"_s, u"AI"_s};
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(tabs->tabText(i), titles[i]);
        EXPECT_EQ(tabs->widget(i)->size(), QSize(860, 600)) << i;
        // The cast relies on the SettingsPane values running from 0 in tab order; the
        // int(SettingsPane::...) comparisons below rely on the same.
        EXPECT_NE(window.pane(SettingsPane(i)), nullptr) << i;
    }
    EXPECT_EQ(tabs->currentIndex(), int(SettingsPane::ai)); // opens on the chosen tab
    tabs->setCurrentIndex(int(SettingsPane::snippets));     // the user chooses a tab
    EXPECT_EQ(navigation.pane(), SettingsPane::snippets);
    navigation.setPane(SettingsPane::keyboard); // set from elsewhere while open
    EXPECT_EQ(tabs->currentIndex(), int(SettingsPane::keyboard));
    // A window opened again within the run shows the tab last chosen.
    SettingsWindow again(services(), navigation);
    EXPECT_EQ(again.tabs()->currentIndex(), int(SettingsPane::keyboard));
    // A new navigation starts at General although another one stands at Keyboard: the choice is
    // held by the object, not shared between them.
    EXPECT_EQ(SettingsNavigation().pane(), SettingsPane::general);
}

TEST_F(SettingsWindowTests, RowsInMemoryShowGroupedAndReturnWritesTheClampedValueBack) {
    GeneralSettingsPane pane(services());
    GroupedNumberField* field = pane.rowsField();
    // Nothing is stored yet, so this is the default, already grouped.
    EXPECT_EQ(field->text(), u"200,000"_s);

    struct Case {
        QString typed;
        qint64 stored;
        QString shown;
    };
    // One value below the range, one above it and one inside it. 500 is raised to 1,000, 9999999
    // is lowered to 5,000,000, and the comma typed in "250,000" is dropped before the number is
    // stored.
    for (const Case& c : {Case{u"500"_s, 1000, u"1,000"_s}, Case{u"9999999"_s, 5000000, u"5,000,000"_s},
                          Case{u"250,000"_s, 250000, u"250,000"_s}}) {
        type(field, c.typed);
        QTest::keyClick(field, Qt::Key_Return);
        EXPECT_EQ(defaults->integer(AppSettings::maxRowsKey()), c.stored) << c.typed.toStdString();
        EXPECT_EQ(field->text(), c.shown);
    }
    // Leaving the field stores the value as typed; readers clamp it.
    type(field, u"500"_s);
    leave(field);
    EXPECT_EQ(defaults->integer(AppSettings::maxRowsKey()), 500);
    EXPECT_EQ(AppSettings::maxRows(*defaults), 1000);
    // Letters are never taken.
    type(field, u"abc"_s);
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_EQ(defaults->integer(AppSettings::maxRowsKey()), 1000); // the previous 500, clamped
    EXPECT_EQ(field->text(), u"1,000"_s);
}

TEST_F(SettingsWindowTests, GroupedNumbersUseCommasWhateverTheLocale) {
    const QLocale before;
    // German groups digits with dots, so formatting through the default locale would give
    // "1.234.567" and fail below. The default locale is global to the program, which is why it is
    // put back at the end.
    QLocale::setDefault(QLocale(QLocale::German));
    EXPECT_EQ(GroupedNumberField::grouped(1234567), u"1,234,567"_s);
    EXPECT_EQ(GroupedNumberField::grouped(999), u"999"_s);
    EXPECT_EQ(GroupedNumberField::grouped(1000), u"1,000"_s);
    GroupedNumberField field;
    field.setValue(5000000);
    EXPECT_EQ(field.text(), u"5,000,000"_s);
    QLocale::setDefault(before);
}

TEST_F(SettingsWindowTests, TheSchemaSwitchStoresItsValue) {
    GeneralSettingsPane pane(services());
    EXPECT_FALSE(pane.groupBySchemaSwitch()->isChecked());
    pane.groupBySchemaSwitch()->click();
    EXPECT_EQ(defaults->boolean(AppSettings::groupBySchemaKey()), true);
    pane.groupBySchemaSwitch()->click();
    EXPECT_EQ(defaults->boolean(AppSettings::groupBySchemaKey()), false);
}

namespace {

// One notch of the wheel, down, over the middle of a widget, as the platform delivers it.
void wheelDownOver(QWidget* widget) {
    const QPointF at = QRectF(widget->rect()).center();
    // An angle delta of 120 is fifteen degrees, one notch of a common wheel; the minus sign turns
    // it towards the user. The pixel delta is left null, as with a plain mouse wheel.
    QWheelEvent wheel(at, widget->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    // A wheel event the widget ignores is passed on by QApplication to its parents; that is how a
    // turn over an unfocused control can reach the scroll area.
    QApplication::sendEvent(widget, &wheel);
}

} // namespace

// Scrolling down the Editor tab passes over a picker and a number field: the page scrolls and
// neither setting changes. Once the user has put the focus in one, the wheel turns it.
TEST_F(SettingsWindowTests, TheWheelScrollsThePageAndTurnsOnlyAFocusedControl) {
    SettingsNavigation navigation;
    navigation.setPane(SettingsPane::editor);
    SettingsWindow window(services(), navigation);
    window.show();
    window.activateWindow();
    // A widget reports hasFocus() only in the active window, so the focus checks below would fail
    // without this wait.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    auto* pane = qobject_cast<EditorSettingsPane*>(window.pane(SettingsPane::editor));
    ASSERT_NE(pane, nullptr);
    auto* page = pane->findChild<QScrollArea*>();
    ASSERT_NE(page, nullptr);
    QScrollBar* bar = page->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0) << "the Editor tab is taller than its area";
    // Parks the focus outside the page, so neither control under test starts out with it.
    window.tabs()->setFocus();

    // `value` reads the text the control shows now, and `middle` puts it where a downward turn can
    // still change it. A control already at its end would stay put and look as if it had ignored
    // the wheel.
    struct WheelCase {
        const char* name;
        QWidget* control;
        std::function<QString()> value;
        std::function<void()> middle;
    };
    const WheelCase cases[] = {
        {"the guard picker", pane->guardMenu(), [&] { return pane->guardMenu()->currentText(); },
         [&] { pane->guardMenu()->setCurrentIndex(0); }},
        {"the row cap", pane->rowCapField(), [&] { return pane->rowCapField()->text(); },
         [&] {
             GroupedNumberField* f = pane->rowCapField();
             f->setValue(f->minimum() + (f->maximum() - f->minimum()) / 2);
         }},
    };
    for (const WheelCase& c : cases) {
        SCOPED_TRACE(c.name);
        bar->setValue(0);
        page->ensureWidgetVisible(c.control);
        // Read after ensureWidgetVisible, which may itself move the bar; only movement caused by
        // the wheel should count.
        const int scrolled = bar->value();
        const QString before = c.value();
        const std::optional<QString> storedGuard = defaults->text(AppSettings::dmlGuardKey());
        const std::optional<qint64> storedCap = defaults->integer(AppSettings::editorRowCapKey());
        ASSERT_FALSE(c.control->hasFocus());
        // A turn over it does not give it the focus first (which would hand it the turn).
        EXPECT_NE(c.control->focusPolicy() & Qt::WheelFocus, Qt::WheelFocus);
        // The focus policies are overlapping bit sets: StrongFocus is 11 and WheelFocus is 15, the
        // same bits plus 4. Comparing the masked value with the whole constant tells them apart:
        // 11 & 15 is 11, not 15, so a StrongFocus control passes both checks.
        EXPECT_EQ(c.control->focusPolicy() & Qt::StrongFocus, Qt::StrongFocus);
        wheelDownOver(c.control);
        EXPECT_EQ(c.value(), before);
        EXPECT_EQ(defaults->text(AppSettings::dmlGuardKey()), storedGuard);
        EXPECT_EQ(defaults->integer(AppSettings::editorRowCapKey()), storedCap);
        EXPECT_GT(bar->value(), scrolled) << "the page scrolls instead";

        // Focused by the user: the wheel is the control's.
        c.control->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(c.control->hasFocus());
        c.middle(); // a value the wheel can move from
        const QString turning = c.value();
        // Taken after the focus change and middle(), since either could scroll the page.
        const int still = bar->value();
        wheelDownOver(c.control);
        EXPECT_NE(c.value(), turning);
        EXPECT_EQ(bar->value(), still);
        // Hands the focus back so that the next control also begins without it.
        window.tabs()->setFocus();
    }
}

// Escape and Ctrl+W close the window from wherever the focus is, as long as nothing there takes
// the key for itself.
TEST_F(SettingsWindowTests, EscapeAndCtrlWCloseTheWindow) {
    struct CloseKeyCase {
        const char* name;
        SettingsPane pane;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
    };
    const CloseKeyCase cases[] = {
        {"Escape on the tabs", SettingsPane::general, Qt::Key_Escape, Qt::NoModifier},
        {"Escape in a text field", SettingsPane::snippets, Qt::Key_Escape, Qt::NoModifier},
        {"Ctrl+W on the tabs", SettingsPane::general, Qt::Key_W, Qt::ControlModifier},
        {"Ctrl+W in a text field", SettingsPane::snippets, Qt::Key_W, Qt::ControlModifier},
    };
    for (const CloseKeyCase& c : cases) {
        SCOPED_TRACE(c.name);
        SettingsNavigation navigation;
        navigation.setPane(c.pane);
        // Built anew for each case, because the key under test closes it.
        SettingsWindow window(services(), navigation);
        window.show();
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        QWidget* target = window.tabs();
        if (c.pane == SettingsPane::snippets) {
            target = window.pane(c.pane)->findChild<QLineEdit*>();
            ASSERT_NE(target, nullptr);
            // The field can be disabled while no editable snippet is selected, and a disabled
            // widget takes neither focus nor keys.
            target->setEnabled(true);
        }
        target->setFocus();
        QTest::keyClick(target, c.key, c.modifiers);
        EXPECT_FALSE(window.isVisible());
    }
}

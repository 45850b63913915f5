#include "SettingsTestSupport.h"

#include "StudioUI/Settings/GeneralSettingsPane.h"
#include "StudioUI/Settings/GroupedNumberField.h"
#include "StudioUI/Settings/SettingsWindow.h"

#include "AppLogic/Settings/AppSettings.h"

#include <QCheckBox>
#include <QFocusEvent>
#include <QLineEdit>
#include <QTabWidget>
#include <QTest>

using namespace orvek;
using namespace orvek::testing;

namespace {

void type(GroupedNumberField* field, const QString& text) {
    field->selectAll();
    QTest::keyClicks(field, text);
}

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
    EXPECT_EQ(SettingsNavigation().pane(), SettingsPane::general);
}

TEST_F(SettingsWindowTests, RowsInMemoryShowGroupedAndReturnWritesTheClampedValueBack) {
    GeneralSettingsPane pane(services());
    GroupedNumberField* field = pane.rowsField();
    EXPECT_EQ(field->text(), u"200,000"_s);

    struct Case {
        QString typed;
        qint64 stored;
        QString shown;
    };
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

/*
 * Drives the Editor tab's pane and its sections for table aliases, index names and guard levels
 * through their widgets, then reads the result back from the settings objects or the store beneath
 * them. Each change has to be in the settings by the next line, as no test presses a save button.
 * Menus are driven by emitting activated, text fields mostly by key clicks. What is stored and
 * what a reader returns can differ, because readers replace values out of range or unknown.
 */
#include "SettingsTestSupport.h"

#include "AppLogic/Settings/AppSettings.h"
#include "StudioUI/Settings/DestructiveGuardSection.h"
#include "StudioUI/Settings/EditorSettingsPane.h"
#include "StudioUI/Settings/GroupedNumberField.h"
#include "StudioUI/Settings/IndexNamingSection.h"
#include "StudioUI/Settings/TableAliasSection.h"

#include <QCheckBox>
#include <QComboBox>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>

using namespace orvek;
using namespace orvek::testing;

using EditorSettingsPaneTests = SettingsFixture;

TEST_F(EditorSettingsPaneTests, ItsThreeSettingsStoreWhatTheUserChooses) {
    EditorSettingsPane pane(services());
    // Nothing is stored yet, so these are the defaults, the row cap with its digits grouped.
    EXPECT_TRUE(pane.completionSwitch()->isChecked());
    EXPECT_EQ(pane.guardMenu()->currentText(), u"On every connection"_s);
    EXPECT_EQ(pane.rowCapField()->text(), u"100,000"_s);
    ASSERT_EQ(pane.guardMenu()->count(), 3);
    EXPECT_EQ(pane.guardMenu()->itemText(1), u"On production connections only"_s);
    EXPECT_EQ(pane.guardMenu()->itemText(2), u"Never"_s);

    pane.completionSwitch()->click();
    EXPECT_EQ(defaults->boolean(AppSettings::autoCompletionKey()), false);
    // Emitted by hand, since activated is the signal of a user's choice. The menu's Never is
    // stored as off, so the stored words don't follow the labels.
    pane.guardMenu()->activated(2);
    EXPECT_EQ(defaults->text(AppSettings::dmlGuardKey()), u"off"_s);
    pane.guardMenu()->activated(1);
    EXPECT_EQ(defaults->text(AppSettings::dmlGuardKey()), u"productionOnly"_s);

    // The row field stores what is committed, unclamped, and keeps showing it.
    for (const auto& [typed, stored, cap] :
         {std::tuple{u"50"_s, 50, 100}, std::tuple{u"10000000"_s, 10000000, 5000000}}) {
        // Selecting everything first makes the typed digits replace the old number instead of
        // being added to it.
        pane.rowCapField()->selectAll();
        QTest::keyClicks(pane.rowCapField(), typed);
        QTest::keyClick(pane.rowCapField(), Qt::Key_Return);
        EXPECT_EQ(defaults->integer(AppSettings::editorRowCapKey()), stored);
        // The limits apply on reading: 50 is stored as 50 but read as 100, and 10,000,000 is read
        // as 5,000,000. Code that needs the usable cap has to go through
        // AppSettings::editorRowCap, not the raw key.
        EXPECT_EQ(AppSettings::editorRowCap(*defaults), cap);
        EXPECT_EQ(pane.rowCapField()->value(), stored);
    }
}

TEST_F(EditorSettingsPaneTests, AGuardValueOfNoneOfTheThreeLeavesTheMenuUnchosen) {
    // An unknown word selects no entry in the menu, while the reader falls back to guarding every
    // connection, the strictest of the three.
    defaults->setText(AppSettings::dmlGuardKey(), u"sometimes"_s);
    EditorSettingsPane pane(services());
    EXPECT_EQ(pane.guardMenu()->currentIndex(), -1);
    EXPECT_EQ(AppSettings::dmlGuard(*defaults), DMLGuard::everyConnection);
}

using TableAliasSectionTests = SettingsFixture;

TEST_F(TableAliasSectionTests, StartsAtTheDefaultsWithRestoreDisabled) {
    TableAliasSection section(*aliases);
    EXPECT_EQ(section.styleMenu()->currentText(), u"First letters (Categories → cat)"_s);
    EXPECT_EQ(section.lettersStepper()->text(), u"Letters: 3"_s);
    EXPECT_FALSE(section.completionSwitch()->isChecked());
    EXPECT_EQ(section.prefixesField()->text(), u"tbl, vw"_s);
    EXPECT_TRUE(section.rowTexts().isEmpty());
    // Restore is enabled only while the settings differ from the defaults.
    EXPECT_FALSE(section.restoreButton()->isEnabled());
    EXPECT_TRUE(section.previewLabel()->text().startsWith(u"Categories → cat"_s));
    // A single word gives its first three letters, while a name of several capitalised words gives
    // one letter for each.
    EXPECT_TRUE(section.previewLabel()->text().contains(u"SalesOrderHeader → soh"_s));
}

TEST_F(TableAliasSectionTests, OneLetterDisablesTheStepperWhichKeepsItsValueAndStopsAtItsBounds) {
    TableAliasSection section(*aliases);
    // Set to a value other than the default 3, so that a stepper reset by the change of style
    // would be noticed.
    section.lettersStepper()->setValue(4);
    section.styleMenu()->activated(2);
    EXPECT_FALSE(section.lettersStepper()->isEnabled());
    EXPECT_EQ(aliases->config().letters, 4);
    section.styleMenu()->activated(1);
    EXPECT_TRUE(section.lettersStepper()->isEnabled());
    EXPECT_EQ(section.lettersStepper()->value(), 4);
    // The stepper clamps to 2 through 5: 9 is stored as 5 and 0 as 2.
    section.lettersStepper()->setValue(9);
    EXPECT_EQ(aliases->config().letters, 5);
    section.lettersStepper()->setValue(0);
    EXPECT_EQ(aliases->config().letters, 2);
    EXPECT_TRUE(defaults->contains(AliasSettings::key())); // each change stored at once
}

TEST_F(TableAliasSectionTests, IgnoredPrefixesAreParsedAtEveryKeystroke) {
    // Splits at commas, trims each piece and drops the empty ones, here the one between the two
    // commas. Case, repeated entries and blanks inside a piece are kept.
    EXPECT_EQ(TableAliasSection::parsePrefixes(u"tbl, vw ,, Tmp"_s),
              (QStringList{u"tbl"_s, u"vw"_s, u"Tmp"_s}));
    EXPECT_EQ(TableAliasSection::parsePrefixes(u"a b,\tc\t"_s), (QStringList{u"a b"_s, u"c"_s}));
    EXPECT_EQ(TableAliasSection::parsePrefixes(u"x, x"_s), (QStringList{u"x"_s, u"x"_s}));
    TableAliasSection section(*aliases);
    section.prefixesField()->selectAll();
    QTest::keyClicks(section.prefixesField(), u"tbl, vw ,, Tmp"_s);
    EXPECT_EQ(aliases->config().ignoredPrefixes, (QStringList{u"tbl"_s, u"vw"_s, u"Tmp"_s}));
    // The settings are right before editing ends. Finishing only tidies the text, rewriting it
    // from the parsed list with a comma and a space between entries.
    Q_EMIT section.prefixesField()->editingFinished();
    EXPECT_EQ(section.prefixesField()->text(), u"tbl, vw, Tmp"_s);
    section.prefixesField()->selectAll();
    QTest::keyClick(section.prefixesField(), Qt::Key_Delete);
    // An emptied field means no prefixes at all; it doesn't bring back tbl and vw.
    EXPECT_TRUE(aliases->config().ignoredPrefixes.isEmpty());
}

TEST_F(TableAliasSectionTests, CustomPairsAreAddedTrimmedListedInOrderAndRemoved) {
    TableAliasSection section(*aliases);
    section.newTableField()->setText(u" Products "_s);
    // Blanks alone count as an empty alias, so the pair can't be added yet.
    section.newAliasField()->setText(u"   "_s);
    EXPECT_FALSE(section.addButton()->isEnabled());
    section.newAliasField()->setText(u" prd "_s);
    ASSERT_TRUE(section.addButton()->isEnabled());
    section.addButton()->click();
    EXPECT_EQ(section.rowTexts(), QStringList{u"Products → prd"_s});
    EXPECT_TRUE(section.newTableField()->text().isEmpty());
    EXPECT_TRUE(section.newAliasField()->text().isEmpty());

    // Changed on the settings object, not through the section, whose rows must follow. Table names
    // match whatever their case, so this replaces Products and takes over the new spelling.
    aliases->setCustom(u"products"_s, u"p"_s);
    EXPECT_EQ(section.rowTexts(), QStringList{u"products → p"_s});
    aliases->setCustom(u"sales.Orders"_s, u"so"_s);
    aliases->setCustom(u"orders"_s, u"o"_s);
    // Rows are sorted by table name, not by when they were added: orders came last and stands
    // first. A name with a schema is an entry of its own beside the bare one.
    EXPECT_EQ(section.rowTexts(), (QStringList{u"orders → o"_s, u"products → p"_s, u"sales.Orders → so"_s}));

    section.removeRow(u"products"_s);
    EXPECT_EQ(section.rowTexts(), (QStringList{u"orders → o"_s, u"sales.Orders → so"_s}));
    EXPECT_TRUE(section.restoreButton()->isEnabled());
    section.restoreButton()->click();
    EXPECT_TRUE(section.rowTexts().isEmpty());
    // Restoring clears the custom pairs too, so the whole config equals a fresh one.
    EXPECT_EQ(aliases->config(), AliasConfig{});
    EXPECT_FALSE(section.restoreButton()->isEnabled());
}

using IndexNamingSectionTests = SettingsFixture;

TEST_F(IndexNamingSectionTests, EachKeystrokeIsStoredAndPreviewed) {
    IndexNamingSection section(*indexNaming);
    EXPECT_EQ(section.field(0)->text(), u"IX"_s);
    EXPECT_EQ(section.field(3)->text(), u"PK"_s);
    EXPECT_EQ(section.previewLabel()->text(),
              u"IX_Orders_CustomerId_Status\nUX_Orders_OrderNumber\nCIX_Orders_OrderDate\nPK_Orders"_s);
    EXPECT_FALSE(section.restoreButton()->isEnabled());

    section.field(0)->setFocus();
    // Puts the cursor behind IX without selecting it, so the X is appended and makes IXX.
    section.field(0)->end(false);
    QTest::keyClicks(section.field(0), u"X"_s);
    EXPECT_TRUE(section.restoreButton()->isEnabled());
    EXPECT_TRUE(section.previewLabel()->text().startsWith(u"IXX_Orders_CustomerId_Status"_s));
    // Decoded from the store itself, so it proves the keystroke was written and not just shown.
    // Reading the bytes relies on that write having happened.
    const auto stored = IndexNamingConfig::fromJsonData(*defaults->bytes(IndexNamingSettings::key()));
    ASSERT_TRUE(stored.has_value());
    EXPECT_EQ(stored->nonclustered, u"IXX"_s);

    QTest::keyClick(section.field(0), Qt::Key_Backspace); // back to the default
    EXPECT_FALSE(section.restoreButton()->isEnabled());

    section.field(3)->selectAll();
    QTest::keyClick(section.field(3), Qt::Key_Delete);
    // An empty prefix takes its underscore with it: the last line is Orders, not _Orders. The line
    // feed in the expected text makes sure the whole line is compared.
    EXPECT_TRUE(section.previewLabel()->text().endsWith(u"\nOrders"_s));
    section.field(1)->selectAll();
    QTest::keyClicks(section.field(1), u"ux"_s); // case counts
    EXPECT_TRUE(section.restoreButton()->isEnabled());
    // Two fields differ by now, the emptied one and the lower-case one. Restoring must reset the
    // settings and refill the fields.
    section.restoreButton()->click();
    EXPECT_EQ(indexNaming->config(), IndexNamingConfig{});
    EXPECT_EQ(section.field(3)->text(), u"PK"_s);
    EXPECT_FALSE(section.restoreButton()->isEnabled());

    // A new settings object over the same store reads the last change.
    IndexNamingSettings reread(defaults.get());
    EXPECT_EQ(reread.config(), IndexNamingConfig{});
}

TEST_F(EditorSettingsPaneTests, TheGuardLevelOfEachColourTagIsStoredAsChosen) {
    DestructiveGuardSection section(*defaults);
    QComboBox* production = section.levelMenu(ConnectionColorTag::production);
    ASSERT_NE(production, nullptr);
    // Compares the level held as the entry's data, so a reworded label doesn't break this test.
    EXPECT_EQ(production->currentData().toInt(), int(GuardLevel::typeName));
    EXPECT_EQ(section.levelMenu(ConnectionColorTag::development)->currentData().toInt(),
              int(GuardLevel::off));
    production->activated(production->findData(int(GuardLevel::ask)));
    EXPECT_EQ(AppSettings::destructiveGuard(*defaults).level(ConnectionColorTag::production),
              GuardLevel::ask);
    // Test has no stored level and still reads its default, so storing production's level leaves
    // the other tags alone.
    EXPECT_EQ(AppSettings::destructiveGuard(*defaults).level(ConnectionColorTag::test), GuardLevel::ask);
    DestructiveGuardSection again(*defaults);
    EXPECT_EQ(again.levelMenu(ConnectionColorTag::production)->currentData().toInt(), int(GuardLevel::ask));
}

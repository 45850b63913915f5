// The Formatting tab over a real profile store in a temporary defaults file: the list of built-in
// and own profiles, editing through every kind of control (a built-in first becoming its own
// copy), the steppers' bounds, the controls the river and tabs switch off, duplicate, rename in
// place, delete, the file menu and the live preview.

#include "../Settings/SettingsTestSupport.h"

#include "SQLKit/Format/SQLFormatter.h"
#include "StudioUI/Settings/FormattingProfilesPane.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>

using namespace orvek;
using namespace orvek::testing;

namespace {

// Runs the pane over the fixture's profile store and records what it asks of its host. Tests
// change either side, a control or the store, and check that the other one follows.
class FormattingPaneTests : public SettingsFixture {
protected:
    void SetUp() override {
        SettingsFixture::SetUp();
        pane = std::make_unique<FormattingProfilesPane>(
            *profiles, [this] { ++imports; }, [this](const QString& id) { exports.push_back(id); });
        // The pane has to be shown, because isVisible() on a child is true only when its parents
        // are visible as well.
        pane->resize(860, 600);
        pane->show();
    }
    // The pane holds on to the store it was built with, so it goes first, while the base fixture
    // still has that store.
    void TearDown() override { pane.reset(); }

    // The texts of one section's rows.
    QStringList sectionRows(int section) const {
        QStringList rows;
        QTreeWidgetItem* item = pane->list()->topLevelItem(section);
        for (int i = 0; i < item->childCount(); ++i)
            rows << item->child(i)->text(0);
        return rows;
    }
    // Gives an empty string when no row is current, so a lost selection fails a comparison and
    // doesn't crash the test.
    QString currentName() const {
        QTreeWidgetItem* item = pane->list()->currentItem();
        return item ? item->text(0) : QString();
    }
    // Index 0 is the import action and 1 the export action. It is read from the menu at each call,
    // so the text is the one for the profile selected now.
    QAction* menuAction(int index) const { return pane->fileMenu()->actions().at(index); }

    std::unique_ptr<FormattingProfilesPane> pane;
    int imports = 0;
    // The IDs handed to the export callback, in the order of the calls.
    std::vector<QString> exports;
};

} // namespace

TEST_F(FormattingPaneTests, WithNoOwnProfilesTheListShowsTheBuiltInsAndTheNote) {
    ASSERT_EQ(pane->list()->topLevelItemCount(), 2);
    EXPECT_EQ(pane->list()->topLevelItem(0)->text(0), u"Built-in"_s);
    EXPECT_EQ(sectionRows(0),
              (QStringList{u"Standard"_s, u"Compact"_s, u"Leading commas"_s, u"River"_s, u"Indented"_s}));
    EXPECT_EQ(pane->list()->topLevelItem(1)->text(0), u"My profiles"_s);
    // The note stands as the only row of the section until there is a profile of one's own.
    EXPECT_EQ(sectionRows(1), QStringList{u"Change any setting to save your own."_s});
    EXPECT_EQ(currentName(), u"Standard"_s);
    // Built-ins can't be renamed or deleted, but they can be duplicated, which is one way to get
    // an editable copy.
    EXPECT_FALSE(pane->renameButton()->isEnabled());
    EXPECT_FALSE(pane->deleteButton()->isEnabled());
    EXPECT_TRUE(pane->duplicateButton()->isEnabled());
    EXPECT_TRUE(pane->builtInNote()->isVisible());
    EXPECT_EQ(menuAction(0)->text(), u"Import Profile\u2026"_s);
    EXPECT_EQ(menuAction(1)->text(), u"Export \u201CStandard\u201D\u2026"_s);
    // A built-in shows its preset with upper case, indent 4 and width 100.
    EXPECT_EQ(pane->keywordsMenu()->currentText(), u"UPPER"_s);
    EXPECT_EQ(pane->indentStepper()->text(), u"Indent: 4 spaces"_s);
    EXPECT_EQ(pane->widthStepper()->text(), u"Line width: 100"_s);
    EXPECT_TRUE(pane->indentJoinsSwitch()->isChecked());
    EXPECT_EQ(pane->previewText()->toPlainText(), FormattingProfilesPane::preview(profiles->options()));
}

TEST_F(FormattingPaneTests, EditingABuiltInMakesItsCustomCopyAndSelectsIt) {
    // A name taken in another letter case makes the copy's name unique.
    ASSERT_TRUE(
        profiles->duplicate(FormatProfile::builtIn(SQLFormatStyle::compact).id, u"standard (CUSTOM)"_s));
    // Duplicating selected the new copy, so Standard is chosen again to make the next edit hit a
    // built-in.
    profiles->select(FormatProfile::builtIn(SQLFormatStyle::standard).id);
    const QString before = pane->previewText()->toPlainText();

    // The copy would be called "Standard (custom)". "standard (CUSTOM)" already takes that name
    // when letter case is ignored, so the copy gets " 2" at the end.
    pane->indentJoinsSwitch()->click();
    const FormatProfile selected = profiles->selected();
    EXPECT_FALSE(selected.isBuiltIn());
    EXPECT_EQ(selected.name, u"Standard (custom) 2"_s);
    // The copy carries its own set of rules, with indentJoins turned from true to false. The
    // built-in's rules must stay as they were, which the check on the Standard preset confirms.
    ASSERT_TRUE(selected.options.customRules.has_value());
    EXPECT_FALSE(selected.options.customRules->indentJoins);
    EXPECT_EQ(FormatProfile::builtIn(SQLFormatStyle::standard).options.rules().indentJoins, true);
    EXPECT_EQ(currentName(), u"Standard (custom) 2"_s);
    // The selection has to move along to the new row under "My profiles", or the next edit would
    // make yet another copy.
    EXPECT_EQ(pane->list()->currentItem()->parent(), pane->list()->topLevelItem(1));
    EXPECT_FALSE(pane->builtInNote()->isVisible());
    EXPECT_TRUE(pane->renameButton()->isEnabled());
    EXPECT_FALSE(pane->indentJoinsSwitch()->isChecked());
    EXPECT_NE(pane->previewText()->toPlainText(), before); // JOIN moved out
    EXPECT_EQ(pane->previewText()->toPlainText(), FormattingProfilesPane::preview(selected.options));
    // Stored at once, and its options mirrored for the format command.
    FormatProfileStore reread(*defaults);
    // A second store over the same defaults sees only what was written, so equality proves that
    // the edit was saved in full.
    EXPECT_EQ(reread.selected(), selected);
}

TEST_F(FormattingPaneTests, EveryKindOfControlIsOneEditOfTheSelectedCopy) {
    // The edits start from an own copy, because on a built-in the first one would create a copy
    // and change the selected ID.
    ASSERT_TRUE(profiles->duplicate(FormatProfile::builtIn(SQLFormatStyle::standard).id));
    const QString id = profiles->selectedID();
    struct Case {
        const char* what;
        std::function<void()> act;
        std::function<bool(const FormatOptions&)> holds;
    };
    // The cases run in this order on one profile, so the edits add up and each check reads only
    // the field it changed. The numbers follow from Standard: indent 4 plus one step is 5, and
    // width 100 minus one step of 10 is 90.
    const std::vector<Case> cases{
        {"keywords", [&] { pane->keywordsMenu()->activated(1); },
         [](const FormatOptions& o) { return o.keywordCase == KeywordCase::lower; }},
        {"indent step", [&] { pane->indentStepper()->stepUp(); },
         [](const FormatOptions& o) { return o.indentWidth == 5; }},
        {"width step", [&] { pane->widthStepper()->stepDown(); },
         [](const FormatOptions& o) { return o.maxLineWidth == 90; }},
        {"lists", [&] { pane->listsMenu()->activated(1); },
         [](const FormatOptions& o) { return o.rules().lists == FormatRules::ListLayout::fitToWidth; }},
        {"where", [&] { pane->conditionsMenu()->activated(2); },
         [](const FormatOptions& o) {
             return o.rules().conditions == FormatRules::ConditionLayout::eachOnOwnLine;
         }},
        {"commas", [&] { pane->leadingCommasSwitch()->click(); },
         [](const FormatOptions& o) { return o.rules().leadingCommas; }},
        {"single item", [&] { pane->singleItemSwitch()->click(); },
         [](const FormatOptions& o) { return !o.rules().singleItemOnKeywordLine; }},
        {"on", [&] { pane->onNewLineSwitch()->click(); },
         [](const FormatOptions& o) { return o.rules().onOnNewLine; }},
        {"clause body", [&] { pane->clauseBodySwitch()->click(); },
         [](const FormatOptions& o) { return o.rules().clauseBodyOnNewLine; }},
    };
    // After each edit the same profile must still be selected, and the preview must already show
    // the new options.
    for (const Case& c : cases) {
        c.act();
        EXPECT_EQ(profiles->selectedID(), id) << c.what;
        EXPECT_TRUE(c.holds(profiles->options())) << c.what;
        EXPECT_EQ(pane->previewText()->toPlainText(), FormattingProfilesPane::preview(profiles->options()))
            << c.what;
    }
    EXPECT_EQ(profiles->custom().size(), 1); // no further copies
    // Choosing the shown value again is no edit: a built-in stays itself.
    profiles->select(FormatProfile::builtIn(SQLFormatStyle::river).id);
    // Emitting activated() stands for the user picking an entry, even the one already shown.
    // Without a comparison against the current value this would turn River into a custom copy.
    pane->keywordsMenu()->activated(0);
    EXPECT_TRUE(profiles->selected().isBuiltIn());
}

TEST_F(FormattingPaneTests, TheSteppersKeepTheirBoundsAndTabsAndTheRiverSwitchOffWhatTheyOverrule) {
    // This first change already turns the built-in Standard into an own copy, and the later steps
    // edit that copy.
    pane->indentStepper()->setValue(1);
    pane->indentStepper()->stepDown();
    EXPECT_EQ(profiles->options().indentWidth, 1);
    // Ten steps up from 1 would reach 11, but the value stops at 8.
    for (int i = 0; i < 10; ++i)
        pane->indentStepper()->stepUp();
    EXPECT_EQ(profiles->options().indentWidth, 8);
    // 40 is the lower bound of the width. A step is 10, so stepping down would give 30 and is
    // refused.
    pane->widthStepper()->setValue(40);
    pane->widthStepper()->stepDown();
    EXPECT_EQ(profiles->options().maxLineWidth, 40);
    pane->widthStepper()->setFocus();
    // The Up key takes the same step of 10 as the arrow button and lands on 50.
    QTest::keyClick(pane->widthStepper(), Qt::Key_Up);
    EXPECT_EQ(profiles->options().maxLineWidth, 50);
    // From 50 the upper bound of 200 is reached after 15 steps, and the other five change nothing.
    for (int i = 0; i < 20; ++i)
        pane->widthStepper()->stepUp();
    EXPECT_EQ(profiles->options().maxLineWidth, 200);
    EXPECT_EQ(pane->widthStepper()->text(), u"Line width: 200"_s);

    EXPECT_TRUE(pane->indentStepper()->isEnabled());
    // With tabs the number of spaces has no effect, so the indent stepper is switched off.
    pane->tabsSwitch()->click();
    EXPECT_TRUE(profiles->options().rules().useTabs);
    EXPECT_FALSE(pane->indentStepper()->isEnabled());

    // Turned on before the river, so that the checks below can see a disabled switch keep its own
    // value.
    pane->onNewLineSwitch()->click();
    pane->riverSwitch()->click();
    EXPECT_TRUE(profiles->options().rules().riverAlignment);
    EXPECT_FALSE(pane->layoutGroup()->isEnabled());
    EXPECT_FALSE(pane->onNewLineSwitch()->isEnabled());
    EXPECT_TRUE(pane->onNewLineSwitch()->isChecked()); // still shows its value
    // The river switch must stay enabled while it disables the others, or there would be no way to
    // turn it off again here.
    EXPECT_TRUE(pane->riverSwitch()->isEnabled());
}

TEST_F(FormattingPaneTests, DuplicateRenameAndDeleteWorkOnTheSelection) {
    QTest::mouseClick(pane->duplicateButton(), Qt::LeftButton);
    EXPECT_EQ(profiles->selected().name, u"Standard copy"_s);
    // The copy became the selection, so Standard is chosen again. The second copy then starts from
    // the same name and has to be numbered.
    profiles->select(FormatProfile::builtIn(SQLFormatStyle::standard).id);
    QTest::mouseClick(pane->duplicateButton(), Qt::LeftButton);
    EXPECT_EQ(profiles->selected().name, u"Standard copy 2"_s);
    EXPECT_EQ(sectionRows(1), (QStringList{u"Standard copy"_s, u"Standard copy 2"_s}));
    EXPECT_EQ(menuAction(1)->text(), u"Export \u201CStandard copy 2\u201D\u2026"_s);

    struct Case {
        QString typed;
        QString expected;
    };
    // Each case goes on from the name the one before left. Blank or empty input keeps the old
    // name, and "  Reports " loses its outer spaces. "standard COPY" matches the other profile,
    // "Standard copy", when letter case is ignored, so it is stored as "standard COPY 2" with the
    // letters as typed.
    for (const Case& c :
         {Case{u"   "_s, u"Standard copy 2"_s}, Case{QString(), u"Standard copy 2"_s},
          Case{u"  Reports "_s, u"Reports"_s}, Case{u"standard COPY"_s, u"standard COPY 2"_s}}) {
        QTest::mouseClick(pane->renameButton(), Qt::LeftButton);
        // The field exists only during a rename, so it is fetched anew in each round.
        QLineEdit* field = pane->renameField();
        ASSERT_NE(field, nullptr) << c.typed.toStdString();
        EXPECT_EQ(field->placeholderText(), u"Name"_s);
        EXPECT_EQ(field->text(), profiles->selected().name);
        field->selectAll();
        QTest::keyClick(field, Qt::Key_Backspace);
        QTest::keyClicks(field, c.typed);
        QTest::keyClick(field, Qt::Key_Return);
        // Lets queued events run before the checks that the rename has ended and its field is
        // gone.
        QCoreApplication::processEvents();
        EXPECT_TRUE(pane->renaming().isEmpty());
        EXPECT_EQ(pane->renameField(), nullptr);
        EXPECT_EQ(profiles->selected().name, c.expected) << c.typed.toStdString();
        EXPECT_EQ(currentName(), c.expected);
    }

    // Choosing another row leaves a rename in progress where it is.
    QTest::mouseClick(pane->renameButton(), Qt::LeftButton);
    // renaming() is the ID of the profile being renamed and is empty when there is none. It is
    // kept here to find that profile again below.
    const QString renamed = pane->renaming();
    // Making a row current in the list also selects its profile in the store, just as a click
    // would.
    pane->list()->setCurrentItem(pane->row(FormatProfile::builtIn(SQLFormatStyle::compact).id));
    EXPECT_EQ(profiles->selectedID(), FormatProfile::builtIn(SQLFormatStyle::compact).id);
    EXPECT_EQ(pane->keywordsMenu()->currentText(), u"UPPER"_s);
    EXPECT_EQ(pane->renaming(), renamed);
    EXPECT_NE(pane->renameField(), nullptr);

    profiles->select(renamed);
    // Deleting the profile that is being renamed ends the rename too. The selection falls back to
    // the built-in Standard and not to the copy that is left.
    QTest::mouseClick(pane->deleteButton(), Qt::LeftButton);
    EXPECT_EQ(profiles->selectedID(), FormatProfile::builtIn(SQLFormatStyle::standard).id);
    EXPECT_EQ(currentName(), u"Standard"_s);
    EXPECT_EQ(pane->renameField(), nullptr);
    EXPECT_EQ(sectionRows(1), QStringList{u"Standard copy"_s});
}

TEST_F(FormattingPaneTests, TheFileMenuCallsTheHostWithTheSelectedProfile) {
    menuAction(0)->trigger();
    EXPECT_EQ(imports, 1);
    menuAction(1)->trigger(); // built-ins can be exported too
    profiles->select(FormatProfile::builtIn(SQLFormatStyle::river).id);
    EXPECT_EQ(menuAction(1)->text(), u"Export \u201CRiver\u201D\u2026"_s);
    menuAction(1)->trigger();
    // The host receives the profile's ID, not its name, and the one that was selected when the
    // action was triggered.
    EXPECT_EQ(exports, (std::vector<QString>{FormatProfile::builtIn(SQLFormatStyle::standard).id,
                                             FormatProfile::builtIn(SQLFormatStyle::river).id}));
}

TEST_F(FormattingPaneTests, ThePreviewIsTheSampleFormattedWithTheSelectedOptions) {
    const QStringList lines = FormattingProfilesPane::sample().split(u'\n');
    // Fixes the shape of the sample, whose `select` in the first line is in lower case.
    ASSERT_EQ(lines.size(), 4);
    EXPECT_TRUE(lines[0].startsWith(u"with recent as (select CustomerId"_s));
    EXPECT_TRUE(lines[3].endsWith(u"where Id = @id"_s));
    for (SQLFormatStyle style :
         {SQLFormatStyle::standard, SQLFormatStyle::leadingCommas, SQLFormatStyle::river}) {
        // Selecting in the store is enough: the pane follows and renders the preview again.
        profiles->select(FormatProfile::builtIn(style).id);
        const QString shown = pane->previewText()->toPlainText();
        EXPECT_EQ(shown, SQLFormatter::format(FormattingProfilesPane::sample(), profiles->options()).value());
        // The sample's first line has `select` in lower case, so this rules out a preview that
        // shows the text unformatted.
        EXPECT_TRUE(shown.contains(u"SELECT"_s));
    }
}

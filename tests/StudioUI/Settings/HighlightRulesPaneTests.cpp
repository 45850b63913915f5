/*
 * Checks the list of highlight rules as a user edits it: the defaults, adding, typing, removing,
 * moving and recolouring. Each test builds a pane over the fixture's defaults and changes it
 * through its methods or child controls. What was saved is read back with HighlightRules::load(),
 * so the pane's own state isn't taken as proof. A spy on the shared notifier counts the saves,
 * which also shows when an action must not write.
 */
#include "SettingsTestSupport.h"

#include "StudioUI/Settings/HighlightRulesPane.h"
#include "StudioUI/Trace/RowConditionEditor.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>

using namespace orvek;
using namespace orvek::testing;

namespace {

class HighlightRulesPaneTests : public SettingsFixture {
protected:
    // The notifier is shared by the whole process, but googletest makes a new fixture for each
    // test, so the count starts at 0 and covers what the test's own panes post.
    std::unique_ptr<QSignalSpy> saves =
        std::make_unique<QSignalSpy>(&HighlightRulesNotifier::shared(), &HighlightRulesNotifier::changed);
};

// Marks a rule with a letter in its condition value, so that order() can spell a list as a word
// such as "BAC".
HighlightRule named(const char* letter) {
    HighlightRule rule = HighlightRules::newRule();
    rule.condition.value = QString::fromLatin1(letter);
    return rule;
}

QString order(const std::vector<HighlightRule>& rules) {
    QString out;
    for (const HighlightRule& rule : rules)
        out += rule.condition.value;
    return out;
}

} // namespace

TEST_F(HighlightRulesPaneTests, AFirstLaunchShowsTheTwoDefaultsAndWritesNothing) {
    HighlightRulesPane pane(*defaults);
    ASSERT_EQ(pane.rules().size(), 2u);
    EXPECT_EQ(pane.conditionEditor(0)->columnMenu()->currentText(), u"Duration (ms)"_s);
    EXPECT_EQ(pane.conditionEditor(0)->opMenu()->currentText(), u"≥"_s);
    EXPECT_EQ(pane.conditionEditor(0)->valueField()->text(), u"1000"_s);
    EXPECT_EQ(pane.colorMenu(0)->currentText(), u"Red"_s);
    EXPECT_EQ(pane.conditionEditor(1)->columnMenu()->currentText(), u"Reads"_s);
    EXPECT_EQ(pane.colorMenu(1)->currentText(), u"Orange"_s);
    // The defaults are shown without being stored, so a missing key still means that the user has
    // changed nothing.
    EXPECT_FALSE(defaults->contains(HighlightRules::key()));
    pane.restoreDefaults(); // equal: nothing written, nothing posted
    EXPECT_EQ(saves->count(), 0);
    EXPECT_FALSE(defaults->contains(HighlightRules::key()));
}

TEST_F(HighlightRulesPaneTests, AddRuleSavesAtOnceAndEachKeystrokeSavesAgain) {
    HighlightRulesPane pane(*defaults);
    pane.addRule();
    EXPECT_EQ(saves->count(), 1);
    // The new rule comes after the two defaults, at index 2.
    RowConditionEditor* editor = pane.conditionEditor(2);
    EXPECT_TRUE(editor->enabledBox()->isChecked());
    EXPECT_EQ(editor->columnMenu()->currentText(), u"Duration (ms)"_s);
    EXPECT_EQ(editor->opMenu()->currentText(), u"≥"_s);
    EXPECT_TRUE(editor->valueField()->text().isEmpty());
    EXPECT_EQ(editor->valueField()->toolTip(), u"Type a number. This condition is ignored until then."_s);
    EXPECT_EQ(pane.colorMenu(2)->currentText(), u"Yellow"_s);

    // addRule() made the first save, and the four typed digits add one each, which gives 5.
    QTest::keyClicks(editor->valueField(), u"1500"_s);
    EXPECT_EQ(saves->count(), 5); // 1, 15, 150, 1500
    EXPECT_TRUE(editor->valueField()->toolTip().isEmpty());
    const auto stored = HighlightRules::load(*defaults);
    ASSERT_EQ(stored.size(), 3u);
    EXPECT_EQ(stored[2].condition.value, u"1500"_s);
    EXPECT_TRUE(stored[2].condition.isValid());
}

TEST_F(HighlightRulesPaneTests, RemovingEveryRuleSavesAnEmptyListThatLoadsBackEmpty) {
    HighlightRulesPane pane(*defaults);
    // Loops over a copy, because removeRule() changes the list the pane returns.
    for (const HighlightRule& rule : std::vector(pane.rules()))
        pane.removeRule(rule.id);
    EXPECT_TRUE(pane.rules().empty());
    // A stored empty list differs from a missing key: it loads as empty and doesn't bring the
    // defaults back.
    EXPECT_TRUE(HighlightRules::load(*defaults).empty());
    HighlightRulesPane again(*defaults);
    EXPECT_TRUE(again.rules().empty());
    again.restoreDefaults();
    EXPECT_EQ(again.rules(), HighlightRules::defaults());
}

TEST_F(HighlightRulesPaneTests, MovesTakeTheOffsetsBeforeTheMove) {
    const std::vector<HighlightRule> abc{named("A"), named("B"), named("C")};
    struct Case {
        QList<int> sources;
        int destination;
        const char* expected;
    };
    // The destination counts positions in the list before anything is taken out. In ABC, moving
    // {0} to 2 puts A before C and gives BAC, and {0, 2} to 1 gathers A and C in front of B, which
    // gives ACB. Moving {1} to 1 or 2 changes nothing.
    for (const Case& c : {Case{{0}, 2, "BAC"}, Case{{0}, 3, "BCA"}, Case{{2}, 0, "CAB"}, Case{{1}, 1, "ABC"},
                          Case{{1}, 2, "ABC"}, Case{{0, 2}, 1, "ACB"}}) {
        auto rules = abc;
        HighlightRules::move(rules, c.sources, c.destination);
        EXPECT_EQ(order(rules), QString::fromLatin1(c.expected)) << c.expected;
    }
    HighlightRulesPane pane(*defaults);
    pane.moveRules({1}, 2); // onto itself: nothing saved
    EXPECT_EQ(saves->count(), 0);
    // The second default is the orange one, so orange at the front of the stored list shows that
    // the new order was saved.
    pane.moveRules({1}, 0);
    EXPECT_EQ(saves->count(), 1);
    EXPECT_EQ(HighlightRules::load(*defaults).front().color, HighlightColor::orange);
}

TEST_F(HighlightRulesPaneTests, ColourAndColumnChoicesAreSavedInPlace) {
    HighlightRulesPane pane(*defaults);
    pane.colorMenu(0)->activated(4);
    EXPECT_EQ(HighlightRules::load(*defaults).front().color, HighlightColor::blue);
    RowConditionEditor* editor = pane.conditionEditor(0);
    // The enum value is used as the menu index, so the column menu has to list the columns in the
    // order of the enum.
    editor->columnMenu()->activated(int(Column::text));
    // "≥" isn't offered for text: the column's first operator takes its place.
    EXPECT_EQ(HighlightRules::load(*defaults).front().condition.op, RowConditionOp::contains);
    EXPECT_EQ(editor->opMenu()->currentText(), u"contains"_s);
    editor->enabledBox()->click();
    EXPECT_FALSE(HighlightRules::load(*defaults).front().condition.isEnabled);
    // One save each for the colour, the column and the switch. The operator that changed along
    // with the column is part of the column's save.
    EXPECT_EQ(saves->count(), 3);
}

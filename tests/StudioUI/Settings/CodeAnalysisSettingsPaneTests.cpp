// The Code Analysis pane over a real settings file: every change is stored at once and runs the
// reload hook, a failed save alerts and shows the stored values again, and the custom rules open
// their sheets on the right rule.

#include "../Settings/SettingsTestSupport.h"

#include "SQLKit/Analysis/BuiltInRule.h"
#include "SQLKit/Analysis/CodeAnalyzer.h"
#include "StudioUI/Settings/AnalysisRuleRow.h"
#include "StudioUI/Settings/CodeAnalysisSettingsPane.h"
#include "StudioUI/Settings/CustomRuleEditor.h"
#include "StudioUI/Settings/CustomRuleTrial.h"
#include "StudioUI/Settings/JavaScriptRuleEditor.h"
#include "StudioUI/Settings/SettingsWindow.h"
#include "TextKit/TimeSource.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>

using namespace orvek;
using namespace orvek::testing;

namespace {

// Helpers over the fixture's store and reload counter. The tests drive the pane through its
// controls, then compare what the store loads, how often the reload hook ran and which alerts were
// shown.
class AnalysisPaneTests : public SettingsFixture {
protected:
    // Reads analysisStore at the time of the call, so a test that swaps the store has to do so
    // before it builds its pane.
    AnalysisSettingsAccess access() const { return {analysisStore, services().analysisChanged}; }
    // Goes through the store and not the pane, so a value that only the pane holds does not pass
    // for a saved one.
    CodeAnalysisSettings stored() const { return analysisStore->load(); }
    void store(const CodeAnalysisSettings& settings) const { ASSERT_TRUE(analysisStore->save(settings)); }

    // Picks an entry as a user would. QComboBox emits activated only for a user's choice and not
    // for setCurrentIndex, so the signal is sent by hand; without it, a handler of activated would
    // not run.
    static void choose(QComboBox* picker, AnalysisSeverity severity) {
        const int index = picker->findData(int(severity));
        picker->setCurrentIndex(index);
        Q_EMIT picker->activated(index);
    }
    template <typename T>
    static T* part(QWidget* row, const char* name) {
        // Null when there is no row or it has no such child, which the badge check uses to tell
        // that a part is absent.
        return row ? row->findChild<T*>(QString::fromLatin1(name)) : nullptr;
    }
    // The first match in the order of the built-in rules, or null when none fits. Choosing by
    // property keeps the tests free of fixed rule IDs.
    static const AnalysisRule* firstRule(const std::function<bool(const AnalysisRule&)>& wanted) {
        for (const AnalysisRule* rule : CodeAnalyzer::builtInRules())
            if (wanted(*rule)) return rule;
        return nullptr;
    }
    // Counts over everything shown so far, so the number grows with each failed save. Modals of
    // other kinds are passed over.
    static int alertsTitled(const QString& text) {
        int n = 0;
        for (const Modal::Shown& shown : Modal::shown())
            if (const auto* alert = std::get_if<ModalAlert>(&shown)) n += alert->text == text;
        return n;
    }
};

} // namespace

// The expected titles are worked out from the rules themselves. A category is added once, at its
// first rule, and one without rules gets no section.
TEST_F(AnalysisPaneTests, CategoriesWithRulesComeInTheirOrderThenCustomRulesAndLinters) {
    CodeAnalysisSettingsPane pane(access());
    QStringList expected;
    for (AnalysisCategory category : allAnalysisCategories)
        for (const AnalysisRule* rule : CodeAnalyzer::builtInRules())
            if (rule->category() == category) {
                expected << jsonText(category);
                break;
            }
    ASSERT_FALSE(expected.isEmpty());
    expected << u"Custom Rules"_s << u"External Linters"_s;
    EXPECT_EQ(pane.sectionTitles(), expected);
    for (const AnalysisRule* rule : CodeAnalyzer::builtInRules())
        EXPECT_NE(pane.ruleRow(rule->id()), nullptr) << rule->id().toStdString();
    // Filling the controls must not count as a change by the user, or merely opening the pane
    // would create the file.
    EXPECT_FALSE(QFile::exists(analysisStore->path())); // showing writes nothing
    EXPECT_EQ(*analysisReloads, 0);
}

TEST_F(AnalysisPaneTests, SwitchesAndPickersStoreOnlyWhatDiffersFromTheDefault) {
    // The steps below name Warning as the default, and a rule needing a schema could behave
    // differently, so the rule is chosen for both properties.
    const AnalysisRule* rule = firstRule([](const AnalysisRule& r) {
        return r.defaultSeverity() == AnalysisSeverity::warning && !r.needsSchema();
    });
    ASSERT_NE(rule, nullptr);
    const QString id = rule->id();
    CodeAnalysisSettingsPane pane(access());
    AnalysisRuleRow* row = pane.ruleRow(id);
    ASSERT_NE(row, nullptr);
    EXPECT_TRUE(row->toggle()->isChecked());
    EXPECT_EQ(row->severityPicker()->currentText(), u"Warning"_s);

    struct Step {
        std::function<void()> act;
        // No value means the file has no entry for the rule, which is not the same as an entry
        // that says off.
        std::optional<AnalysisSeverity> override; // what the file holds for the rule afterwards
        bool on;
        const char* shown;
    };
    // The steps run in order on one row, each from where the last one left it. From the default
    // Warning, the first click stores off and the second removes the entry again. Choosing Warning
    // after Info also removes it, since it equals the default.
    const std::vector<Step> steps = {
        {[&] { row->toggle()->click(); }, AnalysisSeverity::off, false, "Off"},
        {[&] { row->toggle()->click(); }, std::nullopt, true, "Warning"},
        {[&] { choose(row->severityPicker(), AnalysisSeverity::error); }, AnalysisSeverity::error, true,
         "Error"},
        {[&] { choose(row->severityPicker(), AnalysisSeverity::info); }, AnalysisSeverity::info, true,
         "Info"},
        {[&] { choose(row->severityPicker(), AnalysisSeverity::warning); }, std::nullopt, true, "Warning"},
        {[&] { choose(row->severityPicker(), AnalysisSeverity::off); }, AnalysisSeverity::off, false, "Off"},
    };
    int reloads = 0;
    for (size_t i = 0; i < steps.size(); ++i) {
        steps[i].act();
        const CodeAnalysisSettings now = stored();
        // A plain value() would give a default for a missing key and hide the difference between
        // no entry and a stored one.
        EXPECT_EQ(now.rules.contains(id) ? std::optional(now.rules.value(id)) : std::nullopt,
                  steps[i].override)
            << "step " << i;
        // Also shows that no other rule gained an entry along the way.
        EXPECT_EQ(now.rules.size(), steps[i].override ? 1 : 0) << "step " << i;
        EXPECT_EQ(row->toggle()->isChecked(), steps[i].on) << "step " << i;
        EXPECT_EQ(row->severityPicker()->currentText(), QString::fromLatin1(steps[i].shown)) << "step " << i;
        // One reload for each step. Switch and picker show the same value, so updating one after
        // the other changed must not be taken for a second change.
        EXPECT_EQ(*analysisReloads, ++reloads) << "step " << i;
    }
    EXPECT_TRUE(Modal::shown().empty());
}

TEST_F(AnalysisPaneTests, AnOverrideInAnotherLetterCaseGivesWayToTheChoice) {
    const AnalysisRule* rule = firstRule([](const AnalysisRule& r) { return !r.needsSchema(); });
    ASSERT_NE(rule, nullptr);
    CodeAnalysisSettings hand;
    // The same rule under a lower-case key, as someone editing the file by hand might write it.
    hand.rules.insert(rule->id().toLower(), AnalysisSeverity::off);
    store(hand);
    CodeAnalysisSettingsPane pane(access());
    choose(pane.ruleRow(rule->id())->severityPicker(), AnalysisSeverity::error);
    // The whole map is compared, so a leftover lower-case entry would fail. With both keys present
    // the rule would have two severities.
    EXPECT_EQ(stored().rules, (QMap<QString, AnalysisSeverity>{{rule->id(), AnalysisSeverity::error}}));
}

TEST_F(AnalysisPaneTests, ARuleOffByDefaultSwitchesOnAtWarning) {
    // Built here with a default of off, so the test does not depend on such a rule being among the
    // built-in ones.
    BuiltInRule quiet(u"ZZ001"_s, u"Quiet rule"_s, AnalysisCategory::style, AnalysisSeverity::off,
                      u"Says nothing unless asked."_s, u"Tests"_s, false, nullptr);
    AnalysisRuleRow row(quiet, 60);
    std::vector<AnalysisSeverity> set;
    QObject::connect(&row, &AnalysisRuleRow::severityChosen, &row,
                     [&](AnalysisSeverity s) { set.push_back(s); });
    // The row is used without a pane, so it has to be handed settings before it is clicked; empty
    // ones make it show the rule's default.
    row.showSettings(CodeAnalysisSettings{});
    EXPECT_FALSE(row.toggle()->isChecked());
    row.toggle()->click();
    row.toggle()->click();
    // Going back to the default would leave this rule off, so switching on picks warning instead.
    // The row only announces the choice, and storing is left to its listener.
    EXPECT_EQ(set, (std::vector{AnalysisSeverity::warning, AnalysisSeverity::off}));
}

TEST_F(AnalysisPaneTests, ARuleNeedingASchemaShowsOnAndSaysSoWhenDisclosed) {
    const AnalysisRule* rule = firstRule([](const AnalysisRule& r) {
        return r.needsSchema() && r.defaultSeverity() != AnalysisSeverity::off;
    });
    ASSERT_NE(rule, nullptr);
    CodeAnalysisSettingsPane pane(access());
    // A child of a hidden window reports isVisible() as false, so without this the checks after
    // the disclosure would fail.
    pane.show();
    AnalysisRuleRow* row = pane.ruleRow(rule->id());
    EXPECT_TRUE(row->toggle()->isChecked());
    // The picker lists the severities in the order of the enum, so an index can be compared with
    // the enum's number.
    EXPECT_EQ(row->severityPicker()->currentIndex(), int(rule->defaultSeverity()));
    EXPECT_FALSE(row->explanationLabel()->isVisible());
    row->disclosure()->click();
    EXPECT_TRUE(row->expanded());
    EXPECT_TRUE(row->explanationLabel()->isVisible());
    EXPECT_EQ(row->explanationLabel()->text(), rule->explanation());
    ASSERT_NE(row->schemaNote(), nullptr);
    EXPECT_TRUE(row->schemaNote()->isVisible());
    EXPECT_EQ(row->schemaNote()->text(), u"Off by default when the tab has no schema loaded."_s);
    const AnalysisRule* plain = firstRule([](const AnalysisRule& r) { return !r.needsSchema(); });
    // Rules that need no schema have no note at all, rather than a hidden one.
    EXPECT_EQ(pane.ruleRow(plain->id())->schemaNote(), nullptr);
}

TEST_F(AnalysisPaneTests, RestoreDefaultsKeepsEverythingButTheSeverities) {
    CodeAnalysisSettings mine;
    // Each group of settings is given something to lose: the main switch, a severity, a custom
    // rule and a linter.
    mine.enabled = false;
    mine.rules.insert(CodeAnalyzer::builtInRules().front()->id(), AnalysisSeverity::error);
    mine.customRules.push_back(CustomRuleSpec(u"CUST_1"_s, u"No deletes"_s, AnalysisSeverity::error,
                                              CustomRuleSpec::Scope::statement, u"DELETE"_s));
    mine.externalLinters.insert(u"sqlfluff"_s, true);
    store(mine);
    CodeAnalysisSettingsPane pane(access());
    EXPECT_FALSE(pane.enabledToggle()->isChecked());
    pane.restoreButton()->click();
    // Only the severities are emptied in the expected value, so the comparison fails if the button
    // touches any other setting.
    CodeAnalysisSettings expected = mine;
    expected.rules.clear();
    EXPECT_EQ(stored(), expected);
    EXPECT_EQ(*analysisReloads, 1);
    EXPECT_TRUE(Modal::shown().empty()); // without asking
}

TEST_F(AnalysisPaneTests, AnalyzingAsYouTypeChangesOnlyItsSwitch) {
    CodeAnalysisSettings mine;
    // Present only to show that saving the switch carries the custom rules along unchanged.
    mine.customRules.push_back(CustomRuleSpec(u"CUST_1"_s, u"m"_s));
    store(mine);
    CodeAnalysisSettingsPane pane(access());
    ASSERT_TRUE(pane.enabledToggle()->isChecked());
    pane.enabledToggle()->click();
    mine.enabled = false;
    EXPECT_EQ(stored(), mine);
    pane.enabledToggle()->click();
    EXPECT_TRUE(stored().enabled);
    // Two clicks are two saves, and each runs the hook once.
    EXPECT_EQ(*analysisReloads, 2);
}

TEST_F(AnalysisPaneTests, AFailedSaveAlertsReloadsAndShowsTheStoredValues) {
    // The settings folder is a file: nothing can be written under it.
    QFile blocker(path(u"blocked"_s));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // Has to come before the pane is built, since access() hands over the store that is set at
    // that moment.
    analysisStore = std::make_shared<CodeAnalysisSettingsStore>(path(u"blocked"_s), TimeSource::live());
    const AnalysisRule* rule = CodeAnalyzer::builtInRules().front();
    CodeAnalysisSettingsPane pane(access());
    AnalysisRuleRow* row = pane.ruleRow(rule->id());
    const bool before = row->toggle()->isChecked();

    // One change for each way of saving from the main pane: a rule's switch, its picker, the main
    // switch and the restore button.
    const std::vector<std::function<void()>> changes = {
        [&] { row->toggle()->click(); },
        [&] { choose(row->severityPicker(), AnalysisSeverity::error); },
        [&] { pane.enabledToggle()->click(); },
        [&] { pane.restoreButton()->click(); },
    };
    // All changes run on the same pane, so alerts and reloads add up: after the third change,
    // where i is 2, both stand at 3. Each change must also find the controls put back by the one
    // before it.
    for (size_t i = 0; i < changes.size(); ++i) {
        changes[i]();
        EXPECT_EQ(alertsTitled(u"Couldn't save the code analysis settings"_s), int(i) + 1) << i;
        EXPECT_EQ(*analysisReloads, int(i) + 1) << i; // the reload runs all the same
        // Nothing was ever stored, so the stored values are the defaults, and the controls return
        // to them instead of keeping the failed choice.
        EXPECT_EQ(row->toggle()->isChecked(), before) << i;
        EXPECT_EQ(row->severityPicker()->currentIndex(), int(rule->defaultSeverity())) << i;
        EXPECT_TRUE(pane.enabledToggle()->isChecked()) << i;
    }
    const auto* alert = std::get_if<ModalAlert>(&Modal::shown().front());
    ASSERT_NE(alert, nullptr);
    EXPECT_FALSE(alert->informativeText.isEmpty()); // the store's own words
    EXPECT_EQ(alert->style, ModalAlert::Style::warning);
}

TEST_F(AnalysisPaneTests, CustomRuleRowsShowIdBadgeSummaryAndSeverity) {
    CodeAnalysisSettings mine;
    mine.customRules.push_back(CustomRuleSpec(u"CUST_1"_s, u"No deletes"_s, AnalysisSeverity::error,
                                              CustomRuleSpec::Scope::statement, u"DELETE"_s));
    // With an empty message the row falls back to the script's path as its summary.
    CustomRuleSpec fromFile(u"JS_2"_s, QString(), AnalysisSeverity::info);
    fromFile.script = u"~/rules/nolock.js"_s;
    mine.customRules.push_back(fromFile);
    // No severity is given, so this row also shows the default of a new rule, which is warning.
    CustomRuleSpec inlined(u"JS_3"_s, u"Inline check"_s);
    inlined.js = u"function check(c) { return []; }"_s;
    mine.customRules.push_back(inlined);
    store(mine);
    CodeAnalysisSettingsPane pane(access());
    ASSERT_EQ(pane.customRuleRows(), 3);
    struct Expected {
        const char* summary;
        bool badge;
        const char* severity;
        const char* tip;
    };
    const Expected expected[] = {
        {"No deletes", false, "error", "Delete CUST_1"},
        {"~/rules/nolock.js", true, "info", "Delete JS_2"},
        {"Inline check", true, "warning", "Delete JS_3"},
    };
    for (int i = 0; i < 3; ++i) {
        QWidget* row = pane.customRuleRow(i);
        EXPECT_EQ(part<QLabel>(row, "summary")->text(), QString::fromUtf8(expected[i].summary)) << i;
        // The badge exists only on JavaScript rules, whether the script is in a file or inline; a
        // regex rule has no such label.
        EXPECT_EQ(part<QLabel>(row, "badge") != nullptr, expected[i].badge) << i;
        if (expected[i].badge) {
            EXPECT_EQ(part<QLabel>(row, "badge")->text(), u"JS"_s);
        }
        EXPECT_EQ(part<QLabel>(row, "severity")->text(), QString::fromLatin1(expected[i].severity)) << i;
        EXPECT_EQ(part<QToolButton>(row, "delete")->toolTip(), QString::fromLatin1(expected[i].tip)) << i;
    }
}

TEST_F(AnalysisPaneTests, DeletingIsAtOnceAndTheNextProposedIdCanClash) {
    CodeAnalysisSettings mine;
    mine.customRules = {CustomRuleSpec(u"CUST_1"_s, u"one"_s, AnalysisSeverity::warning,
                                       CustomRuleSpec::Scope::statement, u"ONE"_s),
                        CustomRuleSpec(u"CUST_2"_s, u"two"_s, AnalysisSeverity::warning,
                                       CustomRuleSpec::Scope::statement, u"TWO"_s)};
    store(mine);
    CodeAnalysisSettingsPane pane(access());
    // The rows are asked for again after each change, as the list shows the remaining rules
    // afterwards and the old row may be gone.
    part<QToolButton>(pane.customRuleRow(0), "delete")->click();
    ASSERT_EQ(stored().customRules.size(), 1u);
    EXPECT_EQ(stored().customRules.front().id, u"CUST_2"_s);
    EXPECT_TRUE(Modal::shown().empty()); // no confirmation
    EXPECT_EQ(pane.customRuleRows(), 1);

    pane.addCustomButton()->click();
    auto* sheet = qobject_cast<CustomRuleEditor*>(pane.sheet());
    ASSERT_NE(sheet, nullptr);
    // No index means the sheet holds a new rule, to be appended; an index would mean replacing the
    // rule at that place.
    EXPECT_FALSE(pane.editingIndex().has_value());
    // The proposed number is the count of custom rules plus one. With CUST_1 deleted one rule is
    // left, so the proposal is CUST_2, which that rule already has.
    EXPECT_EQ(sheet->idField()->text(), u"CUST_2"_s);
    // The clash is shown as soon as the sheet opens, and Save stays off until the ID is changed.
    EXPECT_EQ(sheet->problem(), u"Another custom rule has the ID CUST_2"_s);
    EXPECT_FALSE(sheet->saveButton()->isEnabled());
    sheet->cancelButton()->click();
    EXPECT_EQ(pane.sheet(), nullptr);
    EXPECT_FALSE(pane.editing().has_value());
    EXPECT_EQ(stored().customRules.size(), 1u); // Cancel stores nothing
}

TEST_F(AnalysisPaneTests, EditingReplacesItsPlaceEvenUnderANewId) {
    CodeAnalysisSettings mine;
    for (const char* id : {"CUST_1", "CUST_2", "CUST_3"})
        mine.customRules.push_back(CustomRuleSpec(QString::fromLatin1(id), u"m"_s, AnalysisSeverity::warning,
                                                  CustomRuleSpec::Scope::statement, u"X"_s));
    store(mine);
    CodeAnalysisSettingsPane pane(access());
    // The middle rule is edited, so a save that appended the rule or replaced the wrong one would
    // show in the order below.
    part<QPushButton>(pane.customRuleRow(1), "edit")->click();
    auto* sheet = qobject_cast<CustomRuleEditor*>(pane.sheet());
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(pane.editingIndex(), 1);
    EXPECT_FALSE(sheet->problem().has_value()); // its own ID is not taken
    // IDs are compared without regard to letter case, so cust_3 clashes with CUST_3. The message
    // repeats the ID as it was typed.
    sheet->idField()->setText(u"cust_3"_s);
    EXPECT_EQ(sheet->problem(), u"Another custom rule has the ID cust_3"_s);
    sheet->idField()->setText(u"NO_DELETE"_s);
    sheet->messageField()->setText(u"Deletes need a WHERE"_s);
    ASSERT_TRUE(sheet->saveButton()->isEnabled());
    sheet->saveButton()->click();
    const auto rules = stored().customRules;
    ASSERT_EQ(rules.size(), 3u);
    EXPECT_EQ(rules[0].id, u"CUST_1"_s);
    // The place in the list is kept by index and not by ID, so the rename neither moves the rule
    // nor leaves CUST_2 behind.
    EXPECT_EQ(rules[1].id, u"NO_DELETE"_s);
    EXPECT_EQ(rules[1].message, u"Deletes need a WHERE"_s);
    EXPECT_EQ(rules[2].id, u"CUST_3"_s);
    EXPECT_EQ(*analysisReloads, 1);
    EXPECT_EQ(pane.sheet(), nullptr);
    // The list shows the new message straight after the save, without the pane being opened again.
    EXPECT_EQ(part<QLabel>(pane.customRuleRow(1), "summary")->text(), u"Deletes need a WHERE"_s);
}

TEST_F(AnalysisPaneTests, NewRulesStartFromTheirTemplatesAndAreAppended) {
    CodeAnalysisSettingsPane pane(access());
    // Set on the pane before a sheet is opened, as the pane is what creates the JavaScript sheet.
    pane.setTrialPause(std::chrono::milliseconds(0));
    pane.addJavaScriptButton()->click();
    auto* js = qobject_cast<JavaScriptRuleEditor*>(pane.sheet());
    ASSERT_NE(js, nullptr);
    // No custom rules exist yet, so the number is 1.
    EXPECT_EQ(js->idField()->text(), u"JS_1"_s);
    EXPECT_EQ(js->titleField()->text(), u"Avoid NOLOCK"_s);
    EXPECT_EQ(js->scriptEditor()->toPlainText(), CustomRuleTrial::starterScript());
    // Eight lines: three of comments, then the function.
    EXPECT_EQ(CustomRuleTrial::starterScript().count(u'\n'), 7);
    EXPECT_TRUE(CustomRuleTrial::starterScript().startsWith(u"// context.text, context.tokens"_s));
    EXPECT_FALSE(CustomRuleTrial::starterScript().endsWith(u'\n'));
    EXPECT_FALSE(js->fromFile());
    // The template can be saved as it stands: its ID, title and script already make a complete
    // rule.
    js->saveButton()->click();

    pane.addCustomButton()->click();
    auto* regex = qobject_cast<CustomRuleEditor*>(pane.sheet());
    ASSERT_NE(regex, nullptr);
    // The count covers both kinds of rule. JS_1 is already stored, so the first regex rule is
    // offered as CUST_2 and not CUST_1.
    EXPECT_EQ(regex->idField()->text(), u"CUST_2"_s);
    EXPECT_TRUE(regex->messageField()->text().isEmpty());
    EXPECT_EQ(regex->severityPicker()->currentText(), u"Warning"_s);
    EXPECT_EQ(regex->scopePicker()->currentText(), u"Statement"_s);
    regex->messageField()->setText(u"Avoid NOLOCK hints"_s);
    regex->matchField()->setText(u"NOLOCK"_s);
    // The key goes to the sheet and not to the button, so it saves only through the default
    // button.
    QTest::keyClick(regex, Qt::Key_Return); // Save is the default button
    const auto rules = stored().customRules;
    ASSERT_EQ(rules.size(), 2u);
    EXPECT_EQ(rules[0].id, u"JS_1"_s);
    EXPECT_EQ(rules[0].js, CustomRuleTrial::starterScript());
    // An inline script is stored in js with script left unset; a rule read from a file has script
    // set instead.
    EXPECT_FALSE(rules[0].script.has_value());
    // Comparing the whole rule also covers the severity and scope that the sheet filled in by
    // itself.
    EXPECT_EQ(rules[1], CustomRuleSpec(u"CUST_2"_s, u"Avoid NOLOCK hints"_s, AnalysisSeverity::warning,
                                       CustomRuleSpec::Scope::statement, u"NOLOCK"_s));
    EXPECT_EQ(pane.customRuleRows(), 2);
}

TEST_F(AnalysisPaneTests, TheSettingsWindowShowsThePaneAndItFollowsTheFileWhenShown) {
    SettingsNavigation navigation;
    // The window, and the pane in it, is built before the file changes. The pane can therefore
    // show the new value only by reading the settings again when it is shown.
    SettingsWindow window(services(), navigation);
    auto* pane = qobject_cast<CodeAnalysisSettingsPane*>(window.pane(SettingsPane::codeAnalysis));
    ASSERT_NE(pane, nullptr);
    // Changed elsewhere (the editor's "Disable rule") while the tab was not shown.
    const QString id = CodeAnalyzer::builtInRules().front()->id();
    ASSERT_TRUE(analysisStore->disable(id));
    window.show();
    // The tabs stand in the order of the SettingsPane enum, so its number serves as the tab index.
    window.tabs()->setCurrentIndex(int(SettingsPane::codeAnalysis));
    QApplication::processEvents();
    // The rule was disabled through the store and not through the pane, so a pane still showing
    // its first reading would have the switch on.
    EXPECT_FALSE(pane->ruleRow(id)->toggle()->isChecked());
    EXPECT_TRUE(pane->findChildren<QLabel*>().size() > 0);
    // The hint may be in any label of the pane, so all are searched. The text is compared with its
    // tags, as the label keeps its rich text source.
    bool hintShown = false;
    for (QLabel* label : pane->findChildren<QLabel*>())
        hintShown |= label->text().contains(u"<code>-- orvek-disable-next-line ID</code>"_s);
    EXPECT_TRUE(hintShown);
}

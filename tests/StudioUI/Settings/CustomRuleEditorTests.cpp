// The regular-expression rule sheet: its checks as the user types, and the real analysis of its
// sample listing what the rule matches.

#include "StudioUI/Settings/CustomRuleEditor.h"
#include "StudioUI/Settings/CustomRuleTrial.h"

#include "OrvekUI/Modal/Modal.h"
#include "QStringPrinting.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

using namespace orvek;
using namespace Qt::Literals::StringLiterals;

namespace {

// Called without a match, it gives a rule that can't be saved yet: an empty pattern is itself a
// fault, so such a test has to fill the match field first. Severity and scope are fixed at warning
// and statement.
CustomRuleSpec regexSheetRule(const QString& message = u"Avoid NOLOCK"_s, const QString& match = QString()) {
    return CustomRuleSpec(u"CUST_1"_s, message, AnalysisSeverity::warning, CustomRuleSpec::Scope::statement,
                          match);
}

} // namespace

// Types the pattern key by key, then sets another at once with setText. Both ways have to re-run
// the analysis before the next line reads the results.
TEST(CustomRuleEditorTests, TheInitialSampleListsWhereThePatternMatches) {
    CustomRuleEditor sheet(regexSheetRule(), {});
    // isVisible() is false for a child of a window that isn't shown, so the label checks below
    // need the sheet on screen.
    sheet.show();
    EXPECT_EQ(sheet.sampleEditor()->toPlainText(),
              u"DELETE FROM dbo.Orders\nSELECT * FROM dbo.Orders WITH (NOLOCK)"_s);
    QTest::keyClicks(sheet.matchField(), u"NOLOCK"_s);
    EXPECT_FALSE(sheet.problem().has_value());
    EXPECT_EQ(sheet.matches(), QStringList{u"line 2: NOLOCK"_s});
    EXPECT_EQ(sheet.countLabel()->text(), u"1 match"_s);
    EXPECT_TRUE(sheet.countLabel()->isVisible());
    EXPECT_FALSE(sheet.problemLabel()->isVisible());
    EXPECT_EQ(sheet.shownMatches(), QStringList{u"line 2: NOLOCK"_s});
    EXPECT_TRUE(sheet.saveButton()->isEnabled());

    // Both lines, in text order, each with what matched.
    sheet.matchField()->setText(u"dbo\\.\\w+"_s);
    EXPECT_EQ(sheet.matches(), (QStringList{u"line 1: dbo.Orders"_s, u"line 2: dbo.Orders"_s}));
    EXPECT_EQ(sheet.countLabel()->text(), u"2 matches"_s);
}

TEST(CustomRuleEditorTests, TenMatchesAreCountedAndEightListed) {
    CustomRuleEditor sheet(regexSheetRule(u"Digits"_s, u"\\d"_s), {});
    sheet.sampleEditor()->setPlainText(u"SELECT 1, 2, 3, 4, 5\nSELECT 6, 7, 8, 9, 0"_s);
    EXPECT_EQ(sheet.matches().size(), 10);
    EXPECT_EQ(sheet.countLabel()->text(), u"10 matches"_s);
    const QStringList shown = sheet.shownMatches();
    ASSERT_EQ(shown.size(), 8);
    EXPECT_EQ(shown.front(), u"line 1: 1"_s);
    EXPECT_EQ(shown.back(), u"line 2: 8"_s);
}

TEST(CustomRuleEditorTests, FaultsShowInRedInsteadOfMatchesAndBlockSave) {
    // The first four members are what goes into the sheet's fields, and problem is the exact text
    // expected in the label.
    struct Case {
        const char* id;
        const char* message;
        const char* match;
        const char* unless;
        QString problem;
    };
    // One fault is reported at a time, so the order of the checks matters: the second row lacks
    // both message and pattern and expects the message to be named. The third shows that a message
    // of blanks counts as none.
    const Case cases[] = {
        {"CUST_1", "Avoid it", "", "", u"Custom rule 'CUST_1' has no match pattern"_s},
        {"CUST_1", "", "", "", u"Custom rule 'CUST_1' has no message"_s},
        {"CUST_1", "  \t", "X", "", u"Custom rule 'CUST_1' has no message"_s},
        {"CUST_1", "Avoid it", "(unclosed", "", u"Custom rule 'CUST_1': invalid match regex"_s},
        {"CUST_1", "Avoid it", "NOLOCK", "[", u"Custom rule 'CUST_1': invalid unless regex"_s},
        {"bad id", "Avoid it", "NOLOCK", "",
         u"Custom rule ID 'bad id' must be letters, digits, '_' or '-'"_s},
        {"taken", "Avoid it", "NOLOCK", "", u"Another custom rule has the ID taken"_s},
    };
    for (const Case& c : cases) {
        // The ID in use is given as TAKEN and the last case types taken, so IDs clash whatever
        // their case. The problem then quotes the ID as typed.
        CustomRuleEditor sheet(regexSheetRule(), {u"TAKEN"_s});
        sheet.show();
        sheet.idField()->setText(QString::fromUtf8(c.id));
        sheet.messageField()->setText(QString::fromUtf8(c.message));
        sheet.matchField()->setText(QString::fromUtf8(c.match));
        sheet.unlessField()->setText(QString::fromUtf8(c.unless));
        // problem() is an optional, so a sheet that finds no fault compares unequal here instead
        // of failing on an empty value.
        EXPECT_EQ(sheet.problem(), c.problem) << c.id << " " << c.match;
        EXPECT_TRUE(sheet.problemLabel()->isVisible());
        EXPECT_EQ(sheet.problemLabel()->text(), c.problem);
        EXPECT_FALSE(sheet.countLabel()->isVisible());
        EXPECT_TRUE(sheet.shownMatches().isEmpty());
        EXPECT_FALSE(sheet.saveButton()->isEnabled());
        int saves = 0;
        QObject::connect(&sheet, &CustomRuleEditor::ruleSaved, &sheet,
                         [&](const CustomRuleSpec&) { ++saves; });
        // Return goes to the sheet itself, as a dialog's key for its default button. A greyed Save
        // button alone wouldn't prove that the keyboard can't save a faulty rule.
        QTest::keyClick(&sheet, Qt::Key_Return);
        EXPECT_EQ(saves, 0);
    }
}

TEST(CustomRuleEditorTests, SilencedTextNeverMatches) {
    struct Case {
        const char* sample;
        const char* match;
        QStringList matches;
    };
    const Case cases[] = {
        // Strings and comments are blanked before the pattern runs.
        {"SELECT 'NOLOCK' -- nolock\nSELECT 1 /* NOLOCK */", "NOLOCK", {}},
        // A suppression comment above the line takes its match away.
        {"-- orvek-disable-next-line CUST_1\nSELECT * FROM t WITH (NOLOCK)\nSELECT * FROM u WITH (NOLOCK)",
         "NOLOCK",
         {u"line 3: NOLOCK"_s}},
    };
    for (const Case& c : cases) {
        // The suppression comment in the sample names CUST_1, the ID that regexSheetRule gives, so
        // the two have to be changed together.
        CustomRuleEditor sheet(regexSheetRule(u"Avoid NOLOCK"_s, QString::fromUtf8(c.match)), {});
        sheet.sampleEditor()->setPlainText(QString::fromUtf8(c.sample));
        EXPECT_EQ(sheet.matches(), c.matches) << c.sample;
    }
}

TEST(CustomRuleEditorTests, ARuleSwitchedOffMatchesNothing) {
    CustomRuleEditor sheet(regexSheetRule(u"Avoid NOLOCK"_s, u"NOLOCK"_s), {});
    // The initial sample holds one NOLOCK. Making sure it matches first shows that the empty list
    // below comes from the severity and not from the pattern.
    ASSERT_EQ(sheet.matches().size(), 1);
    sheet.severityPicker()->setCurrentIndex(sheet.severityPicker()->findText(u"Off"_s));
    EXPECT_TRUE(sheet.matches().isEmpty());
    EXPECT_EQ(sheet.countLabel()->text(), u"No matches"_s);
    // Off is a valid severity, not a fault: the rule finds nothing but can still be saved.
    EXPECT_TRUE(sheet.saveButton()->isEnabled());
}

TEST(CustomRuleEditorTests, SaveHandsOverTheEditedRuleWithEmptiedFieldsAbsent) {
    // Every optional part is filled in, and severity and scope differ from those of
    // regexSheetRule, so the checks below see the given rule and not the sheet's starting values.
    CustomRuleSpec given(u"CUST_4"_s, u"Old"_s, AnalysisSeverity::error, CustomRuleSpec::Scope::batch,
                         u"OLD"_s, u"KEEP"_s, u"Why it matters"_s);
    CustomRuleEditor sheet(given, {});
    EXPECT_EQ(sheet.severityPicker()->currentText(), u"Error"_s);
    EXPECT_EQ(sheet.scopePicker()->currentText(), u"Batch"_s);
    EXPECT_EQ(sheet.explanationField()->toPlainText(), u"Why it matters"_s);
    QStringList scopes;
    for (int i = 0; i < sheet.scopePicker()->count(); ++i)
        scopes << sheet.scopePicker()->itemText(i);
    EXPECT_EQ(scopes, (QStringList{u"Statement"_s, u"Batch"_s, u"File"_s}));

    sheet.unlessField()->clear();
    sheet.explanationField()->clear();
    // Index 2 is File, by the order of the scopes just checked.
    sheet.scopePicker()->setCurrentIndex(2);
    sheet.messageField()->setText(u"New"_s);
    // Stays empty unless the signal arrives, which keeps a missing signal apart from a wrong rule.
    std::optional<CustomRuleSpec> saved;
    QObject::connect(&sheet, &CustomRuleEditor::ruleSaved, &sheet,
                     [&](const CustomRuleSpec& rule) { saved = rule; });
    sheet.saveButton()->click();
    ASSERT_TRUE(saved.has_value());
    // The cleared fields come back as nullopt, not as empty strings. ID, severity and pattern
    // weren't touched and must pass through unchanged.
    EXPECT_EQ(*saved, CustomRuleSpec(u"CUST_4"_s, u"New"_s, AnalysisSeverity::error,
                                     CustomRuleSpec::Scope::file, u"OLD"_s, std::nullopt, std::nullopt));
    EXPECT_EQ(sheet.result(), QDialog::Accepted);
}

TEST(CustomRuleEditorTests, TrialLinesCountLinesByLineFeeds) {
    const QString sample = u"A\nB\r\nC"_s;
    EXPECT_EQ(CustomRuleTrial::lineNumber(sample, 0), 1);
    EXPECT_EQ(CustomRuleTrial::lineNumber(sample, 2), 2);
    EXPECT_EQ(CustomRuleTrial::lineNumber(sample, 5), 3);
    EXPECT_EQ(CustomRuleTrial::lineNumber(sample, 99), 3);
    EXPECT_EQ(CustomRuleTrial::matchCount(0), u"No matches"_s);
    EXPECT_EQ(CustomRuleTrial::matchCount(1), u"1 match"_s);
    EXPECT_EQ(CustomRuleTrial::matchCount(3), u"3 matches"_s);
}

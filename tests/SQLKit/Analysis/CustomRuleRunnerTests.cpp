/*
 * Exercises regular-expression rules in two ways: straight through the runner, and through the
 * whole analyzer, where they share the output with the built-in rules. In the direct tests a small
 * helper builds a fresh context per call, so no state passes from one run to the next; the outcome
 * comes back as findings paired with a severity, plus a list of problem texts. The analyzer tests
 * see the same findings turned into diagnostics, sorted by range and filtered by suppression
 * comments. Several expectations hang on exact offsets and counts, so the sample texts and the
 * expected values have to change together.
 */
#include "SQLKit/Analysis/AnalysisContext.h"
#include "SQLKit/Analysis/CodeAnalyzer.h"
#include "SQLKit/Analysis/CustomRuleRunner.h"

#include <QStringList>
#include <gtest/gtest.h>

using namespace orvek;
using namespace Qt::Literals::StringLiterals;
using namespace std::chrono_literals;

namespace {

CustomRuleSpec rule(const QString& id, const QString& match,
                    CustomRuleSpec::Scope scope = CustomRuleSpec::Scope::statement,
                    std::optional<QString> unless = std::nullopt) {
    // The spec is filled by position, so this line depends on the order of the fields. The message
    // is derived from the ID, which lets a test tell whose message a finding carries.
    return {id, u"Found "_s + id, AnalysisSeverity::warning, scope, match, std::move(unless)};
}

CustomRuleOutcome run(const QString& text, const std::vector<CustomRuleSpec>& rules,
                      const QHash<QString, AnalysisSeverity>& severities = {},
                      std::chrono::nanoseconds budget = CustomRuleRunner::budget) {
    // The context dies when this helper returns. The findings hold ranges, which the tests apply
    // to their own copy of the text.
    const AnalysisContext ctx(text);
    return CustomRuleRunner::run(rules, ctx, severities, budget);
}

// Turns ranges back into the text they cover, so that expectations can be read as words. The text
// must be the one the outcome was made from, or the offsets point at other characters.
QStringList marked(const QString& text, const CustomRuleOutcome& outcome) {
    QStringList out;
    for (const auto& [f, severity] : outcome.findings)
        out.push_back(text.mid(f.range.start, f.range.length()));
    return out;
}

} // namespace

TEST(CustomRuleRunner, PatternsFindUnitsOfTheirScope) {
    struct Case {
        const char* name;
        QString text;
        CustomRuleSpec rule;
        QStringList marked;
    };
    // Two batches split by GO: the first has one statement, the second has two, with the second
    // statement starting in the middle of a line. DELETE occurs three times, once as code, once in
    // a string and once in a comment, so a pattern that saw the raw text would report three places
    // instead of one.
    const QString two = u"select 1\nGO\nSELECT *\nFROM t; DELETE FROM t WHERE a = 'DELETE' -- DELETE\n"_s;
    const Case cases[] = {
        // "^" runs per statement: it matches at every statement start as well as at line starts.
        {"caret per statement",
         two,
         rule(u"S"_s, u"^\\w+"_s),
         {u"select"_s, u"SELECT"_s, u"FROM"_s, u"DELETE"_s}},
        {"caret per batch",
         two,
         rule(u"B"_s, u"^\\w+"_s, CustomRuleSpec::Scope::batch),
         {u"select"_s, u"SELECT"_s, u"FROM"_s}},
        // Whole-text mode: a match running from one statement into the next is not reported.
        {"across statements", u"SELECT * FROM a; SELECT * FROM b"_s, rule(u"X"_s, u"a; select"_s), {}},
        {"across in file scope",
         u"SELECT * FROM a; SELECT * FROM b"_s,
         rule(u"X"_s, u"a; select"_s, CustomRuleSpec::Scope::file),
         {u"a; SELECT"_s}},
        {"star in file scope",
         two,
         rule(u"F"_s, u"SELECT \\*"_s, CustomRuleSpec::Scope::file),
         {u"SELECT *"_s}},
        // Strings and comments are blank for patterns.
        {"masked", two, rule(u"D"_s, u"delete"_s), {u"DELETE"_s}},
        // An unless that matches anywhere in the unit silences the whole unit.
        {"unless",
         u"SELECT * FROM t WHERE 1 = 1; SELECT * FROM u"_s,
         rule(u"U"_s, u"select \\*"_s, CustomRuleSpec::Scope::statement, u"where"_s),
         {u"SELECT *"_s}},
        // An unless that doesn't compile is left out; the rule still runs.
        {"bad unless", u"SELECT 1"_s, rule(u"U"_s, u"select"_s, CustomRuleSpec::Scope::file, u"(("_s), {}},
    };
    // The comparison is of ordered lists, so a missing, extra or misplaced match fails the case.
    // Patterns ignore case here: "delete" is expected to mark "DELETE".
    for (const Case& c : cases) {
        const auto outcome = run(c.text, {c.rule});
        EXPECT_EQ(marked(c.text, outcome), c.marked) << c.name;
        for (const auto& [f, severity] : outcome.findings) {
            EXPECT_EQ(f.ruleID, c.rule.id);
            EXPECT_EQ(f.message, c.rule.message);
            // A regex finding has no fix and no severity of its own; the severity travels beside
            // it in the pair and comes from the rule or the configuration.
            EXPECT_FALSE(f.fix);
            EXPECT_FALSE(f.severity);
            EXPECT_EQ(severity, AnalysisSeverity::warning);
        }
    }
}

TEST(CustomRuleRunner, EmptyMatchesMarkOneUnitExceptAtTheEnd) {
    const QString text = u"SELECT 1"_s;
    // The lookahead matches at offset 7 without consuming anything. The empty range is widened by
    // one character to 7..8, which covers the "1".
    auto outcome = run(text, {rule(u"E"_s, u"(?=1)"_s, CustomRuleSpec::Scope::file)});
    ASSERT_EQ(outcome.findings.size(), 1u);
    EXPECT_EQ(outcome.findings[0].first.range, (TextRange{7, 8}));
    // Here the empty match is at offset 8, the end of the text, where there is no character left
    // to widen over, so the range stays empty.
    outcome = run(text, {rule(u"E"_s, u"$"_s, CustomRuleSpec::Scope::file)});
    ASSERT_EQ(outcome.findings.size(), 1u);
    EXPECT_EQ(outcome.findings[0].first.range, (TextRange{8, 8}));
}

TEST(CustomRuleRunner, SeveritiesProblemsAndSkippedRules) {
    const QString text = u"SELECT 1"_s;
    // This rule has both a pattern and JavaScript. It must give neither a finding nor a problem
    // here, because having a JavaScript source takes a rule out of this runner's hands.
    CustomRuleSpec js = rule(u"J"_s, u"select"_s);
    js.js = u"return []"_s;
    CustomRuleSpec quiet = rule(u"Quiet"_s, u"select"_s);
    quiet.severity = AnalysisSeverity::off;
    // Four of the six rules give no finding: one for its ID, one for being JavaScript, one for
    // being configured off and one for clashing with a built-in. The configuration keys below are
    // upper case while the rule IDs are not, so the lookup has to go by the upper-cased ID.
    const std::vector<CustomRuleSpec> rules{
        rule(u"Bad id"_s, u"select"_s), js, quiet, rule(u"Off"_s, u"(("_s), rule(u"Up"_s, u"select"_s),
        rule(u"ov001"_s, u"select"_s)};
    // "Off" is configured off: neither validated nor run; "Quiet" is raised to error.
    const auto outcome = run(text, rules,
                             {{u"OFF"_s, AnalysisSeverity::off},
                              {u"QUIET"_s, AnalysisSeverity::error},
                              {u"UP"_s, AnalysisSeverity::info}});
    EXPECT_EQ(outcome.problems,
              (QStringList{u"Custom rule ID 'Bad id' must be letters, digits, '_' or '-'"_s,
                           u"Custom rule 'ov001' uses a built-in rule's ID; it was skipped"_s}));
    // Findings follow the order of the rule list: Quiet, whose own severity is off, comes out as
    // an error, then Up comes out as info instead of its own warning.
    ASSERT_EQ(outcome.findings.size(), 2u);
    EXPECT_EQ(outcome.findings[0].first.ruleID, u"Quiet"_s);
    EXPECT_EQ(outcome.findings[0].second, AnalysisSeverity::error);
    EXPECT_EQ(outcome.findings[1].second, AnalysisSeverity::info);
}

TEST(CustomRuleRunner, AThousandMatchesAtMostAndLongTextsAreSkipped) {
    QString text;
    for (int i = 0; i < 1500; ++i)
        text += u"SELECT x;\n"_s;
    // In file scope the 1500 matches lie in a single unit; in statement scope, below, they are
    // spread over 1500 units with one match each. Both stop at 1000, so the cap counts the matches
    // of a rule and not those of a unit.
    EXPECT_EQ(run(text, {rule(u"W"_s, u"x"_s, CustomRuleSpec::Scope::file)}).findings.size(), 1000u);
    EXPECT_EQ(run(text, {rule(u"W"_s, u"x"_s)}).findings.size(), 1000u);

    // Exactly 1,000,000 characters is still accepted; one more space, below, makes the runner skip
    // the rules with a single problem.
    const QString exact = QString(1'000'000, u' ');
    // A generous budget: this checks the length limit, not the clock.
    EXPECT_EQ(run(exact, {rule(u"W"_s, u"x"_s)}, {}, 60s).problems, QStringList());
    const QString over = exact + u' ';
    const auto skipped = run(over, {rule(u"W"_s, u"x"_s)});
    EXPECT_EQ(skipped.problems, QStringList{u"Custom rules skipped: the script is over 1M characters"_s});
    // With no rules there is nothing to skip, so even an overlong text must stay silent.
    EXPECT_TRUE(run(over, {}).problems.isEmpty());
}

TEST(CustomRuleRunner, ACatastrophicPatternOnAMegabyteStopsAtItsBudgetWhileOthersReport) {
    // Without a "y" in the text, the runaway patterns must fail at each run of letters. A
    // backtracking engine can split 28 letters into groups in 2^27 ways, about 134 million, before
    // it gives up on one starting point.
    const QString line = u"SELECT "_s + QString(28, u'a') + u"! FROM t;\n"_s;
    QString text;
    // A line is 45 characters long, so 22,222 lines give 999,990 characters. That is just under
    // the length limit, above which the rules would be skipped before any pattern ran.
    while (text.size() + line.size() <= 1'000'000)
        text += line;
    const std::vector<CustomRuleSpec> rules{
        rule(u"Runaway"_s, u"(a+)+y"_s, CustomRuleSpec::Scope::file),
        rule(u"From"_s, u"from t"_s, CustomRuleSpec::Scope::file),
        rule(u"Anchored"_s, u"\\b(a+)+y"_s, CustomRuleSpec::Scope::batch)};
    const auto outcome = run(text, rules);
    EXPECT_EQ(outcome.problems,
              (QStringList{u"Custom rule 'Runaway' skipped: its pattern took over 50 ms on this script"_s,
                           u"Custom rule 'Anchored' skipped: its pattern took over 50 ms on this script"_s}));
    // All the findings belong to the middle rule: it matches once per line and is cut to 1000. A
    // rule that runs out of time gives a problem and no findings, and the rules after it still get
    // their turn.
    ASSERT_EQ(outcome.findings.size(), 1000u);
    EXPECT_EQ(outcome.findings[0].first.ruleID, u"From"_s);
}

TEST(CustomRuleRunner, AnalyzerReportsRegexFindingsAfterBuiltInsAndHonoursSuppressions) {
    AnalysisConfig config;
    config.customRules = {rule(u"NoStar"_s, u"select \\*"_s), rule(u"Also"_s, u"select \\*"_s)};
    config.customRules.push_back(rule(u"Broken"_s, u"(["_s));
    // The third line starts at offset 51 and its star is at 58. The comment names "nostar" in
    // lower case yet silences NoStar there; Also and the built-in SR0001 still report on that
    // line.
    const QString text = u"SELECT * FROM t;\n-- orvek-disable-next-line nostar\nSELECT * FROM u"_s;
    JavaScriptRuleSession session;
    const auto found = CodeAnalyzer::analyze(text, std::nullopt, config, std::nullopt, session);
    QStringList ids;
    for (const SQLDiagnostic& d : found)
        ids.push_back(d.ruleID.value_or(u"-"_s) + u'@' + QString::number(d.range.start));
    // The two custom rules mark one range and keep their configuration order; the problem over
    // the whole first line ends later than they do.
    EXPECT_EQ(ids.join(u' '), u"NoStar@0 Also@0 -@0 SR0001@7 Also@51 SR0001@58"_s);
    EXPECT_EQ(found[2].message, u"Custom rule 'Broken': invalid match regex"_s);
}

TEST(CustomRuleRunner, AnalyzerRunningThemBesideTheBuiltInsGivesTheFindingsOfTheRulesRunAlone) {
    // The analysis runs the regular-expression rules on a thread of their own while the built-in
    // rules run; its diagnostics must be those of the built-in rules and of the regex rules run
    // alone on a fresh context, merged by range with the built-in rules first.
    QString procedures;
    for (int i = 0; i < 40; ++i) {
        const QString n = QString::number(i);
        procedures +=
            u"CREATE OR ALTER PROCEDURE dbo.Load"_s + n +
            u" @Id int AS\nBEGIN\n  -- print the rows, select * later\n  PRINT 'start "_s + n +
            u"';\n  BEGIN TRAN;\n  DECLARE @sql nvarchar(max) = N'SELECT * FROM dbo.T"_s + n +
            u" WHERE Id = @p /* select * */';\n  EXEC sys.sp_executesql @sql, N'@p int', @p = @Id;\n"
            u"  retry: IF @@ERROR <> 0 GOTO retry;\n  SELECT * FROM dbo.T"_s +
            n +
            u" AS t WHERE UPPER(t.Name) = 'X';\n  IF @Id > 1 BEGIN TRY BEGIN TRAN; COMMIT; "
            u"END TRY BEGIN CATCH ROLLBACK; END CATCH\n  COMMIT;\nEND\nGO\n"_s;
    }
    struct Case {
        const char* name;
        QString text;
    };
    const Case cases[] = {
        {"empty", u""_s},
        {"one statement", u"select * from t"_s},
        {"procedures with comments, labels and dynamic SQL", procedures},
    };
    std::vector<CustomRuleSpec> rules = {
        rule(u"NoSelectStar"_s, u"select\\s+\\*"_s),
        rule(u"NoPrint"_s, u"^\\s*print\\b"_s),
        rule(u"TranInTry"_s, u"begin\\s+tran"_s, CustomRuleSpec::Scope::batch, u"begin\\s+try"_s),
        rule(u"Goto"_s, u"goto \\w+"_s, CustomRuleSpec::Scope::file),
    };
    rules[1].severity = AnalysisSeverity::info;
    // Puts everything the comparison covers into one string: rule ID, range, severity and message.
    // A diagnostic without a rule ID shows as "-".
    const auto line = [](const SQLDiagnostic& d) {
        return d.ruleID.value_or(u"-"_s) + u'@' + QString::number(d.range.start) + u'-' +
               QString::number(d.range.end) + u' ' + QString::number(int(d.severity)) + u' ' + d.message;
    };
    for (const Case& c : cases) {
        AnalysisConfig config;
        config.customRules = rules;
        JavaScriptRuleSession session;
        QStringList together;
        for (const SQLDiagnostic& d :
             CodeAnalyzer::analyze(c.text, std::nullopt, config, std::nullopt, session))
            together.push_back(line(d));

        // An empty configuration leaves just the built-in diagnostics, the base onto which the
        // regex findings are added below.
        std::vector<SQLDiagnostic> alone =
            CodeAnalyzer::analyze(c.text, std::nullopt, AnalysisConfig{}, std::nullopt, session);
        const CustomRuleOutcome regex = run(c.text, rules);
        for (const auto& [f, severity] : regex.findings) {
            SQLDiagnostic d;
            d.range = f.range;
            // The result is dereferenced unchecked, so the rules of this test need severities that
            // have a diagnostic counterpart, as warning and info do.
            d.severity = *diagnostic(severity);
            d.message = f.message;
            d.ruleID = f.ruleID;
            alone.push_back(d);
        }
        EXPECT_TRUE(regex.problems.isEmpty()) << c.name;
        // The sort must be stable: on equal ranges it keeps the built-in diagnostics, which were
        // put in first, ahead of the regex ones, and those in rule order.
        std::stable_sort(alone.begin(), alone.end(), [](const SQLDiagnostic& a, const SQLDiagnostic& b) {
            return a.range.start != b.range.start ? a.range.start < b.range.start : a.range.end < b.range.end;
        });
        QStringList expected;
        for (const SQLDiagnostic& d : alone)
            expected.push_back(line(d));
        EXPECT_EQ(together, expected) << c.name;
        // Guards against two empty lists agreeing with each other: the long text has to produce a
        // real number of regex findings.
        if (c.text.size() > 1000) {
            EXPECT_GT(regex.findings.size(), 100u) << c.name;
        }
    }
}

/*
 * Checks three parts of SQL analysis: moving a stored fix when the text around it changes, the
 * order and JSON texts of severities and categories, and how a built-in rule wraps its check
 * function. Fixes hold ranges into the text, so each edit must shift them or discard the fix. A
 * rule puts its own id on the findings its function returns and picks a default severity by
 * whether a schema is at hand.
 */
#include "SQLKit/Analysis/AnalysisSeverity.h"
#include "SQLKit/Analysis/BuiltInRule.h"
#include "SQLKit/Diagnostics/AnalysisFix.h"

#include "../Analysis/AnalysisTestSupport.h"

#include <QJsonValue>
#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

using namespace orvek;
using namespace orvek::test;

namespace {

// Each range gets the same replacement, so a test can tell that shifting leaves the replacement
// text alone.
AnalysisFix fixAt(std::vector<TextRange> ranges) {
    AnalysisFix f{u"Fix"_s, {}};
    for (TextRange r : ranges)
        f.edits.push_back({r, u"x"_s});
    return f;
}

// Neither finding has the right rule id, one being wrong and one empty, and just the second sets a
// severity. The rule must overwrite the ids and keep that severity.
std::vector<AnalysisFinding> twoFindings(const AnalysisContext&) {
    return {{{0, 1}, u"ignored"_s, u"first"_s, std::nullopt, std::nullopt},
            {{2, 3}, QString(), u"second"_s, std::nullopt, AnalysisSeverity::error}};
}

} // namespace

TEST(AnalysisFix, ShiftedAlongEdits) {
    struct Case {
        // The changed range as it stands in the new text. Its end minus delta gives the end in the
        // old text, which is what the fix's ranges refer to.
        TextRange edited;
        qsizetype delta;
        TextRange edit;
        std::optional<TextRange> moved; // none: the fix is gone
    };
    // The old ranges are 10 to 10 for the typing, 20 to 24 for the deletion and 40 to 42 for the
    // replacement. An edit that starts at or after the old end moves by delta, so 24 to 30 becomes
    // 20 to 26. One that ends at or before the start stays, and one that overlaps drops the fix.
    const Case cases[] = {
        // Typing 3 characters at offset 10.
        {{10, 13}, 3, {2, 10}, TextRange{2, 10}},
        {{10, 13}, 3, {10, 12}, TextRange{13, 15}},
        {{10, 13}, 3, {8, 11}, std::nullopt},
        // Deleting 4 characters at offset 20.
        {{20, 20}, -4, {24, 30}, TextRange{20, 26}},
        {{20, 20}, -4, {22, 26}, std::nullopt},
        {{20, 20}, -4, {15, 20}, TextRange{15, 20}},
        // Replacing 2 characters by 5 at offset 40.
        {{40, 45}, 3, {41, 43}, std::nullopt},
        {{40, 45}, 3, {42, 44}, TextRange{45, 47}},
        // An insertion point right before the change stays.
        {{10, 13}, 3, {10, 10}, TextRange{10, 10}},
    };
    for (const Case& k : cases) {
        const auto shifted = fixAt({k.edit}).shifted(k.edited, k.delta);
        // Fatal on purpose: the lines below read k.moved, which must hold a value whenever shifted
        // does.
        ASSERT_EQ(shifted.has_value(), k.moved.has_value()) << k.edit.start;
        if (!shifted) continue;
        EXPECT_EQ(shifted->title, u"Fix"_s);
        EXPECT_EQ(shifted->edits.at(0).range, *k.moved) << k.edit.start;
        EXPECT_EQ(shifted->edits.at(0).replacement, u"x"_s);
    }
    // Only the second edit overlaps: the whole fix is gone.
    EXPECT_FALSE(fixAt({{0, 2}, {8, 11}}).shifted({10, 13}, 3));
    // Each edit is judged separately: the first lies before the change and stays, the second moves
    // by 3. A fix without edits has nothing to overlap, so it survives.
    EXPECT_EQ(fixAt({{0, 2}, {30, 31}}).shifted({10, 13}, 3), fixAt({{0, 2}, {33, 34}}));
    EXPECT_EQ(AnalysisFix{u"Empty"_s}.shifted({0, 5}, 5), AnalysisFix{u"Empty"_s});
}

TEST(AnalysisSeverity, OrderTextsAndDiagnostics) {
    EXPECT_LT(AnalysisSeverity::info, AnalysisSeverity::warning);
    EXPECT_LT(AnalysisSeverity::off, AnalysisSeverity::info);
    EXPECT_EQ(*std::min_element(allAnalysisSeverities.begin(), allAnalysisSeverities.end()),
              AnalysisSeverity::off);
    EXPECT_EQ(analysisSeverityFromJson(QJsonValue(u"warning"_s)), AnalysisSeverity::warning);
    // JSON texts are matched with case, and a number isn't taken as a severity even though the
    // values are ordered.
    EXPECT_FALSE(analysisSeverityFromJson(QJsonValue(u"Warning"_s)));
    EXPECT_FALSE(analysisSeverityFromJson(QJsonValue(2)));
    for (AnalysisSeverity s : allAnalysisSeverities)
        EXPECT_EQ(analysisSeverityFromJson(QJsonValue(jsonText(s))), s);
    // off has no counterpart among the diagnostics, so nothing is returned for it and callers must
    // handle the empty result.
    EXPECT_FALSE(diagnostic(AnalysisSeverity::off));
    EXPECT_EQ(diagnostic(AnalysisSeverity::error), SQLDiagnostic::Severity::error);
    EXPECT_EQ(diagnostic(AnalysisSeverity::info), SQLDiagnostic::Severity::info);

    QStringList names;
    for (AnalysisCategory c : allAnalysisCategories)
        names << jsonText(c);
    EXPECT_EQ(names.join(u','), u"Design,Performance,Naming,Correctness,Security,Deprecated,Style"_s);
    EXPECT_EQ(analysisCategoryFromJson(QJsonValue(u"Naming"_s)), AnalysisCategory::naming);
    EXPECT_FALSE(analysisCategoryFromJson(QJsonValue(u"naming"_s)));
}

TEST(BuiltInRule, CheckStampsTheRuleIdInOrder) {
    BuiltInRule rule(u"OV999"_s, u"T"_s, AnalysisCategory::style, AnalysisSeverity::warning, u"E"_s, u"S"_s,
                     true, twoFindings);
    const AnalysisContext context(u"abc"_s);
    const auto found = rule.check(context);
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[0].message, u"first"_s);
    EXPECT_EQ(found[0].ruleID, u"OV999"_s);
    EXPECT_EQ(found[1].ruleID, u"OV999"_s);
    EXPECT_EQ(found[1].severity, AnalysisSeverity::error);
    // This rule needs a schema, so it is off by default without one and takes its own severity
    // with one.
    EXPECT_EQ(rule.defaultSeverity(false), AnalysisSeverity::off);
    EXPECT_EQ(rule.defaultSeverity(true), AnalysisSeverity::warning);
    BuiltInRule copy = rule;
    EXPECT_EQ(copy, rule);
    // Changing the copy leaves the original as it was. The two then differ, so the schema flag
    // takes part in equality.
    copy.setNeedsSchema(false);
    EXPECT_EQ(copy.defaultSeverity(false), AnalysisSeverity::warning);
    EXPECT_FALSE(copy == rule);
}

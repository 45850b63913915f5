/*
 * Checks how suppression comments in a SQL script silence findings, at two levels: reading one
 * comment into a directive word with its rule ids, and asking whether a finding at some offset is
 * silenced in a whole script. The whole-script checks go through one helper that builds the
 * suppressions from the script's tokens and puts a single query, so no rule has to run and the
 * offsets need not belong to real findings.
 */
#include "SQLKit/Analysis/AnalysisContext.h"
#include "SQLKit/Analysis/AnalysisSuppressions.h"

#include <gtest/gtest.h>

using namespace orvek;
using namespace Qt::Literals::StringLiterals;

namespace {

// Whether a finding of `id` starting at `offset` is silenced in `text`.
bool silenced(const QString& text, const QString& id, qsizetype offset) {
    const AnalysisContext c(text);
    // The line lookup borrows c, which is declared first and so outlives s. The query below uses
    // c.line too, so both sides number lines alike.
    const AnalysisSuppressions s(
        c.tokens(), text, [&](qsizetype o) { return c.line(o); }, text.size());
    return s.suppresses(id, offset, c.line(offset));
}

qsizetype lineStart(const QString& text, int line) {
    qsizetype at = 0;
    for (int i = 0; i < line; ++i)
        at = text.indexOf(u'\n', at) + 1;
    return at;
}

} // namespace

TEST(AnalysisSuppressions, DirectivesRead) {
    struct Case {
        QString comment;
        // nullopt marks a comment that must not be read as a directive. Empty ids beside a word
        // mean a directive naming no rules, for which the loop expects an absent list and not an
        // empty set.
        std::optional<QString> word;
        QStringList ids;
    };
    // Words come back in lower case and ids in upper case; commas, blanks and newlines separate
    // ids, and the gap in "ov001,,ov002" adds no entry. In the refused rows a third dash, a
    // leading "please" or one extra letter is enough to lose the directive.
    const Case cases[] = {
        {u"-- orvek-disable-next-line OV001, SR0016"_s,
         u"orvek-disable-next-line"_s,
         {u"OV001"_s, u"SR0016"_s}},
        {u"/* orvek-disable OV007 */"_s, u"orvek-disable"_s, {u"OV007"_s}},
        {u"--ORVEK-ENABLE"_s, u"orvek-enable"_s, {}},
        {u"-- orvek-disable-file ov001,,ov002\n"_s, u"orvek-disable-file"_s, {u"OV001"_s, u"OV002"_s}},
        {u"/*\n orvek-disable-next-line\tA1\nB2*/"_s, u"orvek-disable-next-line"_s, {u"A1"_s, u"B2"_s}},
        {u"-- orvek-disable,OV001"_s, u"orvek-disable"_s, {u"OV001"_s}},
        {u"--- orvek-disable"_s, std::nullopt, {}},
        {u"-- orvek-disabled"_s, std::nullopt, {}},
        {u"-- orvek-disable-line"_s, std::nullopt, {}},
        {u"-- please orvek-disable"_s, std::nullopt, {}},
        {u"# orvek-disable"_s, std::nullopt, {}},
    };
    for (const Case& c : cases) {
        const auto d = AnalysisSuppressions::directive(c.comment);
        ASSERT_EQ(d.has_value(), c.word.has_value()) << c.comment.toStdString();
        if (!d) continue;
        EXPECT_EQ(d->word, *c.word);
        if (c.ids.isEmpty()) {
            EXPECT_FALSE(d->ids.has_value()) << c.comment.toStdString();
        } else {
            // Compared as sets, so the order of the ids in the comment doesn't count.
            EXPECT_EQ(d->ids, QSet<QString>(c.ids.begin(), c.ids.end())) << c.comment.toStdString();
        }
    }
}

TEST(AnalysisSuppressions, NextLineActsOnTheLineAfterTheCommentEnds) {
    const QString text =
        u"SELECT 1\nSELECT 2\nSELECT 3 -- ORVEK-DISABLE-NEXT-LINE ov001\nSELECT 4\nSELECT 5\n"
        u"/* orvek-disable-next-line OV002\n\n*/\nSELECT 9\n"_s;
    EXPECT_FALSE(silenced(text, u"OV001"_s, lineStart(text, 2)));
    EXPECT_TRUE(silenced(text, u"OV001"_s, lineStart(text, 3)));
    // An offset inside the line, here at the 4 of SELECT 4, counts like its start, and the id
    // matches in either case.
    EXPECT_TRUE(silenced(text, u"ov001"_s, lineStart(text, 3) + 7));
    EXPECT_FALSE(silenced(text, u"OV002"_s, lineStart(text, 3)));
    EXPECT_FALSE(silenced(text, u"OV001"_s, lineStart(text, 4)));
    // A block comment spanning lines 5 to 7 acts on line 8.
    EXPECT_FALSE(silenced(text, u"OV002"_s, lineStart(text, 6)));
    EXPECT_TRUE(silenced(text, u"OV002"_s, lineStart(text, 8)));
}

TEST(AnalysisSuppressions, NextLineDirectivesForOneLineCombine) {
    const QString both =
        u"-- orvek-disable-next-line OV001\n/* x */ -- orvek-disable-next-line OV002\nSELECT 1"_s;
    // Both comments end on different lines here: only the second acts on line 2.
    EXPECT_TRUE(silenced(both, u"OV002"_s, lineStart(both, 2)));
    const QString same = u"/* orvek-disable-next-line OV001 */ -- orvek-disable-next-line OV002\nSELECT 1"_s;
    EXPECT_TRUE(silenced(same, u"OV001"_s, lineStart(same, 1)));
    EXPECT_TRUE(silenced(same, u"OV002"_s, lineStart(same, 1)));
    EXPECT_FALSE(silenced(same, u"OV003"_s, lineStart(same, 1)));
    const QString all = u"/* orvek-disable-next-line OV001 */ -- orvek-disable-next-line\nSELECT 1"_s;
    EXPECT_TRUE(silenced(all, u"OV003"_s, lineStart(all, 1)));
    // "*" is a rule id like any other outside regions.
    const QString star = u"-- orvek-disable-next-line *\nSELECT 1"_s;
    EXPECT_FALSE(silenced(star, u"OV001"_s, lineStart(star, 1)));
}

TEST(AnalysisSuppressions, RegionsOpenAtTheCommentsEndAndCloseAtTheEnablesStart) {
    const QString text = u"/* orvek-disable OV001 */ SELECT 1 /* orvek-enable OV001 */ SELECT 2"_s;
    const qsizetype open = text.indexOf(u"*/") + 2;
    const qsizetype close = text.indexOf(u"/* orvek-enable");
    EXPECT_FALSE(silenced(text, u"OV001"_s, 3));
    EXPECT_TRUE(silenced(text, u"OV001"_s, open));
    EXPECT_TRUE(silenced(text, u"OV001"_s, close - 1));
    EXPECT_FALSE(silenced(text, u"OV001"_s, close));
    EXPECT_FALSE(silenced(text, u"OV002"_s, open + 2));

    // All rules, closed for one id only: stays open to the end; a finding at the very end is out.
    const QString all = u"-- orvek-disable\nSELECT 1\n-- orvek-enable OV001\nSELECT 2"_s;
    EXPECT_TRUE(silenced(all, u"OV001"_s, all.size() - 1));
    EXPECT_FALSE(silenced(all, u"OV001"_s, all.size()));
    // Here "*" opens the region for all rules, unlike in a next-line directive: OV009 is named
    // nowhere in the script.
    const QString star = u"-- orvek-disable *\nSELECT 1"_s;
    EXPECT_TRUE(silenced(star, u"OV009"_s, star.size() - 1));

    // Written twice, closed once: the region starts at the first.
    const QString twice =
        u"-- orvek-disable OV001\nSELECT 1\n-- orvek-disable OV001\nSELECT 2\n-- orvek-enable\nX"_s;
    EXPECT_TRUE(silenced(twice, u"OV001"_s, lineStart(twice, 1)));
    EXPECT_FALSE(silenced(twice, u"OV001"_s, lineStart(twice, 5)));
}

TEST(AnalysisSuppressions, FileDirectivesAndStringsThatOnlyLookLikeThem) {
    // The directive stands on the last line, yet it covers a finding at offset 0 before it.
    const QString text = u"SELECT 1\n/* orvek-disable-file OV001 */"_s;
    EXPECT_TRUE(silenced(text, u"ov001"_s, 0));
    EXPECT_FALSE(silenced(text, u"OV002"_s, 0));
    const QString inString = u"SELECT '-- orvek-disable-file'\nSELECT 2"_s;
    EXPECT_FALSE(silenced(inString, u"OV001"_s, lineStart(inString, 1)));
    const AnalysisSuppressions none;
    EXPECT_FALSE(none.suppresses(u"OV001", 0, 0));
}

TEST(AnalysisSuppressions, NextLineForOtherRulesLeavesRegionsAndFileDirectivesInForce) {
    struct Case {
        QString text;
        QString id;
        bool silenced;
    };
    const QString inRegion =
        u"-- orvek-disable OV001\n-- orvek-disable-next-line OV002\nSELECT 1\n-- orvek-enable\nSELECT 2"_s;
    const QString inAllRegion = u"/* orvek-disable */\n-- orvek-disable-next-line OV002\nSELECT 1"_s;
    const QString inFile = u"-- orvek-disable-file OV001\n-- orvek-disable-next-line OV002\nSELECT 1"_s;
    const Case cases[] = {
        {inRegion, u"OV001"_s, true},    {inRegion, u"OV002"_s, true}, {inRegion, u"OV003"_s, false},
        {inAllRegion, u"OV003"_s, true}, {inFile, u"OV001"_s, true},   {inFile, u"OV003"_s, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(silenced(c.text, c.id, lineStart(c.text, 2)), c.silenced)
            << c.text.toStdString() << " " << c.id.toStdString();
}

/*
 * Pins down how Regex compiles, searches, replaces and reports. Compiling gives either a Regex or
 * an error with a message; a match holds ranges in UTF-16 units, so the searched text is handed in
 * again to read what was captured. enumerate() calls a visitor with a match, or with null as a
 * sign of progress, and goes on while the visitor returns true. Two tests use patterns that
 * backtrack exponentially, to show that a time limit or the visitor can end a search.
 */
#include "SQLKit/Text/Regex.h"

#include <gtest/gtest.h>

namespace orvek {
namespace {

// For patterns expected to be valid; invalid ones go to Regex::compile directly. The pattern is
// read up to its first NUL, so it must be terminated and cannot contain one.
Regex compiled(const char16_t* pattern, Regex::Options options = {}) {
    auto r = Regex::compile(QString::fromUtf16(pattern), options);
    EXPECT_TRUE(r.has_value()) << QString::fromUtf16(pattern).toStdString();
    return *r;
}

TEST(Regex, AnchorsMatchAtEveryLineBreak) {
    const Regex r = compiled(u"^go$");
    const QString text = QStringLiteral("select 1\ngo\r\nselect 2\rgo\u2028go");
    const auto matches = r.allMatches(text);
    ASSERT_EQ(matches.size(), 3u);
    // The breaks are the LF at 8, the CR LF at 11, the lone CR at 21 and U+2028 at 24.
    EXPECT_EQ(matches[0].range, (TextRange{9, 11}));
    EXPECT_EQ(matches[1].range, (TextRange{22, 24}));
    EXPECT_EQ(matches[2].range, (TextRange{25, 27}));

    Regex::Options whole;
    // Multiline is on by default. Without it "^" no longer matches after a break, and this text
    // starts with "select".
    whole.multiline = false;
    EXPECT_FALSE(compiled(u"^go$", whole).contains(text));
    EXPECT_TRUE(compiled(u"^go$", whole).contains(u"go"));
}

TEST(Regex, OffsetsAreUtf16Units) {
    const QString text = QString::fromUtf16(u"\U0001F600 caf\u00e9 SELECT");
    const auto m = compiled(u"select", {.caseInsensitive = true}).firstMatch(text);
    ASSERT_TRUE(m);
    // The emoji takes two units, so SELECT starts at 8; counted in code points it would be 7.
    EXPECT_EQ(m->range, (TextRange{8, 14}));
    EXPECT_EQ(m->captured(text), QStringLiteral("SELECT"));
}

TEST(Regex, CaseWordBoundariesLookBehindAndGroups) {
    EXPECT_TRUE(
        compiled(u"\\bLIMIT\\s+\\d+", {.caseInsensitive = true}).contains(u"select * from t limit 10"));
    EXPECT_FALSE(compiled(u"\\bLIMIT\\b").contains(u"select unlimited"));
    EXPECT_TRUE(compiled(u"(?<!@)\\bvar\\b").contains(u"x var"));
    // "\b" does hold between "@" and "v", so it is the look-behind alone that rejects this.
    EXPECT_FALSE(compiled(u"(?<!@)\\bvar\\b").contains(u"@var"));

    const Regex r = compiled(u"(?<name>\\w+)=(\\d+)?");
    EXPECT_EQ(r.captureCount(), 2);
    EXPECT_EQ(r.groupNumber(u"name"), 1);
    EXPECT_EQ(r.groupNumber(u"missing"), -1);
    const QString text = QStringLiteral("ab=");
    const auto m = r.firstMatch(text);
    ASSERT_TRUE(m);
    EXPECT_EQ(m->captured(text, 1), QStringLiteral("ab"));
    // Group 2 exists but took no part in the match, as no digits follow "="; group 7 does not
    // exist. Both give nullopt.
    EXPECT_EQ(m->group(2), std::nullopt);
    EXPECT_EQ(m->group(7), std::nullopt);
}

TEST(Regex, SearchesAndReplaces) {
    const Regex digits = compiled(u"\\d+");
    const QString text = QStringLiteral("a1b22c333");
    EXPECT_EQ(digits.firstMatch(text, 3)->range, (TextRange{3, 5}));
    // A start outside the text is no match, not an error.
    EXPECT_FALSE(digits.firstMatch(text, 99));
    EXPECT_FALSE(digits.firstMatch(text, -1));
    EXPECT_EQ(digits.allMatches(text).size(), 3u);
    EXPECT_EQ(digits.replaceAll(text, u"<$0>"), QStringLiteral("a<1>b<22>c<333>"));
    EXPECT_TRUE(compiled(u"a\\d").matchesWhole(u"a1"));
    // The pattern matches the first two units, but a whole match has to reach the end.
    EXPECT_FALSE(compiled(u"a\\d").matchesWhole(u"a12"));
    // Empty matches advance instead of looping.
    EXPECT_EQ(compiled(u"x*").allMatches(u"ab").size(), 3u);
    EXPECT_TRUE(compiled(QStringView(Regex::escaped(u"a.b*(c)[d]$")).utf16()).matchesWhole(u"a.b*(c)[d]$"));
}

TEST(Regex, InvalidPatternsAreErrors) {
    for (const char16_t* bad : {u"(", u"[a-", u"a{2,1}", u"(?<name", u"\\"}) {
        const auto r = Regex::compile(QString::fromUtf16(bad));
        // Must stop the test here, since an error can be read only when there is no value.
        ASSERT_FALSE(r.has_value()) << QString::fromUtf16(bad).toStdString();
        EXPECT_FALSE(r.error().message.isEmpty());
    }
}

TEST(Regex, TimeLimitEndsRunawaySearches) {
    Regex::Options limited;
    limited.timeLimit = 5;
    const Regex r = compiled(u"(a+)+$", limited);
    // Forty letters can be split into runs in 2^39 ways, and the "!" makes each of them fail at
    // "$". The true answer is no match as well, so the point is that both calls return.
    const QString text = QString(40, u'a') + u'!';
    EXPECT_FALSE(r.contains(text));
    EXPECT_TRUE(r.allMatches(text).empty());
}

} // namespace
} // namespace orvek

namespace orvek {
using namespace Qt::Literals::StringLiterals;

TEST(Regex, EnumerateInsideARangeWithAnchoringBounds) {
    const auto starts = Regex::compile(u"^\\w+"_s).value();
    const QString text = u"abc def ghi"_s;
    std::vector<TextRange> found;
    // Ranges found are offsets into the whole text, not into the range searched.
    starts.enumerate(text, {4, 11}, [&](const RegexMatch* m) {
        if (m) found.push_back(m->range);
        return true;
    });
    // The range start acts as the text's start for "^"; nothing before it is seen.
    EXPECT_EQ(found, (std::vector<TextRange>{{4, 7}}));

    // Look-around does not see past the range; "\b" and "$" take its bounds as the text's ends.
    const auto behind = Regex::compile(u"(?<=c )def\\b$"_s).value();
    bool matched = false;
    // Stops at the first match and remembers it; a null call leaves the flag alone and goes on.
    behind.enumerate(text, {4, 7}, [&](const RegexMatch* m) { return !(matched = matched || m); });
    EXPECT_FALSE(matched);
    const auto word = Regex::compile(u"\\bde"_s).value();
    // In the whole text "x" before "d" would rule out "\b" at 1. The flag is still false from the
    // search above.
    word.enumerate(u"xdef"_s, {1, 4}, [&](const RegexMatch* m) { return !(matched = matched || m); });
    EXPECT_TRUE(matched);

    // A visitor that says stop ends the enumeration.
    const auto any = Regex::compile(u"\\w"_s).value();
    int seen = 0;
    // Null calls go on without being counted; the second match returns false.
    any.enumerate(text, {0, 11}, [&](const RegexMatch* m) { return !m || ++seen < 2; });
    EXPECT_EQ(seen, 2);
}

TEST(Regex, EnumerateReportsProgressDuringLongSearches) {
    // A catastrophic pattern: without the progress calls a visitor could never stop it.
    const auto runaway = Regex::compile(u"(a+)+y"_s).value();
    const QString text = QString(40, u'a') + u'!';
    int progress = 0;
    runaway.enumerate(text, {0, text.size()}, [&](const RegexMatch* m) {
        EXPECT_EQ(m, nullptr);
        return ++progress < 50;
    });
    // No call comes after the one that returned false.
    EXPECT_EQ(progress, 50);
}

} // namespace orvek

/*
 * Checks that MarkupLineCache keeps the start offset and the lexer's end state of each line, and
 * keeps them right through edits. A cache is built from a whole text and then told of each change
 * by update, which re-lexes the lines affected and returns their range. The central rule is that
 * an updated cache equals one built afresh from the new text.
 */
#include "SQLKit/Markup/MarkupLexer.h"
#include "SQLKit/Markup/MarkupLineCache.h"
#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

using namespace orvek;

namespace {

// Applies a replacement to the text and reports it to the cache; returns the re-lexed range.
TextRange edit(MarkupLineCache& cache, QString& text, qsizetype at, qsizetype removed,
               const QString& inserted) {
    // The text must be changed before update is called, because the range refers to the new text.
    // Removing one character at 4 gives the empty range {4, 4} and a delta of -1.
    text.replace(at, removed, inserted);
    return cache.update(text, {at, at + inserted.size()}, inserted.size() - removed);
}

} // namespace

// LF alone starts a new line: a lone CR does not, and in a CR LF pair the CR belongs to the line
// it ends. A final LF leaves an empty last line with a start and a state of its own, and an empty
// text still has one line.
TEST(MarkupLineCache, BuildsLinesAndStates) {
    struct Case {
        const char* text;
        MarkupLanguage language;
        std::vector<qsizetype> starts;
        std::vector<MarkupState> states;
    };
    const Case cases[] = {
        {"", MarkupLanguage::xml, {0}, {MarkupState::normal()}},
        {"a\n", MarkupLanguage::xml, {0, 2}, {MarkupState::normal(), MarkupState::normal()}},
        {"<!-- a\nb\n-->x",
         MarkupLanguage::xml,
         {0, 7, 9},
         {MarkupState::xmlComment(), MarkupState::xmlComment(), MarkupState::normal()}},
        {"<a b='1\r\n2'>",
         MarkupLanguage::xml,
         {0, 9},
         {MarkupState::xmlValue(u'\''), MarkupState::normal()}},
        {"a\rb", MarkupLanguage::json, {0}, {MarkupState::normal()}},
        {"[\"x\n\"]\n",
         MarkupLanguage::json,
         {0, 4, 7},
         {MarkupState::jsonString(), MarkupState::normal(), MarkupState::normal()}},
    };
    for (const auto& c : cases) {
        const MarkupLineCache cache(QString::fromUtf8(c.text), c.language);
        EXPECT_EQ(cache.lineStarts(), c.starts) << c.text;
        EXPECT_EQ(cache.endStates(), c.states) << c.text;
    }
}

TEST(MarkupLineCache, LineLookupAndTokens) {
    const QString text = u"<a x='1\n2'>\n<b/>"_s;
    const MarkupLineCache cache(text, MarkupLanguage::xml);
    ASSERT_EQ(cache.lineCount(), 3);
    // Offsets outside the text are clamped to the first or last line. Offset 7 is the LF itself
    // and belongs to the line it ends.
    EXPECT_EQ(cache.lineContaining(-5), 0);
    EXPECT_EQ(cache.lineContaining(7), 0);
    EXPECT_EQ(cache.lineContaining(8), 1);
    EXPECT_EQ(cache.lineContaining(1000), 2);
    EXPECT_EQ(cache.lineRange(1, text.size()), (TextRange{8, 12}));
    EXPECT_EQ(cache.lineRange(2, text.size()), (TextRange{12, 16}));
    // The second line continues the value, then closes the tag.
    const auto tokens = cache.tokens({9, 10}, text);
    ASSERT_EQ(tokens.size(), 2u);
    EXPECT_EQ(tokens[0], (MarkupToken{MarkupTokenKind::string, {8, 10}}));
    EXPECT_EQ(tokens[1], (MarkupToken{MarkupTokenKind::punctuation, {10, 11}}));
    // Whole lines, and only those the range touches.
    EXPECT_EQ(cache.tokens({0, text.size()}, text).size(), 10u);
    // The end of a range is exclusive: 12 is where the third line starts, so its tokens are left
    // out.
    EXPECT_EQ(cache.tokens({8, 12}, text).size(), 2u);
}

// The cache lexes line by line and can't see a colon past the line break, whereas the lexer run
// over the whole text can.
TEST(MarkupLineCache, KeyWithColonOnNextLineIsAString) {
    const QString text = u"{\"k\"\n: 1}"_s;
    const MarkupLineCache cache(text, MarkupLanguage::json);
    EXPECT_EQ(cache.tokens({0, 1}, text)[1], (MarkupToken{MarkupTokenKind::string, {1, 4}}));
    EXPECT_EQ(MarkupLexer::json(text)[1], (MarkupToken{MarkupTokenKind::key, {1, 4}}));
}

TEST(MarkupLineCache, RebuildsOnInputThatIsNoEdit) {
    const QString text = u"<a>\n<b>"_s;
    struct Case {
        TextRange edited;
        qsizetype delta;
    };
    // These can't describe an edit: a negative start, an end before the start, an end past the
    // text's 7 characters, and two deltas larger than the inserted length. The range {2, 3} with
    // delta 3 would mean 1 - 3 = -2 removed characters. The answer is a full rebuild and the range
    // of the whole text.
    const Case cases[] = {{{-1, 0}, 0}, {{3, 2}, 0}, {{0, 9}, 0}, {{0, 0}, 9}, {{2, 3}, 3}};
    for (const auto& c : cases) {
        MarkupLineCache cache(u"<a>"_s, MarkupLanguage::xml);
        EXPECT_EQ(cache.update(text, c.edited, c.delta), (TextRange{0, text.size()}));
        EXPECT_EQ(cache, MarkupLineCache(text, MarkupLanguage::xml));
    }
}

// Returned ranges cover whole lines in the new text, LF included. In the first case line {4, 8}
// grows by one character to {4, 9}, and the line after it keeps its state and is left alone. Steps
// run in order on one cache, so a later step starts from what the earlier update left behind.
TEST(MarkupLineCache, EditsMatchAFreshBuild) {
    struct Step {
        qsizetype at;
        qsizetype removed;
        const char* inserted;
        TextRange changed; // the range update returns
    };
    struct Case {
        const char* text;
        MarkupLanguage language;
        std::vector<Step> steps;
    };
    const Case cases[] = {
        // One character inside a line re-lexes that line only.
        {"<a>\n<b>\n<c>\n", MarkupLanguage::xml, {{5, 0, "x", {4, 9}}}},
        // Opening a comment re-lexes to the end; closing it again does too.
        {"<a>\n<b>\n<c>", MarkupLanguage::xml, {{0, 0, "<!--", {0, 15}}, {4, 0, "-->", {0, 18}}}},
        // Splitting and joining lines.
        {"{\"a\": 1}\n[2]", MarkupLanguage::json, {{4, 0, "\n", {0, 10}}, {4, 1, "", {0, 9}}}},
        // A string left open runs into the next lines until it settles.
        {"[\"a\",\n\"b\",\n1]", MarkupLanguage::json, {{6, 1, "", {6, 12}}}},
        // Last line without a final LF.
        {"<a>\n<b", MarkupLanguage::xml, {{6, 0, " c", {4, 8}}}},
        // Deleting everything.
        {"<a>\n<b>", MarkupLanguage::xml, {{0, 7, "", {0, 0}}}},
    };
    for (const auto& c : cases) {
        QString text = QString::fromUtf8(c.text);
        MarkupLineCache cache(text, c.language);
        for (const auto& s : c.steps) {
            const TextRange changed = edit(cache, text, s.at, s.removed, QString::fromUtf8(s.inserted));
            EXPECT_EQ(changed, s.changed) << c.text << " + " << s.inserted;
            EXPECT_EQ(cache, MarkupLineCache(text, c.language)) << c.text << " + " << s.inserted;
        }
    }
}

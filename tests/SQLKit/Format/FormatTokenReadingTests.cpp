// The one walk over a script's significant tokens (readTokens) against the separate lookups it stands
// for: each word's facts, the statement splitter's words, the printer's shapes and matches, the
// keyword-case flags (decided in the walk, and read back from its shapes), the blocks the statement
// cut steps over, over long scripts and statements of unusual shapes.
#include "SQLKit/Format/BlockTestScripts.h"
#include "SQLKit/Format/FormatText.h"
#include "SQLKit/Format/FormatWord.h"
#include "SQLKit/Format/KeywordCasing.h"
#include "SQLKit/Format/SQLFormatter.h"
#include "SQLKit/Structure/SplitterTestScripts.h"
#include "SQLKit/Structure/StatementSplitter.h"

#include <cstring>
#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

using namespace orvek;

namespace {

// Only these two kinds are given word facts. Any other token, such as a string or a comment, keeps
// default facts even if its text spells a SQL word.
bool isWordToken(const Token& t) {
    return t.kind == TokenKind::keyword || t.kind == TokenKind::identifier;
}

// TRY is not among these words, so BEGIN TRY opens a block and the END of END TRY closes it.
bool opensTransaction(FormatWord w) {
    return w == FormatWord::TRAN || w == FormatWord::TRANSACTION || w == FormatWord::DISTRIBUTED;
}

// The match of each opener found by counting forward from it, the plain way: a "(" to the ")" that
// brings the parenthesis count back to zero; a CASE, or a BEGIN not followed by TRAN, TRANSACTION,
// DISTRIBUTED, DIALOG or CONVERSATION, to the END that brings the count of such openers back to zero,
// END CONVERSATION (comments between the words) counting as none.
std::vector<std::int32_t> matchesByCounting(const std::vector<Token>& tokens, QStringView text,
                                            const std::vector<WordFacts>& facts) {
    const size_t n = tokens.size();
    // Tokens that aren't words answer "other", so the text 'END' in a string never counts as a
    // closer.
    auto wordAt = [&](size_t k) { return isWordToken(tokens[k]) ? facts[k].word : FormatWord::other; };
    auto opensBlock = [&](size_t k) {
        const FormatWord w = wordAt(k);
        const bool broker =
            k + 1 < n && isWordToken(tokens[k + 1]) &&
            (facts[k + 1].sql == SqlWord::DIALOG || facts[k + 1].sql == SqlWord::CONVERSATION);
        return w == FormatWord::CASE ||
               (w == FormatWord::BEGIN && !(k + 1 < n && opensTransaction(wordAt(k + 1))) && !broker);
    };
    auto closesBlock = [&](size_t k) {
        if (wordAt(k) != FormatWord::END) return false;
        size_t next = k + 1;
        while (next < n && tokens[next].kind == TokenKind::comment)
            ++next;
        return !(next < n && isWordToken(tokens[next]) && facts[next].sql == SqlWord::CONVERSATION);
    };
    // -1 stands for no match. It stays on openers that are never closed and on tokens that open
    // nothing, closers included.
    std::vector<std::int32_t> out(n, -1);
    for (size_t k = 0; k < n; ++k) {
        // Parentheses and blocks are counted apart, so they may cross. In "( CASE ) END" the "("
        // at 0 matches 2 and the CASE at 1 matches 3.
        if (isChar(tokenText(tokens[k], text), u'(')) {
            int depth = 0;
            for (size_t j = k; j < n; ++j) {
                const QStringView t = tokenText(tokens[j], text);
                depth += isChar(t, u'(') ? 1 : isChar(t, u')') ? -1 : 0;
                if (depth == 0) {
                    out[k] = std::int32_t(j);
                    break;
                }
            }
        } else if (opensBlock(k)) {
            // Counting starts on the opener itself, so the depth is 1 after the first step. In
            // CASE CASE END END it runs 1, 2, 1, 0 from the first CASE, which gives 3, and 1, 0
            // from the second, which gives 2.
            int depth = 0;
            for (size_t j = k; j < n; ++j) {
                depth += opensBlock(j) ? 1 : closesBlock(j) ? -1 : 0;
                if (depth == 0) {
                    out[k] = std::int32_t(j);
                    break;
                }
            }
        }
    }
    return out;
}

// Shared by three of the tests below. The texts mix cases that are easy to confuse: a label and
// the GOTO to it, "::" with and without blanks around it, GO as a batch line beside GO as an
// alias, a bracketed name or a string, and closers with nothing open.
const QString unusualTexts[] = {
    u"create or alter proc [dbo].[Kundenübersicht] @Région nvarchar(40) = N'Île' as begin set nocount on; "
    u"select Δ::x, a :: b, CASE WHEN (1) THEN CASE 2 END END from t where x = 1; end"_s,
    u"retry_1:\nBEGIN TRY BEGIN /* c */ TRAN; GOTO retry_1; END TRY BEGIN CATCH THROW; END CATCH\nGO 3\n"_s,
    u"BEGIN DISTRIBUTED TRANSACTION; BEGIN -- open\nSELECT ((1), (2)); END END ) ( CASE\n"_s,
    u"SELECT [a b], \"c d\", @v, #t, $action, N'x', 0x1F, 1.5e3 -- tail\n/* block */ FROM t;\r\nGO\r\n"_s,
    u"SELECT a FROM t OFFSET 0 ROWS FETCH NEXT 5 ROWS ONLY; CREATE TYPE dbo.T AS TABLE (Id int); "
    u"SELECT CAST(x AS nvarchar(max)), CONVERT(int, y), DATEADD(day, 1, z) OUTPUT"_s,
    u"SELECT go, Go FROM gO WHERE x = GO; SELECT [GO], 'go', GOTO, gö, GO1\ngo\n"_s,
    // Service Broker's BEGIN and END, which are no blocks, inside and beside blocks that end the list.
    u"IF @h IS NOT NULL BEGIN END CONVERSATION @h; BEGIN DIALOG @g FROM SERVICE a TO SERVICE 'b'; "
    u"END /* c */ conversation @g WITH CLEANUP; BEGIN CONVERSATION TIMER (@g) TIMEOUT = 5; END ELSE "
    u"BEGIN TRY END -- c\nCONVERSATION @h END TRY BEGIN CATCH SELECT CASE WHEN 1 = 1 THEN 2 END END CATCH\n"
    u"BEGIN SELECT 1 END"_s,
    u""_s,
};

} // namespace

// The expected values are built token by token with the separate functions, and the facts gathered
// in the loop then feed the other lookups. Nothing from the reading under test goes into what it
// is compared with, except where its own shapes are read back for the keyword flags.
TEST(FormatTokenReading, OneWalkAgreesWithTheSeparateLookups) {
    namespace splitter = splitter_test_scripts;
    namespace blocks = block_test_scripts;
    std::vector<QString> texts = {splitter::script(2, 5), splitter::script(1, 3, true), blocks::script(2),
                                  blocks::script(1, true)};
    texts.insert(texts.end(), std::begin(unusualTexts), std::end(unusualTexts));
    for (const QString& text : texts) {
        const std::vector<Token> tokens = SQLFormatter::significantTokens(text);
        const TokenReading reading = readTokens(tokens, text);
        const size_t n = tokens.size();
        // These lists all have one entry per token. The sizes are asserted first because the loop
        // below indexes them by token number.
        ASSERT_EQ(reading.facts.size(), n);
        ASSERT_EQ(reading.words.size(), n);
        ASSERT_EQ(reading.shapes.size(), n);
        ASSERT_EQ(reading.match.size(), n);

        // Entries of tokens that aren't words stay as constructed here, and the walk must leave
        // the same defaults for them.
        std::vector<WordFacts> facts(n);
        std::vector<std::int32_t> goTokens;
        for (size_t k = 0; k < n; ++k) {
            const Token& t = tokens[k];
            const QStringView s = tokenText(t, text);
            const std::string where = std::to_string(k) + " '" + s.toString().toStdString() + "'";
            if (isWordToken(t)) facts[k] = wordFacts(s);
            EXPECT_EQ(reading.facts[k].word, facts[k].word) << where;
            EXPECT_EQ(reading.facts[k].classes, facts[k].classes) << where;
            EXPECT_EQ(reading.facts[k].sql, facts[k].sql) << where;

            const TokenShape& shape = reading.shapes[k];
            // ch holds the character of a one-unit token and 0 for any longer one, so "(" is kept
            // as itself while "::" gives 0 and needs a flag of its own.
            EXPECT_EQ(shape.ch, s.size() == 1 ? s[0].unicode() : char16_t(0)) << where;
            EXPECT_EQ(shape.word, facts[k].word) << where;
            EXPECT_EQ(shape.kind, t.kind) << where;
            EXPECT_EQ(bool(shape.flags & TokenShape::wordFlag), isWordToken(t)) << where;
            // Only "--" comments are flagged, not block comments: a "--" comment runs to the end
            // of its line, so whatever follows it must start on a new one.
            EXPECT_EQ(bool(shape.flags & TokenShape::lineCommentFlag),
                      t.kind == TokenKind::comment && s.startsWith(u"--"))
                << where;
            EXPECT_EQ(bool(shape.flags & TokenShape::doubleColonFlag), s == u"::") << where;
            EXPECT_EQ(bool(shape.flags & TokenShape::separatorFlag), t.kind == TokenKind::batchSeparator)
                << where;
            // A label's colon must touch the word before it. In "retry_1:" the word ends at offset
            // 7 and the colon starts at 7; with a blank between them neither token is flagged. A
            // "::" is one token, so it never counts as a label's colon.
            const bool colon = isChar(s, u':') && k > 0 && isWordToken(tokens[k - 1]) &&
                               tokens[k - 1].range.end == t.range.start;
            EXPECT_EQ(bool(shape.flags & TokenShape::labelColonFlag), colon) << where;
            // The same test seen from the word's side, so the name and colon flags are set in
            // pairs. The walk learns this about a word only once it reaches the token after it.
            const bool name = isWordToken(t) && k + 1 < n && isChar(tokenText(tokens[k + 1], text), u':') &&
                              t.range.end == tokens[k + 1].range.start;
            EXPECT_EQ(bool(shape.flags & TokenShape::labelNameFlag), name) << where;
            // Matches GO in any letter case but only at exactly two units, which leaves out [GO],
            // GO1 and GOTO. SQL Server's tools take GO at the start of a line for a batch
            // separator, so a GO used as a name must not be moved there.
            const bool goWord = isWordToken(t) && s.size() == 2 && (s[0] == u'G' || s[0] == u'g') &&
                                (s[1] == u'O' || s[1] == u'o');
            EXPECT_EQ(bool(shape.flags & TokenShape::noBreakFlag), goWord || t.kind == TokenKind::comment)
                << where;
            // Holds both the GO words and the real batch separators, in token order.
            if (goWord || t.kind == TokenKind::batchSeparator) goTokens.push_back(std::int32_t(k));
        }
        EXPECT_TRUE(reading.goTokens == goTokens) << text.size();
        EXPECT_TRUE(reading.words == StatementSplitter::words(tokens, text)) << text.size();
        EXPECT_TRUE(reading.match == matchesByCounting(tokens, text, facts)) << text.size();
        // The same bytes are reached in two ways: from the shapes in the reading, and from the
        // tokens with the facts computed above. The check after it compares the flags that the
        // walk decided as it went.
        EXPECT_TRUE(KeywordCasing::tokenFlagBytes(reading) ==
                    KeywordCasing::tokenFlagBytes(tokens, text, facts))
            << text.size();
        // cased is filled during the walk, before later tokens are known, and still has to equal
        // the result of looking at the finished list.
        EXPECT_TRUE(reading.cased == KeywordCasing::tokenFlagBytes(tokens, text, facts)) << text.size();
    }
}

// The blocks the cut steps over, read in the walk, against StatementSplitter::blockJumps: the words
// after BEGIN and UPDATE that it reads (with comments between), what a block's inside hands to the
// blocks around it, parentheses that close more than they opened, and openers left open at the end.
TEST(FormatTokenReading, BlockJumpsAgreeWithTheSplitters) {
    namespace splitter = splitter_test_scripts;
    namespace blocks = block_test_scripts;
    std::vector<QString> texts = {splitter::script(2, 5), splitter::script(1, 3, true), blocks::script(2),
                                  blocks::script(1, true)};
    texts.insert(texts.end(), std::begin(unusualTexts), std::end(unusualTexts));
    // UPDATE appears as a statement, in UPDATE STATISTICS, as a trigger's event, as the function
    // UPDATE(a), in FOR UPDATE and in ON UPDATE CASCADE. In "UPDATE t END SET" the SET comes after
    // the block in which its UPDATE stands. The text with "(((" closes four parentheses after
    // opening three inside its first BEGIN, then leaves two parentheses, a BEGIN and a CASE open
    // at the end.
    const QString more[] = {
        u"IF 1 = 1 BEGIN UPDATE t SET a = 1; UPDATE STATISTICS dbo.t END ELSE BEGIN UPDATE /* x */ t END"_s,
        u"CREATE TRIGGER tr ON t AFTER UPDATE AS BEGIN IF UPDATE(a) BEGIN SELECT 1 END END"_s,
        u"BEGIN DECLARE c CURSOR FOR SELECT a FROM t FOR UPDATE END; BEGIN CREATE TABLE x (id int REFERENCES "
        u"y "
        u"ON UPDATE CASCADE ON DELETE NO ACTION) END"_s,
        u"BEGIN DIALOG CONVERSATION @h FROM SERVICE a TO SERVICE 'b'; BEGIN -- c\n TRAN; BEGIN /* c */ "
        u"TRANSACTION END"_s,
        u"BEGIN INSERT INTO t VALUES (1), (CASE WHEN (a > (b) THEN 1 END)); BEGIN UPDATE t END SET x = 1 END"_s,
        u"BEGIN SELECT ((( CASE a WHEN 1 THEN ) ) ) ) END END ( ( BEGIN CASE"_s,
        u"WHILE 1 = 1 BEGIN BEGIN TRY SELECT 1 END TRY BEGIN CATCH UPDATE t SET a = 1 END CATCH END UPDATE"_s,
        u"BEGIN"_s,
        u"-- only a comment\n/* and another */"_s,
    };
    texts.insert(texts.end(), std::begin(more), std::end(more));
    for (const QString& text : texts) {
        const std::vector<Token> tokens = SQLFormatter::significantTokens(text);
        const TokenReading reading = readTokens(tokens, text);
        // The splitter is given its own words, not those of the reading, so a mistake in
        // reading.words can't carry over into the expected blocks.
        const StatementSplitter::BlockJumps expected =
            StatementSplitter::blockJumps(tokens, text, StatementSplitter::words(tokens, text));
        // slot has one entry per token: an index into blocks, or a negative value where the token
        // has none. Comparing it first shows that the same tokens start blocks, in the same order,
        // before the blocks are compared by index.
        EXPECT_TRUE(reading.jumps.slot == expected.slot) << qPrintable(text.left(80));
        // Asserted because the loop takes its bound from the expected blocks and uses it to index
        // the reading's.
        ASSERT_EQ(reading.jumps.blocks.size(), expected.blocks.size()) << qPrintable(text.left(80));
        for (size_t b = 0; b < expected.blocks.size(); ++b) {
            const auto& got = reading.jumps.blocks[b];
            const auto& want = expected.blocks[b];
            const std::string where = std::to_string(b) + " of " + text.left(80).toStdString();
            EXPECT_EQ(got.end, want.end) << where;
            EXPECT_EQ(got.lastInside, want.lastInside) << where;
            EXPECT_EQ(got.parenSum, want.parenSum) << where;
            EXPECT_EQ(got.parenLow, want.parenLow) << where;
            EXPECT_EQ(got.values, want.values) << where;
            EXPECT_EQ(got.waitingSet, want.waitingSet) << where;
        }
    }
}

// The formatter's reading keeps no facts list; every other list and answer is readTokens'.
TEST(FormatTokenReading, ReadingForPrintingIsTheReadingWithoutFacts) {
    namespace splitter = splitter_test_scripts;
    namespace blocks = block_test_scripts;
    std::vector<QString> texts = {splitter::script(2, 5), blocks::script(2), blocks::script(1, true)};
    texts.insert(texts.end(), std::begin(unusualTexts), std::end(unusualTexts));
    for (const QString& text : texts) {
        const std::vector<Token> tokens = SQLFormatter::significantTokens(text);
        const TokenReading full = readTokens(tokens, text);
        // The same tokens are read a second time, into a reading of its own, so neither result can
        // borrow lists from the other.
        const TokenReading printing = readTokensForPrinting(tokens, text);
        const std::string where = text.left(80).toStdString();
        // Anything that needs facts has to call readTokens; indexing facts on this reading would
        // run past an empty list.
        EXPECT_TRUE(printing.facts.empty()) << where;
        EXPECT_TRUE(printing.words == full.words) << where;
        ASSERT_EQ(printing.shapes.size(), full.shapes.size()) << where;
        for (size_t k = 0; k < full.shapes.size(); ++k) {
            EXPECT_EQ(printing.shapes[k].ch, full.shapes[k].ch) << k << " of " << where;
            EXPECT_EQ(printing.shapes[k].word, full.shapes[k].word) << k << " of " << where;
            EXPECT_EQ(printing.shapes[k].flags, full.shapes[k].flags) << k << " of " << where;
            EXPECT_EQ(printing.shapes[k].kind, full.shapes[k].kind) << k << " of " << where;
        }
        EXPECT_TRUE(printing.match == full.match) << where;
        EXPECT_TRUE(printing.cased == full.cased) << where;
        EXPECT_TRUE(printing.comments == full.comments) << where;
        EXPECT_TRUE(printing.jumps.slot == full.jumps.slot) << where;
        EXPECT_EQ(printing.jumps.blocks.size(), full.jumps.blocks.size()) << where;
        EXPECT_EQ(printing.deepest, full.deepest) << where;
        EXPECT_EQ(printing.deepestBlocks, full.deepestBlocks) << where;
    }
}

// The formatter lays out each batch as soon as the walk tells it of the batch's GO line: by then every
// entry it reads of the tokens before that line must be what the whole walk leaves there, but for a
// match or block that ends past the line, which reads as none (the printer and the cut look no further
// than the batch). Batches here leave parentheses, CASE, BEGIN and a BEGIN waiting for TRAN open
// across their GO lines, and put the deepest nesting after the first line.
TEST(FormatTokenReading, EachBatchIsSettledWhenTheWatchIsToldOfItsGoLine) {
    // In the first text, counting tokens from 0, the "(" at 1 and 4 are closed at 14 and 11, and
    // the GO lines are tokens 8 and 15. At the first GO both matches lie past the line and read as
    // none; at the second GO both are known. The third text puts a GO line between BEGIN and TRAN,
    // and the fourth puts one between END and CONVERSATION, so a word after the line could change
    // what the word before it means.
    const QString texts[] = {
        u"SELECT (a + (b FROM t\nGO\nSELECT c) FROM u)\nGO 2\nSELECT 1"_s,
        u"SELECT CASE WHEN a = 1 THEN 2\nGO\nEND; BEGIN SELECT 1 END\ngo\n"_s,
        u"IF 1 = 1 BEGIN\nSELECT 1\nGO\nEND\nGO\nBEGIN\nGO\nTRAN\nGO\nBEGIN\n-- c\nGO\n"_s,
        u"BEGIN SELECT 1 END\nGO\nBEGIN END CONVERSATION @h END -- c\nGO\nBEGIN END\nGO\nCONVERSATION @h\n"_s,
        u"UPDATE\nGO\nSET a = 1\nGO\nBEGIN UPDATE t END SET x = 1\nGO\nSELECT ((((1))))\nGO\nlabel:\nGO\n"_s,
        u"-- only comments\nGO\n/* here */\nGO\nSELECT 'GO' AS g\nGO\n"_s,
    };
    for (const QString& text : texts) {
        const std::vector<Token> tokens = SQLFormatter::significantTokens(text);
        const TokenReading full = readTokensForPrinting(tokens, text);
        // Declared before the callback and filled by reference, so that the callback can look into
        // the lists while the walk is still adding to them.
        TokenReading reading;
        // What the reading held when one GO line was reported. The entries are copied, because the
        // walk goes on changing the same lists afterwards.
        struct Seen {
            std::int32_t separator;
            int deepest;
            int deepestBlocks;
            std::vector<std::uint8_t> cased, words;
            std::vector<std::int32_t> match, slot, comments;
            std::vector<std::uint64_t> shapes;
        };
        std::vector<Seen> seen;
        // Called in the middle of the walk with the token number of the GO line and the deepest
        // nesting so far. It may only look at entries before the separator; nothing is settled
        // from there on.
        auto told = [&](std::int32_t separator, int deepest, int deepestBlocks) {
            // The values go by position, so they must follow the order of Seen's members: the
            // three numbers, then its six lists, which start empty.
            Seen s{separator, deepest, deepestBlocks, {}, {}, {}, {}, {}, {}};
            for (std::int32_t k = 0; k < separator; ++k) {
                s.cased.push_back(reading.cased[size_t(k)]);
                s.words.push_back(std::uint8_t(reading.words[size_t(k)]));
                const std::int32_t m = reading.match[size_t(k)];
                // A match at or past the GO line is stored as none. An opener with no match
                // already holds -1, which is below any separator, so it passes through unchanged.
                s.match.push_back(m < separator ? m : -1);
                const std::int32_t slot = reading.jumps.slot[size_t(k)];
                // The sign is tested first because slot indexes blocks. A block whose end isn't
                // before the line counts as none, the same cut as for matches.
                s.slot.push_back(slot >= 0 && reading.jumps.blocks[size_t(slot)].end < separator ? slot : -1);
                std::uint64_t shape = 0;
                // Packs a whole shape into one integer, so that all its members are compared at
                // once. This needs TokenShape to be trivially copyable and at most 8 bytes; a
                // larger one would be copied past the end of the integer. Starting from 0 keeps
                // any bytes the shape doesn't fill equal on both sides.
                std::memcpy(&shape, &reading.shapes[size_t(k)], sizeof(TokenShape));
                s.shapes.push_back(shape);
            }
            // comments lists token numbers and is not parallel to the tokens, so it is filtered by
            // value.
            for (const std::int32_t c : reading.comments)
                if (c < separator) s.comments.push_back(c);
            seen.push_back(std::move(s));
        };
        // The callback runs inside this call, once for each GO line, while reading is only partly
        // filled.
        readTokensForPrinting(tokens, text, reading, BatchWatch::of(told));

        const std::string where = text.left(60).toStdString();
        // One report per separator is required, and the loop below pairs them by index.
        ASSERT_EQ(seen.size(), full.separators.size()) << where;
        for (size_t b = 0; b < seen.size(); ++b) {
            const Seen& s = seen[b];
            EXPECT_EQ(s.separator, full.separators[b]) << where;
            // Only an upper bound can be expected here, since the deepest nesting may come later:
            // in the text with "((((1))))" it follows the third GO line, so the first reports know
            // nothing of it.
            EXPECT_LE(s.deepest, full.deepest) << where;
            EXPECT_LE(s.deepestBlocks, full.deepestBlocks) << where;
            for (std::int32_t k = 0; k < s.separator; ++k) {
                const std::string at = std::to_string(k) + " before GO " + std::to_string(b) + " of " + where;
                EXPECT_EQ(s.cased[size_t(k)], full.cased[size_t(k)]) << at;
                EXPECT_EQ(s.words[size_t(k)], std::uint8_t(full.words[size_t(k)])) << at;
                // The finished reading knows matches past the line, so it gets the same cut as the
                // copy made during the walk. For the "(" at 1 in the first text, the full match 14
                // becomes -1 at separator 8 and stays 14 at separator 15.
                const std::int32_t m = full.match[size_t(k)];
                EXPECT_EQ(s.match[size_t(k)], m < s.separator ? m : -1) << at;
                const std::int32_t slot = full.jumps.slot[size_t(k)];
                EXPECT_EQ(s.slot[size_t(k)],
                          slot >= 0 && full.jumps.blocks[size_t(slot)].end < s.separator ? slot : -1)
                    << at;
                std::uint64_t shape = 0;
                std::memcpy(&shape, &full.shapes[size_t(k)], sizeof(TokenShape));
                EXPECT_EQ(s.shapes[size_t(k)], shape) << at;
            }
            // Rebuilt for each GO line, because a later batch also counts the comments of the
            // batches before it.
            std::vector<std::int32_t> comments;
            for (const std::int32_t c : full.comments)
                if (c < s.separator) comments.push_back(c);
            EXPECT_EQ(s.comments, comments) << where;
        }
        // The reading the watch saw made is the reading made without one.
        EXPECT_TRUE(reading.match == full.match && reading.cased == full.cased &&
                    reading.words == full.words && reading.jumps.slot == full.jumps.slot &&
                    reading.comments == full.comments && reading.separators == full.separators &&
                    reading.goTokens == full.goTokens && reading.deepest == full.deepest &&
                    reading.deepestBlocks == full.deepestBlocks)
            << where;
    }
}

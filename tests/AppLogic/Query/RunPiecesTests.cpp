#include "AppLogic/Query/RunPiece.h"

#include <gtest/gtest.h>

namespace orvek {
namespace {

struct PieceCase {
    const char* name;
    const char* text;
    std::optional<TextRange> selection;
    qsizetype cursor;
    RunMode mode;
    std::vector<RunPiece> expected;
};

QString q(const char* s) {
    return QString::fromUtf8(s);
}

TEST(RunPieces, ChoosesPiecesByModeSelectionAndCaret) {
    const PieceCase cases[] = {
        {"empty editor", "", std::nullopt, 0, RunMode::statement, {}},
        {"script keeps GO counts and start lines",
         "SELECT 1\nGO 3\nSELECT 2\n",
         std::nullopt,
         0,
         RunMode::script,
         {{q("SELECT 1"), 0, 3}, {q("SELECT 2"), 2, 1}}},
        {"comment-only batch gives no piece",
         "-- note\nGO\nSELECT 2",
         std::nullopt,
         0,
         RunMode::script,
         {{q("SELECT 2"), 2, 1}}},
        {"statement at the caret, untrimmed",
         "SELECT 1;\n\nSELECT 2 FROM t;",
         std::nullopt,
         14,
         RunMode::statement,
         {{q("SELECT 2 FROM t;"), 2, 1}}},
        {"selection starting mid-line counts from its line",
         "x\ny\nzzSELECT 1\nGO\nSELECT 2",
         TextRange{6, 28},
         0,
         RunMode::script,
         {{q("SELECT 1"), 2, 1}, {q("SELECT 2"), 4, 1}}},
        {"single batch keeps GO and leading blanks, drops trailing",
         "  SELECT 1\nGO\nSELECT 2 \n\n",
         TextRange{0, 26},
         0,
         RunMode::singleBatch,
         {{q("  SELECT 1\nGO\nSELECT 2"), 0, 1}}},
        {"single batch of only a comment is one piece",
         "-- just this",
         TextRange{0, 12},
         0,
         RunMode::singleBatch,
         {{q("-- just this"), 0, 1}}},
        {"single batch of blanks is nothing", "   \n  ", TextRange{0, 6}, 0, RunMode::singleBatch, {}},
        {"empty selection counts as none",
         "SELECT 1",
         TextRange{3, 3},
         3,
         RunMode::script,
         {{q("SELECT 1"), 0, 1}}},
        {"CRLF counts once",
         "SELECT 1\r\nGO\r\nSELECT 2",
         std::nullopt,
         0,
         RunMode::script,
         {{q("SELECT 1"), 0, 1}, {q("SELECT 2"), 2, 1}}},
    };
    for (const auto& c : cases) {
        const auto pieces = RunPieces::pieces(q(c.text), c.selection, c.cursor, c.mode);
        ASSERT_EQ(pieces.size(), c.expected.size()) << c.name;
        for (std::size_t i = 0; i < pieces.size(); ++i) {
            EXPECT_EQ(pieces[i].sql, c.expected[i].sql) << c.name;
            EXPECT_EQ(pieces[i].startLine, c.expected[i].startLine) << c.name;
            EXPECT_EQ(pieces[i].repeatCount, c.expected[i].repeatCount) << c.name;
        }
    }
}

TEST(RunPieces, LineOfOffsetCountsEveryLineBreakOnce) {
    struct Case {
        const char* text;
        qsizetype offset;
        int line;
    };
    const Case cases[] = {
        {"a\nb\nc", 4, 2}, {"a\r\nb\r\nc", 6, 2}, {"a\rb\rc", 4, 2},
        {"a\nb", 99, 1},   {"a\nb", 1, 0},        {"a\r\nb", 2, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RunPieces::lineOf(q(c.text), c.offset), c.line) << c.text;
}

TEST(RunPieces, UndeclaredParametersOnceInFirstSpellingAndOnlyFromTheRunText) {
    const QString text = q("SELECT @Customer\nGO\nSELECT @customer, @Other\n");
    EXPECT_EQ(RunPieces::undeclaredParameters(text, std::nullopt, 0, RunMode::script),
              (QStringList{q("@Customer"), q("@Other")}));
    // Only the selected batch is looked at.
    EXPECT_EQ(RunPieces::undeclaredParameters(text, TextRange{0, 16}, 0, RunMode::script),
              (QStringList{q("@Customer")}));
    EXPECT_TRUE(
        RunPieces::undeclaredParameters(q("DECLARE @x int = 1; SELECT @x"), std::nullopt, 0, RunMode::script)
            .isEmpty());
}

} // namespace
} // namespace orvek

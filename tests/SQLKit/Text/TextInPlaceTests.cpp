#include "SQLKit/Text/TextInPlace.h"

#include <QString>

#include <gtest/gtest.h>

namespace orvek {
namespace {

using namespace Qt::Literals::StringLiterals;

// Where a text's block starts, however far into it the text starts.
const QChar* blockOf(const QString& text) {
    return text.constData() - text.data_ptr().freeSpaceAtBegin();
}

struct Edit {
    const char* name;
    qsizetype at;
    qsizetype removed; // units taken out at `at` first
    QString inserted;  // then put in there
    // Where the text's first unit goes in its block: back for what goes in before the middle, forward
    // for what comes out there, nowhere for an edit past the middle.
    qsizetype startMoves;
};

// A text with room at either end takes each edit as QString would, in the same block; one near its
// start moves the start, not what follows. Each edit is made on what the one before it left, as
// keys typed and taken back on a script's first line are.
TEST(TextInPlace, EditsNearTheStartMoveWhatPrecedesThemAndKeepTheBlock) {
    const QString original = u"-- header\r\nSELECT 1;\r\n"_s.repeated(40);
    QString text = TextInPlace::withRoom(original, 8, 64);
    ASSERT_EQ(text, original);
    ASSERT_EQ(TextInPlace::roomBefore(text), 8);
    QString expected = original;
    const Edit edits[] = {
        {"a letter at the very start", 0, 0, u"x"_s, -1},
        {"three on the first line", 4, 0, u"abc"_s, -3},
        {"a pair, a letter of another script", 1, 0, u"\U0001F600é"_s, -3},
        {"taken back with Backspace", 3, 1, {}, 1},
        {"a line break removed", 9, 2, {}, 2},
        {"more than the room before", 2, 0, u"0123456789"_s, 0},
        {"just past the middle", -original.size() / 2, 0, u"mid"_s, 0},
        {"at the end", -1, 0, u";\n"_s, 0},
        {"a selection replaced near the start", 5, 4, u"yz"_s, 2},
        {"the first unit removed", 0, 1, {}, 1},
        {"past the middle removed", -3, 2, {}, 0},
    };
    const auto* block = blockOf(text);
    for (const Edit& edit : edits) {
        SCOPED_TRACE(edit.name);
        const qsizetype at = edit.at < 0 ? text.size() + 1 + edit.at : edit.at;
        const QChar* start = text.constData();
        TextInPlace::remove(text, at, edit.removed);
        TextInPlace::insert(text, at, edit.inserted);
        expected.remove(at, edit.removed);
        expected.insert(at, edit.inserted);
        EXPECT_EQ(text, expected);
        EXPECT_EQ(text.constData()[text.size()], QChar(u'\0'));
        EXPECT_EQ(blockOf(text), block);
        EXPECT_EQ(text.constData() - start, edit.startMoves);
    }
}

// A shared block has no room of its own: an edit detaches the text and leaves the other share as it was.
TEST(TextInPlace, ASharedTextIsCopiedAndTheOtherShareKept) {
    const QString original = u"SELECT name FROM sys.objects;"_s;
    QString text = TextInPlace::withRoom(original, 16, 16);
    const QString share = text;
    EXPECT_EQ(TextInPlace::roomBefore(text), 0);
    TextInPlace::insert(text, 1, u"--"_s);
    EXPECT_EQ(text, u"S--ELECT name FROM sys.objects;"_s);
    EXPECT_EQ(share, original);
    QString other = share;
    TextInPlace::remove(other, 2, 3);
    EXPECT_EQ(other, u"SET name FROM sys.objects;"_s);
    EXPECT_EQ(share, original);
}

} // namespace
} // namespace orvek

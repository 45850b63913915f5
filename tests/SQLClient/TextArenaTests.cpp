#include "SQLClient/TextArena.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

using namespace orvek;
using namespace Qt::Literals::StringLiterals;

namespace {

// Writes `text` into the arena as a reader does; the ordinary copy when the arena leaves it out.
QString shared(TextArena& arena, const QString& text) {
    char16_t* out = arena.room(text.size());
    if (!out) return text;
    std::copy(text.utf16(), text.utf16() + text.size(), out);
    return arena.take(text.size());
}

QString repeated(qsizetype length, char16_t first) {
    QString text(length, Qt::Uninitialized);
    for (qsizetype i = 0; i < length; ++i)
        text[i] = QChar(char16_t(first + i % 50));
    return text;
}

} // namespace

// Texts of every length around the buffers' sizes and the shared limit read back as written, end in
// the NUL every QString's data has, and go on reading the same once the arena is gone.
TEST(TextArena, TextsReadBackAsWrittenAcrossBuffers) {
    std::vector<QString> written;
    for (qsizetype length : {1, 2, 25, 26, 200, 255, 256, 257, 511, 1000, 1023, 1024, 1025, 5000})
        for (char16_t first : {u'a', u'\u00e9', u'\u4e00'})
            written.push_back(repeated(length, first));
    written.push_back(u"\U0001D11E\u00e9\u2603"_s);
    written.push_back(QString(3, QChar(0)));
    std::vector<QString> taken;
    {
        TextArena arena;
        for (int round = 0; round < 40; ++round) // enough to fill the largest buffers several times
            for (const QString& text : written)
                taken.push_back(shared(arena, text));
    }
    ASSERT_EQ(taken.size(), written.size() * 40);
    for (std::size_t i = 0; i < taken.size(); ++i) {
        const QString& expected = written[i % written.size()];
        ASSERT_EQ(taken[i], expected) << i;
        ASSERT_EQ(taken[i].utf16()[taken[i].size()], 0) << i;
        ASSERT_FALSE(taken[i].isNull()) << i;
    }
}

TEST(TextArena, EmptyAndLongTextsAreLeftOut) {
    TextArena arena;
    EXPECT_EQ(arena.room(0), nullptr);
    EXPECT_EQ(arena.room(-1), nullptr);
    EXPECT_EQ(arena.room(TextArena::longestShared + 1), nullptr);
    EXPECT_NE(arena.room(TextArena::longestShared), nullptr);
}

// A change to a text copies it first, never writing over the texts beside it, whatever the change
// and whichever neighbours are still alive.
TEST(TextArena, ChangingATextLeavesItsNeighboursAlone) {
    using Change = void (*)(QString&);
    const Change changes[] = {
        [](QString& s) { s += u"appended text longer than the gap"_s; },
        [](QString& s) { s.prepend(u"prepended"_s); },
        [](QString& s) { s[0] = u'X'; },
        [](QString& s) { s.resize(2); },
        [](QString& s) { s.resize(s.size() + 40, u'-'); },
        [](QString& s) { s.replace(u'b', u'Z'); },
        [](QString& s) { s.squeeze(); },
        [](QString& s) { s.detach(); },
        [](QString& s) { s.clear(); },
    };
    for (std::size_t c = 0; c < std::size(changes); ++c) {
        for (const bool neighboursGone : {false, true}) {
            SCOPED_TRACE(::testing::Message() << "change " << c << " neighbours gone " << neighboursGone);
            std::vector<QString> texts;
            {
                TextArena arena;
                for (int i = 0; i < 5; ++i)
                    texts.push_back(shared(arena, u"abc%1"_s.arg(i)));
            }
            QString changed = texts[2];
            QString expected = changed;
            expected.detach();
            changes[c](expected);
            if (neighboursGone) {
                QString alone = std::move(texts[2]);
                texts.clear();
                changes[c](alone);
                EXPECT_EQ(alone, expected);
                continue;
            }
            texts[2] = QString(); // the changed copy is the only one of its own
            changes[c](changed);
            EXPECT_EQ(changed, expected);
            for (int i : {0, 1, 3, 4})
                EXPECT_EQ(texts[i], u"abc%1"_s.arg(i)) << i;
        }
    }
}

// Texts handed to another thread may be dropped there while more are written here.
TEST(TextArena, TextsDroppedOnAnotherThreadWhileMoreAreWritten) {
    TextArena arena;
    std::vector<std::vector<QString>> blocks(50);
    for (auto& block : blocks)
        for (int i = 0; i < 200; ++i)
            block.push_back(shared(arena, u"row %1 \u00e9"_s.arg(i)));
    std::thread dropper([&blocks] {
        for (auto& block : blocks) {
            for (int i = 0; i < 200; ++i)
                ASSERT_EQ(block[i], u"row %1 \u00e9"_s.arg(i));
            block.clear();
        }
    });
    std::vector<QString> kept;
    for (int i = 0; i < 20000; ++i)
        kept.push_back(shared(arena, u"kept %1"_s.arg(i)));
    dropper.join();
    for (int i = 0; i < 20000; ++i)
        ASSERT_EQ(kept[i], u"kept %1"_s.arg(i));
}

// A reader may take fewer units than it asked room for, none at all among them: every text still
// holds its own reference, so buffers filled with such texts are freed exactly once, with the last.
TEST(TextArena, TextsShorterThanTheirRoomKeepTheirBuffers) {
    std::vector<QString> taken;
    {
        TextArena arena;
        for (int i = 0; i < 20000; ++i) {
            char16_t* out = arena.room(4);
            ASSERT_NE(out, nullptr);
            out[0] = u'x';
            taken.push_back(arena.take(i % 2)); // "" and "x" alternately
        }
    }
    for (std::size_t i = 0; i < taken.size(); ++i)
        ASSERT_EQ(taken[i], i % 2 ? u"x"_s : QString()) << i;
    taken.erase(taken.begin(), taken.begin() + 10000); // the older buffers go with their texts
    for (QString& text : taken)
        text += u'y'; // a change copies the text first
    EXPECT_EQ(taken.back(), u"xy"_s);
}

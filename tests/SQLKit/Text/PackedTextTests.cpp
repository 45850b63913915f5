#include "SQLKit/Text/PackedText.h"

#include <QRandomGenerator>
#include <QString>

#include <gtest/gtest.h>

namespace orvek {
namespace {

using namespace Qt::Literals::StringLiterals;

// Texts whose stretches of a few units fall on every kind of unit: Latin-1 beside wider units, a
// pair cut by a stretch's end, a lone half of a pair, CR LF, a NUL.
struct PackCase {
    const char* name;
    QString text;
    qsizetype stretch;
    bool wellFormed;
    qsizetype bytes; // what its units take packed
};

TEST(PackedText, PacksLatin1StretchesToAByteAUnitAndGivesTheTextBackWhole) {
    const QString pair = u"\U0001F600"_s;
    const PackCase cases[] = {
        {"empty", QString(), 4, true, 0},
        {"ASCII, the last stretch shorter", u"SELECT 1;\r\nGO\r\n"_s, 4, true, 15},
        {"Latin-1 past ASCII, and a NUL", u"caf\u00e9 \u00ff"_s + QChar(u'\0') + u"x"_s, 3, true, 8},
        {"a Cyrillic word in one stretch", u"abcd\u0416\u0416ef"_s + u"ghij"_s, 4, true, 4 + 8 + 4},
        {"a pair cut by a stretch's end", u"abc"_s + pair + u"defg"_s, 4, true, 8 + 8 + 1},
        {"a lone half of a pair", u"ab"_s + QChar(0xD800) + u"cdef"_s, 4, false, 8 + 3},
        {"one unit a stretch", u"a\u00e9\u0416b"_s, 1, true, 1 + 1 + 2 + 1},
        {"one stretch", u"N'\u65e5\u672c' -- x"_s, 1 << 16, true, 2 * 10},
    };
    for (const PackCase& c : cases)
        for (const bool squeezed : {false, true}) {
            SCOPED_TRACE(c.name);
            SCOPED_TRACE(squeezed ? "squeezed" : "packed");
            const PackedText packed = squeezed ? PackedText::pack(c.text, c.stretch).squeezed()
                                               : PackedText::pack(c.text, c.stretch);
            EXPECT_TRUE(packed.isPacked());
            EXPECT_EQ(packed.isSqueezed(), squeezed);
            EXPECT_EQ(packed.size(), c.text.size());
            EXPECT_EQ(packed.toString(), c.text);
            EXPECT_TRUE(packed == c.text);
            EXPECT_EQ(packed.isValidUtf16(), c.wellFormed);
            if (!squeezed) {
                EXPECT_EQ(packed.heldBytes(), c.bytes);
            }
            for (qsizetype at = -1; at <= c.text.size() + 1; ++at)
                for (const qsizetype n : {-1, 0, 1, 2, 5, 100})
                    EXPECT_EQ(packed.mid(at, n), c.text.mid(at, n)) << at << " " << n;
            // Any one unit changed, and one more or less, is another text.
            for (qsizetype at = 0; at < c.text.size(); ++at) {
                QString other = c.text;
                other[at] = other[at] == u'x' ? u'y' : u'x';
                EXPECT_FALSE(packed == other) << at;
            }
            EXPECT_FALSE(packed == c.text + u"x"_s);
            if (!c.text.isEmpty()) {
                EXPECT_FALSE(packed == QStringView(c.text).chopped(1));
            }
        }
}

// A long script squeezed keeps a fraction of its packed bytes, reads back the same around any
// stretch's edge, and compares as the packing does with an edited copy.
TEST(PackedText, ASqueezedScriptKeepsLessAndReadsBackTheSame) {
    QString text;
    for (int i = 0; text.size() < 600'000; ++i)
        text += u"UPDATE Sales.Orders SET Comments = N'checked \u00e9 by job "_s + QString::number(i) +
                (i % 997 ? u"';\r\n"_s : u"' -- \u65e5\u672c\r\n"_s);
    const PackedText packed = PackedText::pack(text);
    const PackedText squeezed = packed.squeezed();
    ASSERT_TRUE(squeezed.isSqueezed());
    EXPECT_FALSE(squeezed.isShareOf(packed));
    EXPECT_TRUE(squeezed.squeezed().isShareOf(squeezed));
    // A held string stays as it is.
    EXPECT_TRUE(PackedText(text).squeezed().isShareOf(PackedText(text)));
    EXPECT_LT(squeezed.heldBytes() * 4, packed.heldBytes());
    EXPECT_TRUE(squeezed == packed);
    EXPECT_TRUE(squeezed == text);
    EXPECT_EQ(squeezed.toString(), text);
    const qsizetype stretch = 64 * 1024;
    for (const qsizetype at : {qsizetype(0), stretch - 3, stretch, 3 * stretch + 7, text.size() - 5}) {
        SCOPED_TRACE(at);
        EXPECT_EQ(squeezed.mid(at, 10), text.mid(at, 10));
        EXPECT_EQ(squeezed.sliceAt(at, stretch + 9), text.mid(at, stretch + 9));
        QString edited = text;
        edited.replace(at, 2, u"\u0416"_s);
        const TextChangeSpan span = TextChangeSpan::unchanged(text.size()).edited(at, 2, 1);
        EXPECT_EQ(squeezed.spanTo(edited, span), TextChangeSpan::between(text, edited, span));
        EXPECT_EQ(squeezed.spanTo(edited, TextChangeSpan::unknown(text.size(), edited.size())),
                  TextChangeSpan::between(text, edited));
        EXPECT_FALSE(squeezed == edited);
        EXPECT_FALSE(squeezed == PackedText::pack(edited));
    }
}

TEST(PackedText, AHeldStringIsSharedAndAPackingIsOneShare) {
    const QString text = u"SELECT name FROM sys.objects;"_s;
    const PackedText held(text);
    EXPECT_FALSE(held.isPacked());
    EXPECT_EQ(held.toString().constData(), text.constData());
    EXPECT_EQ(held.heldBytes(), 2 * text.size());
    EXPECT_TRUE(held.isShareOf(PackedText(text)));
    EXPECT_FALSE(held.isShareOf(PackedText(QString(text.constData(), text.size()))));
    const PackedText packed = PackedText::pack(text);
    const PackedText copy = packed;
    EXPECT_TRUE(copy.isShareOf(packed));
    EXPECT_FALSE(PackedText::pack(text).isShareOf(packed));
    EXPECT_FALSE(packed.isShareOf(held));
}

// Edits of every kind after a text was packed: the span against the packed text is the span
// TextChangeSpan::between finds against the text itself, whatever the edits' span vouched for,
// so a tab tells exactly when its text came back to the one it saved.
TEST(PackedText, SpansToAnEditedTextAreThoseOfTheTextItself) {
    QRandomGenerator random(20261230);
    const QChar units[] = {u'a', u'b', QChar(0xE9), QChar(0x416)};
    for (int round = 0; round < 300; ++round) {
        SCOPED_TRACE(round);
        QString saved;
        for (int i = 0, n = int(random.bounded(0, 40)); i < n; ++i)
            saved += units[random.bounded(0, 4)];
        // Every other round squeezed: read a stretch at a time, it answers as the packing does.
        const PackedText packed = round % 2 ? PackedText::pack(saved, random.bounded(1, 9)).squeezed()
                                            : PackedText::pack(saved, random.bounded(1, 9));
        QString text = saved;
        TextChangeSpan span = TextChangeSpan::unchanged(saved.size());
        for (int edit = 0; edit < 12; ++edit) {
            const auto start = qsizetype(random.bounded(0, int(text.size()) + 1));
            const auto removed = qsizetype(random.bounded(0, int(text.size() - start) + 1));
            QString inserted;
            for (int i = 0, n = int(random.bounded(0, 3)); i < n; ++i)
                inserted += units[random.bounded(0, 4)];
            text.replace(start, removed, inserted);
            span = span.edited(start, removed, inserted.size());
            const TextChangeSpan unknown = TextChangeSpan::unknown(saved.size(), text.size());
            EXPECT_EQ(packed.spanTo(text, span), TextChangeSpan::between(saved, text, span));
            EXPECT_EQ(packed.spanTo(text, unknown), TextChangeSpan::between(saved, text));
            EXPECT_EQ(packed.spanTo(text, span).surelySame(), saved == text);
            EXPECT_EQ(packed == text, saved == text);
        }
    }
}

// Slices taken one after another give the text back whole and keep every pair whole; two texts
// are equal by their units whichever way each is held or packed.
TEST(PackedText, SlicesKeepPairsWholeAndEqualityIsByUnits) {
    const QString pair = u"\U0001F600"_s;
    QString text;
    for (int i = 0; i < 40; ++i)
        text += i % 3 ? u"ab"_s + pair : u"c\u00e9\u0416"_s;
    const PackedText held(text), packedSmall = PackedText::pack(text, 5),
                                 packedOne = PackedText::pack(text, 1000), squeezed = packedSmall.squeezed();
    for (const PackedText* p : {&held, &packedSmall, &packedOne, &squeezed})
        for (const qsizetype units : {2, 3, 4, 7, 1000}) {
            QString joined;
            for (qsizetype at = 0; at < p->size();) {
                const QString slice = p->sliceAt(at, units);
                ASSERT_FALSE(slice.isEmpty()) << at;
                EXPECT_LE(slice.size(), units);
                EXPECT_FALSE(slice.back().isHighSurrogate()) << at << " " << units;
                joined += slice;
                at += slice.size();
            }
            EXPECT_EQ(joined, text) << units;
        }
    for (const PackedText* a : {&held, &packedSmall, &packedOne, &squeezed})
        for (const PackedText* b : {&held, &packedSmall, &packedOne, &squeezed})
            EXPECT_TRUE(*a == *b);
    for (const qsizetype at : {qsizetype(0), text.size() / 2, text.size() - 1}) {
        QString other = text;
        other[at] = u'#';
        EXPECT_FALSE(packedSmall == PackedText::pack(other, 7)) << at;
        EXPECT_FALSE(PackedText(other) == packedOne) << at;
    }
    EXPECT_FALSE(packedSmall == PackedText::pack(text + u"x"_s, 5));
    EXPECT_FALSE(packedOne == PackedText::pack(QStringView(text).chopped(1), 5));
}

// Long texts are compared a block at a time: a unit changed anywhere, in a Latin-1 stretch or a wide
// one, near a block's or a stretch's edge, is found from either end.
TEST(PackedText, FindsAChangedUnitAnywhereInALongText) {
    QString saved;
    for (int i = 0; i < 9000; ++i)
        saved += (i / 1500) % 2 ? QChar(0x416 + i % 7) : QChar(u'a' + i % 26);
    const PackedText packed = PackedText::pack(saved, 1000);
    for (const qsizetype at : {0, 1, 511, 512, 999, 1000, 1499, 1500, 4321, 8487, 8999}) {
        SCOPED_TRACE(at);
        QString text = saved;
        text[at] = u'#';
        const TextChangeSpan unknown = TextChangeSpan::unknown(saved.size(), text.size());
        EXPECT_EQ(packed.spanTo(text, unknown), TextChangeSpan::between(saved, text));
        EXPECT_EQ(packed.spanTo(text, unknown).prefix, at);
        EXPECT_FALSE(packed == text);
    }
    EXPECT_TRUE(packed == saved);
    EXPECT_EQ(packed.toString(), saved);
}

} // namespace
} // namespace orvek

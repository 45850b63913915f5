// Where a stretch of text put into a wrapped view ends, and how much Scintilla's idle wrapping
// steps over a text would lay out.
#include "OrvekUI/Editor/WrapPacing.h"

#include <QString>
#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace orvek {

namespace {

struct StretchCase {
    const char* name;
    QString text;
    qsizetype from;
    qsizetype units;
    qsizetype end;
};

struct RunCase {
    const char* name;
    QString text;
    qsizetype lines;
    qsizetype enough;
    qsizetype dearest;
};

} // namespace

TEST(WrapPacing, AStretchEndsAfterWholeLines) {
    const StretchCase cases[] = {
        {"after the last line feed within the units", u"ab\ncd\nef\ngh"_s, 0, 7, 6},
        {"from inside the text", u"ab\ncd\nef"_s, 3, 3, 6},
        {"the rest, when it fits", u"ab\ncd\nef\ngh"_s, 6, 7, 11},
        {"a line longer than the units goes alone", u"abcdefgh\nij"_s, 0, 4, 9},
        {"a CR LF across the bound stays whole", u"ab\r\ncd"_s, 0, 3, 4},
        {"after a lone CR", u"ab\rcd\ref"_s, 0, 4, 3},
        {"a last line without a break", u"abcdefgh"_s, 0, 3, 8},
    };
    for (const StretchCase& c : cases) {
        EXPECT_EQ(WrapPacing::sliceEnd(c.text, c.from, c.units), c.end) << c.name;
        // The same text as ASCII bytes ends in the same place.
        EXPECT_EQ(WrapPacing::sliceEnd(QByteArrayView(c.text.toUtf8()), c.from, c.units), c.end) << c.name;
    }
    // Over UTF-8, a character of several bytes is never parted: stretches end only after breaks.
    const QByteArray bytes = u"\u00e9\u00e9\n\u20ac\u20ac\u20ac\n\u00e9"_s.toUtf8();
    EXPECT_EQ(WrapPacing::sliceEnd(QByteArrayView(bytes), 0, 6), 5);
    EXPECT_EQ(WrapPacing::sliceEnd(QByteArrayView(bytes), 5, 3), 15);
    EXPECT_EQ(WrapPacing::sliceEnd(QByteArrayView(bytes), 15, 1), 17);
}

TEST(WrapPacing, TheDearestRunOfLinesCountsTheirUnits) {
    const RunCase cases[] = {
        {"two lines at a time", u"a\nbb\nccc\n"_s, 2, 100, 7},
        {"one line", u"a\nbb\nccc\n"_s, 1, 100, 4},
        {"more lines than the text has", u"a\nbb\nccc"_s, 5, 100, 8},
        {"a CR LF ends one line", u"ab\r\ncd\r\n"_s, 1, 100, 4},
        {"stops once past enough", u"aaaa\nbbbbbbbbbb\n"_s, 1, 3, 5},
        {"no text", QString(), 10, 100, 0},
    };
    for (const RunCase& c : cases)
        EXPECT_EQ(WrapPacing::dearestRun(c.text, c.lines, c.enough), c.dearest) << c.name;

    QString ordinary;
    for (int i = 0; i < 5000; ++i)
        ordinary += u"SELECT o.id, o.total FROM dbo.Orders AS o WHERE o.id = 1;\n"_s;
    EXPECT_FALSE(WrapPacing::wrapsSlowly(ordinary, 130));
    QString longLines;
    for (int i = 0; i < 20; ++i)
        longLines += QString(4000, u'x') + u'\n';
    EXPECT_TRUE(WrapPacing::wrapsSlowly(longLines, 130));
    EXPECT_TRUE(WrapPacing::wrapsSlowly(ordinary + longLines, 130));
}

} // namespace orvek

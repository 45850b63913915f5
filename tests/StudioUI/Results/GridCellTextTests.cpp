// What a cell of either grid shows of its value: one line of at most 500 characters counted as a
// reader counts them, so a cut never splits a character, and both grids show the same.

#include "SQLClient/SQLValue.h"
#include "StudioUI/Results/EditableGridModel.h"
#include "StudioUI/Results/GridCellText.h"
#include "StudioUI/Results/ResultGridModel.h"

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace orvek::testing {
namespace {

QString repeatedCellText(const QString& unit, int times) {
    QString out;
    for (int i = 0; i < times; ++i)
        out += unit;
    return out;
}

TEST(GridCellTexts, CutsCountCharactersAndBothGridsAgree) {
    const QString flag = u"\U0001F1E9\U0001F1EA"_s;        // one character, four UTF-16 units
    const QString coder = u"\U0001F469\u200D\U0001F4BB"_s; // one character, five units
    const struct {
        const char* what;
        QString value;
        QString shown;
    } cases[] = {
        {"short text keeps its characters", u"abc"_s, u"abc"_s},
        {"a line feed shows as a space", u"a\nb"_s, u"a b"_s},
        {"600 letters: 500 and an ellipsis", QString(600, u'x'), QString(500, u'x') + u"…"_s},
        {"500 letters exactly: all of them", QString(500, u'x'), QString(500, u'x')},
        // 499 letters and three flags: the cut comes after the first flag, never inside it.
        {"a flag across the 500th unit stays whole", QString(499, u'x') + repeatedCellText(flag, 3),
         QString(499, u'x') + flag + u"…"_s},
        // More units than 500 but only 300 characters: nothing is cut and line feeds become spaces.
        {"300 joined emoji with a line feed",
         repeatedCellText(coder, 150) + u"\n"_s + repeatedCellText(coder, 149),
         repeatedCellText(coder, 150) + u" "_s + repeatedCellText(coder, 149)},
        // A cut text keeps its line feeds: the ellipsis already says there is more.
        {"a cut text keeps its line feeds", u"a\n"_s + QString(600, u'y'),
         u"a\n"_s + QString(498, u'y') + u"…"_s},
    };
    for (const auto& c : cases) {
        const SQLValue value = SQLValue::fromString(c.value);
        EXPECT_EQ(GridCellText::text(value), c.shown) << c.what;
        EXPECT_EQ(ResultGridModel::cellText(value), c.shown) << c.what;
        EXPECT_EQ(EditableGridModel::cellText(value), c.shown) << c.what;
    }
}

} // namespace
} // namespace orvek::testing

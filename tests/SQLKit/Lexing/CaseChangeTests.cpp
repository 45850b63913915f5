/*
 * Checks upper and lower casing of the selection, or of the word touching the caret when the
 * selection is empty. The result is an edit, not a new text: the tests apply it to the text, then
 * read from it the selection to show afterwards.
 */
#include "SQLKit/Lexing/CaseChange.h"

#include <gtest/gtest.h>

namespace orvek {
namespace {

TEST(CaseChange, ConvertsTheSelectionOrTheWordAtTheCaret) {
    struct Case {
        const char16_t* text;
        TextRange selection;
        bool upper;
        const char16_t* expected;
        TextRange expectedSelection;
    };
    const Case cases[] = {
        {u"select 1", {3, 3}, true, u"SELECT 1", {3, 3}},
        {u"a  b", {2, 2}, true, u"a  b", {2, 2}},
        {u"x @myVar", {5, 5}, true, u"x @MYVAR", {5, 5}},
        {u"@myVar", {0, 0}, true, u"@myVar", {0, 0}},
        {u"dbo.orders", {6, 6}, true, u"dbo.ORDERS", {6, 6}},
        {u"dbo.orders", {2, 2}, true, u"DBO.orders", {2, 2}},
        {u"dbo.orders", {3, 3}, true, u"DBO.orders", {3, 3}},
        {u"#t$1_x", {6, 6}, true, u"#T$1_X", {6, 6}},
        {u"x 'abc' -- comment", {0, 18}, true, u"X 'ABC' -- COMMENT", {0, 18}},
        {u"stra\u00dfe", {0, 6}, true, u"STRASSE", {0, 7}},
        {u"SELECT \u00c9T\u00c9", {0, 10}, false, u"select \u00e9t\u00e9", {0, 10}},
        {u"abc", {1, 9}, true, u"abc", {1, 9}},
        {u"abc", {7, 7}, true, u"ABC", {7, 7}},
        {u"", {0, 0}, true, u"", {0, 0}},
        {u"i", {0, 1}, true, u"I", {0, 1}}, // no Turkish dotted I, whatever the locale
    };
    for (const Case& c : cases) {
        const QString text = QString::fromUtf16(c.text);
        const auto r = c.upper ? CaseChange::upper(text, c.selection) : CaseChange::lower(text, c.selection);
        EXPECT_EQ(r.applied(text), QString::fromUtf16(c.expected)) << text.toStdString();
        EXPECT_EQ(r.selection, c.expectedSelection) << text.toStdString();
    }
}

// A word also counts when the offset is at its end: 2 gives {0, 2}. Between two spaces the range
// is empty. Offsets outside the text are clamped, so 99 acts as 10.
TEST(CaseChange, WordAroundAnOffset) {
    const QString text = QStringLiteral("ab.cd  [e]");
    EXPECT_EQ(CaseChange::word(0, text), (TextRange{0, 2}));
    EXPECT_EQ(CaseChange::word(2, text), (TextRange{0, 2}));
    EXPECT_EQ(CaseChange::word(3, text), (TextRange{3, 5}));
    EXPECT_EQ(CaseChange::word(6, text), (TextRange{6, 6}));
    EXPECT_EQ(CaseChange::word(-4, text), (TextRange{0, 2}));
    EXPECT_EQ(CaseChange::word(99, text), (TextRange{10, 10}));
}

} // namespace
} // namespace orvek

#include "TextKit/CsvText.h"

#include <gtest/gtest.h>

using namespace orvek;
using namespace Qt::Literals::StringLiterals;

// The one guard of every CSV copy and export: what a spreadsheet could take for a formula gets
// the apostrophe, and nothing else does.
TEST(CsvText, FieldsAreQuotedAndGuardedOnlyWhereASpreadsheetWouldRunThem) {
    struct Case {
        QString text;
        QString field;
    };
    const Case cases[] = {
        {u"abc"_s, u"\"abc\""_s},
        {QString(), u"\"\""_s},
        {u"   "_s, u"\"   \""_s},
        {u"=SUM(A1)"_s, u"\"'=SUM(A1)\""_s},
        {u"  -5"_s, u"\"'  -5\""_s},
        {u"+1"_s, u"\"'+1\""_s},
        {u"@x"_s, u"\"'@x\""_s},
        {u"\tx"_s, u"\"'\tx\""_s},
        {u"\rx"_s, u"\"'\rx\""_s},
        {u"\n+x"_s, u"\"'\n+x\""_s},
        {u" \u00A0=1"_s, u"\"' \u00A0=1\""_s},
        // A line break written by Windows is white space, not the carriage return a spreadsheet
        // would strip before reading a formula.
        {u"\r\nabc"_s, u"\"\r\nabc\""_s},
        {u"\r\n@x"_s, u"\"'\r\n@x\""_s},
        {u"\r\n\r"_s, u"\"'\r\n\r\""_s},
        {u"5-3"_s, u"\"5-3\""_s},
        {u"a\"b"_s, u"\"a\"\"b\""_s},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CsvText::field(c.text), c.field) << qPrintable(c.field);
}

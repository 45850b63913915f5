#include "TextKit/SQLQuote.h"

#include <gtest/gtest.h>

using namespace orvek;

struct QuoteCase {
    const char16_t* text;
    const char16_t* identifier;
    const char16_t* literal;
};

class SQLQuoteCases : public ::testing::TestWithParam<QuoteCase> {};

TEST_P(SQLQuoteCases, DoublesOnlyTheClosingCharacter) {
    const QuoteCase& c = GetParam();
    EXPECT_EQ(SQLQuote::identifier(QStringView(c.text)), QStringView(c.identifier));
    EXPECT_EQ(SQLQuote::unicodeLiteral(QStringView(c.text)), QStringView(c.literal));
}

INSTANTIATE_TEST_SUITE_P(
    Texts, SQLQuoteCases,
    ::testing::Values(QuoteCase{u"", u"[]", u"N''"}, QuoteCase{u"Orders", u"[Orders]", u"N'Orders'"},
                      QuoteCase{u"a]b", u"[a]]b]", u"N'a]b'"},
                      QuoteCase{u"O'Brien", u"[O'Brien]", u"N'O''Brien'"},
                      QuoteCase{u"[x]];--", u"[[x]]]];--]", u"N'[x]];--'"},
                      QuoteCase{u"'; DROP TABLE t; --", u"['; DROP TABLE t; --]", u"N'''; DROP TABLE t; --'"},
                      QuoteCase{u"Straße 😀", u"[Straße 😀]", u"N'Straße 😀'"}));

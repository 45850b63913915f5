#include "SQLKit/Catalog/ObjectScripter.h"

#include <gtest/gtest.h>

using namespace orvek;

TEST(ObjectScripter, QuoteDoublesClosingBrackets) {
    EXPECT_EQ(ObjectScripter::quote(u""), QStringLiteral("[]"));
    EXPECT_EQ(ObjectScripter::quote(u"a]b[c'd"), QStringLiteral("[a]]b[c'd]"));
    EXPECT_EQ(ObjectScripter::qualified(u"d]bo", u"T"), QStringLiteral("[d]]bo].[T]"));
}

TEST(ObjectScripter, CommentSafeReplacesEveryLineBreak) {
    const QString hostile = QString::fromUtf8("a\r\nb\x0b"
                                              "c\x0c"
                                              "d\u0085e\u2028f\u2029g */ -- h\U0001F600");
    const QString safe = ObjectScripter::commentSafe(hostile);
    EXPECT_EQ(safe, QString::fromUtf8("a  b c d e f g */ -- h\U0001F600"));
    EXPECT_EQ(safe.size(), hostile.size());
}

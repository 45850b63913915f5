/*
 * Checks which SQL errors count as a missing permission, and which slice of a batch a pair of
 * statement offsets selects.
 */
#include "AppLogic/ServerState/ServerStateRows.h"
#include "AppLogic/ServerState/StatementText.h"

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace orvek {
namespace {

// An error qualifies by number or by its message in either letter case; a failed login with
// matching text does not.
TEST(ServerStateRows, PermissionErrors) {
    EXPECT_TRUE(ServerStateRows::isPermissionError(SQLError::server(297, 16, u"x"_s)));
    EXPECT_TRUE(ServerStateRows::isPermissionError(SQLError::server(300, 14, u"x"_s)));
    EXPECT_TRUE(ServerStateRows::isPermissionError(
        SQLError::server(50000, 16, u"Permission denied: needs view Server State"_s)));
    EXPECT_FALSE(ServerStateRows::isPermissionError(SQLError::server(208, 16, u"Invalid object name"_s)));
    EXPECT_FALSE(ServerStateRows::isPermissionError(SQLError::loginFailed(u"SERVER STATE PERMISSION"_s)));
}

TEST(StatementText, OffsetsAreHalvedByteOffsets) {
    const QString text = u"0123456789abcdefghij"_s;
    struct Case {
        std::optional<std::int64_t> start, end;
        QString expected;
    };
    // Offsets count UTF-16 bytes and the end is inclusive: 10 and 19 halve to 5 and 9, giving
    // characters 5 to 9. A start past the text or after the end gives the whole text.
    const Case cases[] = {
        {0, -1, text},
        {10, 19, u"56789"_s},
        {100, 120, text},
        {-1, 7, u"0123"_s},
        {std::nullopt, std::nullopt, text},
        {4, 3, text},
    };
    for (const Case& c : cases)
        EXPECT_EQ(StatementText::extract(text, c.start, c.end), c.expected);
    const QString emoji = u"a\U0001F600b"_s; // a, high, low, b
    // Byte 4 is index 2, the low surrogate; half a pair becomes U+FFFD.
    EXPECT_EQ(StatementText::extract(emoji, 4, -1), u"\uFFFDb"_s);
    EXPECT_EQ(StatementText::extract(emoji, 0, 2), u"a\uFFFD"_s);
}

} // namespace
} // namespace orvek

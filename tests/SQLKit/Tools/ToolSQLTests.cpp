/*
 * Checks the building blocks of generated scripts: the header, string literals, comments, and
 * running a batch in another database. The same text is escaped by where it lands, so names with
 * quotes, brackets and line breaks are tried in each place.
 */
#include "SQLKit/Tools/ToolSQL.h"

#include <QTimeZone>
#include <gtest/gtest.h>

using namespace orvek;

namespace {
// The milliseconds are there to show that the header drops them.
const QDateTime when(QDate(2025, 1, 31), QTime(9, 5, 0, 789), Qt::UTC);
}

TEST(ToolSQL, Header) {
    // The time is passed as 10:05 at an offset of one hour and must come out as 09:05:00Z. Each
    // line-break character becomes one space, so \r\n leaves two.
    const QString h = ToolSQL::header(QStringLiteral("Sync\r\nscript"), QStringLiteral("srv\n1"),
                                      QStringLiteral("a]b\nc"), when.toOffsetFromUtc(3600));
    EXPECT_EQ(h,
              QString::fromUtf8(
                  "-- Sync  script\n"
                  "-- Server: srv 1 · Database: a]b c · Generated 2025-01-31T09:05:00Z by Orvek Riva Dovero\n"
                  "-- Review before running: nothing has been run yet.\n"
                  "USE [a]]b\nc];\n"
                  "GO\n"));
    const QString empty = ToolSQL::header(QString(), QString(), QString(), when);
    EXPECT_TRUE(empty.startsWith(QStringLiteral("-- \n")));
    EXPECT_TRUE(empty.contains(QStringLiteral("\nUSE [];\n")));
}

TEST(ToolSQL, QuotingOfHostileNames) {
    EXPECT_EQ(ToolSQL::nstring(u""), QStringLiteral("N''"));
    EXPECT_EQ(ToolSQL::nstring(u"it's"), QStringLiteral("N'it''s'"));
    EXPECT_EQ(ToolSQL::inDatabase(u"Sales]Archive", u"SELECT 'x'"),
              QStringLiteral("EXEC [Sales]]Archive].sys.sp_executesql N'SELECT ''x''';"));
    // Quotes are doubled in the batch but not in the bracketed name, where only ] needs it.
    EXPECT_EQ(ToolSQL::inDatabase(u"x'];--", u"SELECT 1 -- ']\n*/"),
              QStringLiteral("EXEC [x']];--].sys.sp_executesql N'SELECT 1 -- '']\n*/';"));
    // U+2028 and U+0085 are line separators too, and become spaces like \n.
    EXPECT_EQ(ToolSQL::comment(u"a\u2028b\u0085c"), QStringLiteral("a b c"));
}

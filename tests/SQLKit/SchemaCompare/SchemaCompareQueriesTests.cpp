/*
 * Pins the query that lists databases, first as exact text and then clause by clause, with the
 * purpose of each clause beside it.
 */
#include "SQLKit/SchemaCompare/SchemaCompareQueries.h"

#include <gtest/gtest.h>

using namespace orvek;

TEST(SchemaCompareQueries, DatabasesOnlineAndOpenToTheLoginByName) {
    EXPECT_EQ(SchemaCompareQueries::databases(),
              QStringLiteral(
                  "SELECT name FROM sys.databases WHERE state = 0 AND HAS_DBACCESS(name) = 1 ORDER BY name"));
    // What each clause keeps out of the picker's lists, or how it orders them.
    struct Case {
        const char* clause;
        const char* why;
    };
    const Case cases[] = {
        {"SELECT name FROM", "the picker reads the column by this name"},
        {"state = 0", "an offline, restoring or suspect database can't be read"},
        {"HAS_DBACCESS(name) = 1", "a database this login can't enter can't be read"},
        {"ORDER BY name", "the lists show names in order"},
    };
    // Streaming the clause together with its reason lets a failure say what the picker would lose,
    // which the exact match above can't.
    for (const Case& c : cases)
        EXPECT_TRUE(SchemaCompareQueries::databases().contains(QString::fromUtf8(c.clause)))
            << c.clause << ": " << c.why;
}

/*
 * Checks the facts that other code derives from a column's type, and the lookup and comparison of
 * table details. Type texts are reduced to a base name first, and the LOB, sortable and generated
 * answers are tested for spellings in mixed case, alias types and computed columns.
 */
#include "SQLKit/Catalog/SQLTypeRules.h"
#include "SQLKit/Catalog/TableDetail.h"
#include "SQLKit/SQLKitTestValues.h"

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

using namespace orvek;
using namespace orvek::testing;

TEST(SQLTypeRules, BaseLowerCasesCutsAndTrimsBlanksOnly) {
    EXPECT_EQ(SQLTypeRules::base(u"Decimal (18, 2)"), u"decimal");
    // Blanks here are spaces, tabs and no-break spaces; a line feed is not trimmed, as the next
    // check shows.
    EXPECT_EQ(SQLTypeRules::base(u" \tint\u00A0 "), u"int");
    EXPECT_EQ(SQLTypeRules::base(u"xml\n"), u"xml\n");
    EXPECT_FALSE(SQLTypeRules::isSortable(u"GEOGRAPHY(4326)"));
    // Brackets and schema stay in the base name, so a user type called xml is not taken for the
    // built-in one.
    EXPECT_TRUE(SQLTypeRules::isSortable(u"[dbo].[xml]"));
    EXPECT_EQ(SQLTypeRules::unsortable().size(), 6);
}

TEST(ColumnDetail, DerivedFacts) {
    struct Case {
        ColumnDetail column;
        bool lob, sortable, generated;
    };
    ColumnDetail alias = columnDetail("Doc", "[dbo].[Doc]");
    // For an alias type the base type decides: the name [dbo].[Doc] says nothing, but xml
    // underneath makes the column unsortable.
    alias.baseType = u"xml"_s;
    ColumnDetail identity = columnDetail("Id", "int");
    identity.isIdentity = true;
    ColumnDetail computed = columnDetail("Total", "xml");
    computed.computedDefinition = u"([a]+[b])"_s;
    const Case cases[] = {
        {columnDetail("A", "NVARCHAR(MAX)"), true, true, false},
        {columnDetail("A", "nvarchar(50)"), false, true, false},
        {alias, false, false, false},
        {columnDetail("V", "rowversion"), false, true, true},
        {columnDetail("V", "TimeStamp"), false, true, true},
        {identity, false, true, true},
        {computed, true, false, true},
        {columnDetail("S", "sql_variant"), true, true, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.column.isLOB(), c.lob) << c.column.type.toStdString();
        EXPECT_EQ(c.column.isSortable(), c.sortable) << c.column.type.toStdString();
        EXPECT_EQ(c.column.isGenerated(), c.generated) << c.column.type.toStdString();
    }
}

// Case matters in the lookup, and of two columns with one name the first wins.
TEST(TableDetail, ColumnLookupIsExactAndFirst) {
    TableDetail t;
    t.columns = {columnDetail("Id", "int"), columnDetail("Name", "nvarchar(10)"),
                 columnDetail("Name", "int")};
    EXPECT_FALSE(t.column(u"id"_s));
    ASSERT_TRUE(t.column(u"Name"_s));
    EXPECT_EQ(t.column(u"Name"_s)->type, u"nvarchar(10)");
    EXPECT_FALSE(t.primaryKey);
    TableDetail copy = t;
    // A change of collation alone must make two tables unequal.
    copy.columns[0].collation = u"Latin1_General_CI_AS"_s;
    EXPECT_NE(copy, t);
}

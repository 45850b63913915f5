#include "SQLKit/Catalog/SQLTypeRules.h"
#include "SQLKit/Catalog/TableDetail.h"

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

using namespace orvek;

namespace {
ColumnDetail col(const char* name, const char* type) {
    ColumnDetail c;
    c.name = QString::fromUtf8(name);
    c.type = QString::fromUtf8(type);
    return c;
}
} // namespace

TEST(SQLTypeRules, BaseLowerCasesCutsAndTrimsBlanksOnly) {
    EXPECT_EQ(SQLTypeRules::base(u"Decimal (18, 2)"), u"decimal");
    EXPECT_EQ(SQLTypeRules::base(u" \tint\u00A0 "), u"int");
    EXPECT_EQ(SQLTypeRules::base(u"xml\n"), u"xml\n");
    EXPECT_FALSE(SQLTypeRules::isSortable(u"GEOGRAPHY(4326)"));
    EXPECT_TRUE(SQLTypeRules::isSortable(u"[dbo].[xml]"));
    EXPECT_EQ(SQLTypeRules::unsortable().size(), 6);
}

TEST(ColumnDetail, DerivedFacts) {
    struct Case {
        ColumnDetail column;
        bool lob, sortable, generated;
    };
    ColumnDetail alias = col("Doc", "[dbo].[Doc]");
    alias.baseType = u"xml"_s;
    ColumnDetail identity = col("Id", "int");
    identity.isIdentity = true;
    ColumnDetail computed = col("Total", "xml");
    computed.computedDefinition = u"([a]+[b])"_s;
    const Case cases[] = {
        {col("A", "NVARCHAR(MAX)"), true, true, false},
        {col("A", "nvarchar(50)"), false, true, false},
        {alias, false, false, false},
        {col("V", "rowversion"), false, true, true},
        {col("V", "TimeStamp"), false, true, true},
        {identity, false, true, true},
        {computed, true, false, true},
        {col("S", "sql_variant"), true, true, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.column.isLOB(), c.lob) << c.column.type.toStdString();
        EXPECT_EQ(c.column.isSortable(), c.sortable) << c.column.type.toStdString();
        EXPECT_EQ(c.column.isGenerated(), c.generated) << c.column.type.toStdString();
    }
}

TEST(TableDetail, ColumnLookupIsExactAndFirst) {
    TableDetail t;
    t.columns = {col("Id", "int"), col("Name", "nvarchar(10)"), col("Name", "int")};
    EXPECT_FALSE(t.column(u"id"_s));
    ASSERT_TRUE(t.column(u"Name"_s));
    EXPECT_EQ(t.column(u"Name"_s)->type, u"nvarchar(10)");
    EXPECT_FALSE(t.primaryKey);
    TableDetail copy = t;
    copy.columns[0].collation = u"Latin1_General_CI_AS"_s;
    EXPECT_NE(copy, t);
}

/*
 * Checks that a SQL type name is sorted into the right kind, scale and Unicode flag, and that cell
 * values are equal only when both kind and content agree.
 */
#include "SQLKit/DataEdit/CellValue.h"
#include "SQLKit/DataEdit/EditTypeFamily.h"

#include <gtest/gtest.h>

using namespace orvek;
using K = EditTypeFamily::Kind;

TEST(EditTypeFamily, Classifies) {
    struct Case {
        const char* type;
        K kind;
        int scale;
        bool unicode;
        // Filled in, in lower case, only for the large and other kinds; the remaining rows expect
        // it empty.
        const char* name;
    };
    const Case cases[] = {
        {" BIGINT ", K::integer, 0, false, ""},
        {"decimal(10, 2)", K::exact, 2, false, ""},
        {"numeric", K::exact, 0, false, ""},
        {"money", K::exact, 4, false, ""},
        {"nvarchar(max)", K::string, 0, true, ""},
        {"varchar(10)", K::string, 0, false, ""},
        {"sysname", K::string, 0, true, ""},
        {"Geography", K::large, 0, false, "geography"},
        {"dbo.Phone", K::other, 0, false, "dbo.phone"},
        {"timestamp", K::rowversion, 0, false, ""},
        {"uniqueidentifier", K::guid, 0, false, ""},
        {"xml", K::xml, 0, false, ""},
    };
    for (const Case& c : cases) {
        // Adds the type name to any failure in this pass of the loop, so the checks below needn't
        // repeat it.
        SCOPED_TRACE(c.type);
        const EditTypeFamily f(QString::fromUtf8(c.type));
        EXPECT_EQ(f.kind, c.kind);
        EXPECT_EQ(f.scale, c.scale);
        EXPECT_EQ(f.unicode, c.unicode);
        EXPECT_EQ(f.name, QString::fromUtf8(c.name));
    }
}

TEST(CellValue, EqualityByCaseAndPayload) {
    EXPECT_NE(CellValue::ofInt(1), CellValue::ofDouble(1.0));
    EXPECT_NE(CellValue::ofDouble(1.0), CellValue::ofText(QStringLiteral("1")));
    EXPECT_EQ(CellValue::ofDouble(0.0), CellValue::ofDouble(-0.0));
    // Equal values must hash alike, and the two zeros differ in their sign bit, so hashing the raw
    // bits would break this.
    EXPECT_EQ(CellValueHash{}(CellValue::ofDouble(0.0)), CellValueHash{}(CellValue::ofDouble(-0.0)));
    EXPECT_EQ(CellValue::null(), CellValue{});
}

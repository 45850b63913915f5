/*
 * Runs SchemaLoader::typeText over a table of type names with length, precision and scale, where
 * an empty optional stands for a number the catalog doesn't give.
 */
#include "AppLogic/Tools/SchemaLoader.h"

#include <gtest/gtest.h>

using namespace orvek;

TEST(SchemaLoader, TypeTextFollowsTheCatalogsLengthsPrecisionsAndScales) {
    using L = std::optional<std::int64_t>;
    const L none;
    struct Case {
        const char* name;
        L length, precision, scale;
        const char* text;
    };
    // Lengths are in bytes, so nvarchar and nchar halve them: 200 gives 100, and an odd 21 gives
    // 10. A length of -1 becomes max, though not for xml. A decimal without numbers gets 18,0, and
    // datetime2 leaves out its default scale of 7. The name keeps its case.
    const Case cases[] = {
        {"nvarchar", 200, none, none, "nvarchar(100)"},
        {"nvarchar", -1, none, none, "nvarchar(max)"},
        {"nvarchar", none, none, none, "nvarchar"},
        {"NVARCHAR", 200, none, none, "NVARCHAR(100)"},
        {"nchar", 21, none, none, "nchar(10)"},
        {"varbinary", -1, none, none, "varbinary(max)"},
        {"char", 10, none, none, "char(10)"},
        {"VarChar", 20, 0, 0, "VarChar(20)"},
        {"binary", 16, none, none, "binary(16)"},
        {"decimal", 9, 10, 2, "decimal(10,2)"},
        {"decimal", none, none, none, "decimal(18,0)"},
        {"numeric", 5, 5, none, "numeric(5,0)"},
        {"datetime2", 8, 27, 7, "datetime2"},
        {"datetime2", 7, 23, 3, "datetime2(3)"},
        {"time", 3, 8, 0, "time(0)"},
        {"datetimeoffset", none, none, none, "datetimeoffset"},
        {"int", 4, 10, 0, "int"},
        {"float", 8, 53, 0, "float"},
        {"sysname", 256, 0, 0, "sysname"},
        {"xml", -1, 0, 0, "xml"},
        {"Phone", 20, 0, 0, "Phone"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SchemaLoader::typeText(QString::fromLatin1(c.name), c.length, c.precision, c.scale),
                  QString::fromLatin1(c.text))
            << c.name;
}

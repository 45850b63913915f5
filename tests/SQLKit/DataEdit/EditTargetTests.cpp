/*
 * Pins the small value types that the edit scripts rest on: type classification, column and table
 * descriptions, cell values, row changes, errors and object names. Most checks concern equality
 * and exact text, because the values serve as lookup keys and the text reaches the user or the
 * SQL. Every test builds its own objects and needs no server.
 */
#include "SQLKit/DataEdit/CellValue.h"
#include "SQLKit/DataEdit/DBObjectName.h"
#include "SQLKit/DataEdit/DataEditError.h"
#include "SQLKit/DataEdit/EditTarget.h"
#include "SQLKit/DataEdit/RowChange.h"

#include <gtest/gtest.h>

using namespace orvek;
using namespace Qt::Literals::StringLiterals;
using K = EditTypeFamily::Kind;

TEST(EditTypeFamily, EdgeForms) {
    struct Case {
        const char* type;
        K kind;
        int scale;
        bool unicode;
    };
    // Case and outer spaces don't matter. The scale is the second argument; if that is missing or
    // isn't a number it is 0, and the money types have a fixed 4. The 7 of datetimeoffset(7) isn't
    // taken as a scale.
    const Case cases[] = {
        {"NVARCHAR(MAX)", K::string, 0, true},
        {"  Money  ", K::exact, 4, false},
        {"decimal(18)", K::exact, 0, false},
        {"decimal(18, x)", K::exact, 0, false},
        {"decimal ( 9 , 3 )", K::exact, 3, false},
        {"rowversion", K::rowversion, 0, false},
        {"datetimeoffset(7)", K::datetimeoffset, 0, false},
        {"smallmoney", K::exact, 4, false},
    };
    for (const Case& c : cases) {
        const EditTypeFamily f(QString::fromUtf8(c.type));
        EXPECT_EQ(f.kind, c.kind) << c.type;
        EXPECT_EQ(f.scale, c.scale) << c.type;
        EXPECT_EQ(f.unicode, c.unicode) << c.type;
    }
}

TEST(EditColumn, ReadOnlyReasons) {
    struct Case {
        EditColumn column;
        std::optional<QString> reason;
    };
    // The first row is both identity and computed, and the identity reason wins. Type names are
    // quoted in lower case, and xml stays editable although it can't be compared.
    const Case cases[] = {
        {{u"a"_s, u"int"_s, false, true, true, false}, u"Identity column: the server assigns it"_s},
        {{u"a"_s, u"int"_s, false, false, true, false}, u"Computed column: the server calculates it"_s},
        {{u"a"_s, u"hierarchyid"_s, true, false, false, false},
         u"hierarchyid values are read-only here (double-click opens the cell viewer)"_s},
        {{u"a"_s, u"dbo.Phone"_s, true, false, false, false},
         u"dbo.phone values are read-only here (double-click opens the cell viewer)"_s},
        {{u"a"_s, u"varbinary(max)"_s, true, false, false, false},
         u"Binary values are read-only here (double-click opens the cell viewer)"_s},
        {{u"a"_s, u"timestamp"_s, false, false, false, false}, u"Row version: the server sets it"_s},
        {{u"a"_s, u"nvarchar(50)"_s, true, false, false, true}, std::nullopt},
        {{u"a"_s, u"xml"_s, true, false, false, false}, std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.column.readOnlyReason(), c.reason) << c.column.type.toStdString();
        // A column is editable exactly when there is no reason against it.
        EXPECT_EQ(c.column.isEditable(), !c.reason.has_value());
    }
    // The extra parentheses keep the macro from splitting its argument at the commas inside the
    // braces.
    EXPECT_TRUE((EditColumn{u"v"_s, u"rowversion"_s}.isGenerated()));
    EXPECT_TRUE((EditColumn{u"v"_s, u"rowversion"_s}.isRowversion()));
    EXPECT_FALSE((EditColumn{u"v"_s, u"int"_s}.isGenerated()));
}

TEST(EditTarget, ColumnLookupIsExactAndRowversionIsFirst) {
    EditTarget t{u"dbo"_s,
                 u"T"_s,
                 {{u"Id"_s, u"int"_s}, {u"v1"_s, u"timestamp"_s}, {u"v2"_s, u"rowversion"_s}},
                 {u"Id"_s},
                 false};
    // Lookup is case-sensitive, as a database with a case-sensitive collation can hold both “Id”
    // and “ID”.
    EXPECT_FALSE(t.column(u"ID"_s));
    ASSERT_TRUE(t.column(u"Id"_s));
    ASSERT_TRUE(t.rowversion());
    // timestamp is the older name for rowversion, so v1 counts, and the first in column order is
    // returned.
    EXPECT_EQ(t.rowversion()->name, u"v1"_s);
}

TEST(DataEditError, Description) {
    // The stored position 0 is shown as change 1, and “]” is doubled inside the brackets. The
    // cases below leave out whichever part isn't set.
    EXPECT_EQ((DataEditError{0, u"a]b"_s, u"m"_s}.description()), u"change 1, column [a]]b]: m"_s);
    EXPECT_EQ((DataEditError{2, std::nullopt, u"m"_s}.description()), u"change 3: m"_s);
    EXPECT_EQ((DataEditError{std::nullopt, u"P"_s, u"m"_s}.description()), u"column [P]: m"_s);
    EXPECT_EQ((DataEditError{std::nullopt, std::nullopt, u"m"_s}.description()), u"m"_s);
    EXPECT_EQ(DataEditValueError{u"x"_s}.description(), u"x"_s);
}

TEST(CellValue, EqualityAndHash) {
    // Values of different kinds are unequal even when they stand for the same number.
    EXPECT_NE(CellValue::ofInt(1), CellValue::ofDouble(1.0));
    EXPECT_NE(CellValue::ofText(u"1"_s), CellValue::ofInt(1));
    EXPECT_EQ(CellValue::ofDouble(0.0), CellValue::ofDouble(-0.0));
    // Zero and minus zero compare equal, so their hashes must agree, or a hash container could
    // miss an entry it holds.
    EXPECT_EQ(CellValueHash{}(CellValue::ofDouble(0.0)), CellValueHash{}(CellValue::ofDouble(-0.0)));
    EXPECT_EQ(CellValue::ofBytes(QByteArray("\x00\x01", 2)), CellValue::ofBytes(QByteArray("\x00\x01", 2)));
    EXPECT_EQ(CellValue::null(), CellValue());
    EXPECT_EQ(RowChange::update({{u"a"_s, CellValue::ofInt(1)}}, {}),
              RowChange::update({{u"a"_s, CellValue::ofInt(1)}}, {}));
    // Both changes are empty, so only their kind tells them apart.
    EXPECT_NE(RowChange::insert({}), RowChange::remove({}));
}

TEST(DBObjectName, KeyAndQuotedForms) {
    const DBObjectName n{u"Sales"_s, u"dbo"_s, u"Or]ders"_s};
    // The key joins the lower-cased parts with U+0001 and leaves “]” undoubled.
    EXPECT_EQ(n.key(), u"sales\u0001dbo\u0001or]ders"_s);
    EXPECT_EQ(n.key(), (DBObjectName{u"SALES"_s, u"DBO"_s, u"OR]DERS"_s}.key()));
    // Names that differ only in case share a key but aren't equal objects, so key() is the one to
    // use for lookups that ignore case.
    EXPECT_NE(n, (DBObjectName{u"SALES"_s, u"DBO"_s, u"OR]DERS"_s}));
    EXPECT_EQ(n.displayName(), u"dbo.Or]ders"_s);
    EXPECT_EQ(n.twoPartName(), u"[dbo].[Or]]ders]"_s);
    EXPECT_EQ(n.qualifiedName(), u"[Sales].[dbo].[Or]]ders]"_s);
    // Full lower-casing: the capital sharp S and the dotted I fold as Unicode says.
    EXPECT_EQ((DBObjectName{u""_s, u""_s, u"\u0130"_s}.key()), u"\u0001\u0001i\u0307"_s);
}

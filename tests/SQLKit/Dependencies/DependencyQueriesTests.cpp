/*
 * Checks both halves of the dependency lookup: the SQL batches built for an object name, and the
 * decoding of the rows they return. The batch tests look at how names are escaped inside literals.
 * The decoding tests feed hand-made rows to decode and decodeLookup; decode expects a "self" row
 * that describes the object asked about and "rel" rows for its relations, several of which can
 * merge into one. The same row can read differently by direction, as the usages test shows.
 */
#include "SQLKit/Dependencies/DependencyQueries.h"

#include <gtest/gtest.h>

using namespace orvek;
using namespace Qt::Literals::StringLiterals;
using D = DependencyDirection;

namespace {

// Builds a row from key and value pairs. A key that isn't listed is absent from the row, which is
// how the tests leave a value out.
CatalogRow row(std::initializer_list<std::pair<QString, QString>> values) {
    CatalogRow r;
    for (const auto& [k, v] : values)
        r.insert(k, v);
    return r;
}

} // namespace

TEST(DependencyQueries, BatchesQuoteNamesTwiceOver) {
    // Each part has a quote or a closing bracket, because the two need different escapes and the
    // order counts. O'r]ders becomes [O'r]]ders] as an identifier, then O''r]]ders inside the
    // N'...' literal.
    const DBObjectName o{u"Sa'les"_s, u"d]bo"_s, u"O'r]ders"_s};
    const QString deps = DependencyQueries::dependencies(o);
    EXPECT_TRUE(
        deps.startsWith(u"SET NOCOUNT ON;\nDECLARE @obj nvarchar(600) = N'[d]]bo].[O''r]]ders]';\n"_s));
    // @obj holds the bracketed name, but @s and @n are compared as plain names. They get the quote
    // doubled and the bracket left alone.
    const QString uses = DependencyQueries::usages(o);
    EXPECT_TRUE(
        uses.contains(u"= N'[d]]bo].[O''r]]ders]', @s sysname = N'd]bo', @n sysname = N'O''r]ders';"_s));
    const QString other = DependencyQueries::usagesFromOtherDatabases(o);
    EXPECT_TRUE(other.contains(u"DECLARE @target sysname = N'Sa''les', @s sysname = N'd]bo'"_s));
    // The database name is known to the batch just at run time, so the batch itself has to quote
    // it there.
    EXPECT_TRUE(other.contains(u"QUOTENAME(@db) + N'.sys.sp_executesql'"_s));
    EXPECT_TRUE(DependencyQueries::lookup(u"d]bo"_s, u"x'"_s).endsWith(u"OBJECT_ID(N'[d]]bo].[x'']');\n"_s));
}

TEST(DependencyQueries, DecodesDependencies) {
    // Eleven "rel" rows come down to five relations. Four rows name Orders, in two spellings, and
    // two name Cust. The last two are dropped, one for want of a database and the other for want
    // of a name.
    const std::vector<CatalogRow> rows = {
        row({{u"role"_s, u"self"_s}, {u"t"_s, u"P "_s}, {u"found"_s, u"5"_s}}),
        row({{u"role"_s, u"rel"_s},
             {u"db"_s, u"S"_s},
             {u"s"_s, u"dbo"_s},
             {u"n"_s, u"Orders"_s},
             {u"t"_s, u"U"_s},
             {u"found"_s, u"7"_s},
             {u"sel"_s, u"1"_s},
             {u"upd"_s, u"1"_s}}),
        row({{u"role"_s, u"rel"_s},
             {u"db"_s, u"S"_s},
             {u"s"_s, u"DBO"_s},
             {u"n"_s, u"ORDERS"_s},
             {u"col"_s, u"Id"_s},
             {u"found"_s, u"7"_s}}),
        row({{u"role"_s, u"rel"_s},
             {u"db"_s, u"S"_s},
             {u"s"_s, u"dbo"_s},
             {u"n"_s, u"Orders"_s},
             {u"col"_s, u"Qty"_s}}),
        row({{u"role"_s, u"rel"_s},
             {u"db"_s, u"S"_s},
             {u"s"_s, u"dbo"_s},
             {u"n"_s, u"Orders"_s},
             {u"col"_s, u"Id"_s}}),
        row({{u"role"_s, u"rel"_s},
             {u"db"_s, u"S"_s},
             {u"n"_s, u"Cust"_s},
             {u"how"_s, u"FK FK_C"_s},
             {u"found"_s, u"9"_s}}),
        row({{u"role"_s, u"rel"_s},
             {u"db"_s, u"S"_s},
             {u"n"_s, u"Cust"_s},
             {u"sel"_s, u"1"_s},
             {u"t"_s, u"U"_s}}),
        row({{u"role"_s, u"rel"_s}, {u"db"_s, u"R"_s}, {u"n"_s, u"Far"_s}, {u"srv"_s, u"LINK1"_s}}),
        row({{u"role"_s, u"rel"_s}, {u"db"_s, u"S"_s}, {u"n"_s, u"Gone"_s}}),
        row({{u"role"_s, u"rel"_s},
             {u"db"_s, u"S"_s},
             {u"n"_s, u"fn"_s},
             {u"t"_s, u"FN"_s},
             {u"found"_s, u"3"_s},
             {u"sel"_s, u"0"_s},
             {u"upd"_s, u"0"_s}}),
        row({{u"role"_s, u"rel"_s}, {u"s"_s, u"dbo"_s}, {u"n"_s, u"NoDb"_s}}),
        row({{u"role"_s, u"rel"_s}, {u"db"_s, u"S"_s}, {u"s"_s, u"dbo"_s}}),
    };
    const DependencyVisit v = DependencyQueries::decode(rows, D::dependencies);
    EXPECT_TRUE(v.exists);
    EXPECT_EQ(v.typeCode, u"P"_s);
    ASSERT_EQ(v.relations.size(), 5u);
    // The first spelling of the name wins, the sel and upd flags become phrases in that order, and
    // the column Id, listed twice, is kept once. One row with a found value is enough to count as
    // resolved, though the Qty row has none.
    EXPECT_EQ(v.relations[0], (DependencyRelation{{u"S"_s, u"dbo"_s, u"Orders"_s},
                                                  u"U"_s,
                                                  u"selects from, updates"_s,
                                                  {u"Id"_s, u"Qty"_s},
                                                  std::nullopt}));
    // The text given in "how" comes before the phrase from the sel flag, though they arrive in
    // separate rows. The missing schema becomes dbo, and the type is taken from the second row, as
    // the first has none.
    EXPECT_EQ(v.relations[1].how, u"FK FK_C, selects from"_s);
    EXPECT_EQ(v.relations[1].object.schema, u"dbo"_s);
    EXPECT_EQ(v.relations[1].typeCode, u"U"_s);
    // Far has no found value either, but the linked server is the reason reported. Gone has no
    // server, so it is said not to exist.
    EXPECT_EQ(v.relations[2].unresolved, u"on linked server LINK1"_s);
    EXPECT_EQ(v.relations[2].how, u"references"_s);
    EXPECT_EQ(v.relations[3].unresolved, u"doesn't exist"_s);
    // A flag of "0" counts as unset. With no action left, a function is described as called, where
    // other types get "references".
    EXPECT_EQ(v.relations[4].how, u"calls"_s);

    // Column rows only: the default phrase.
    const auto columnsOnly = DependencyQueries::decode(
        {row({{u"role"_s, u"self"_s}, {u"t"_s, u"V"_s}}), row({{u"role"_s, u"rel"_s},
                                                               {u"db"_s, u"S"_s},
                                                               {u"n"_s, u"T"_s},
                                                               {u"t"_s, u"U"_s},
                                                               {u"col"_s, u"a"_s},
                                                               {u"found"_s, u"1"_s}})},
        D::dependencies);
    // A row that carries a column adds no phrase of its own, so the default has to be filled in.
    EXPECT_EQ(columnsOnly.relations[0].how, u"references"_s);
}

TEST(DependencyQueries, DecodesUsagesAndMissingObjects) {
    const std::vector<CatalogRow> rows = {
        row({{u"role"_s, u"self"_s}, {u"t"_s, u"FN"_s}, {u"found"_s, u"5"_s}}),
        row({{u"role"_s, u"rel"_s},
             {u"db"_s, u"S"_s},
             {u"s"_s, u"dbo"_s},
             {u"n"_s, u"V1"_s},
             {u"t"_s, u"V"_s},
             {u"sb"_s, u"1"_s},
             {u"found"_s, u"6"_s}}),
        row({{u"role"_s, u"rel"_s},
             {u"db"_s, u"S"_s},
             {u"s"_s, u"dbo"_s},
             {u"n"_s, u"P1"_s},
             {u"t"_s, u"P"_s},
             {u"sel"_s, u"1"_s},
             {u"found"_s, u"7"_s}}),
        row({{u"role"_s, u"rel"_s},
             {u"db"_s, u"S"_s},
             {u"s"_s, u"dbo"_s},
             {u"n"_s, u"P2"_s},
             {u"t"_s, u"P"_s},
             {u"found"_s, u"8"_s}}),
    };
    // In this direction the type of the "self" row decides the wording: it is a function, so its
    // users call it, even P1, whose sel flag would otherwise read "selects from". Schema binding
    // replaces the default phrase for V1.
    const auto v = DependencyQueries::decode(rows, D::usages);
    ASSERT_EQ(v.relations.size(), 3u);
    EXPECT_EQ(v.relations[0].how, u"schema-bound"_s);
    EXPECT_EQ(v.relations[1].how, u"calls"_s);
    EXPECT_EQ(v.relations[2].how, u"calls"_s);

    // A "self" row alone doesn't prove that the object exists. It needs a type or a found value,
    // and the last check below shows that found suffices without a type.
    const auto missing = DependencyQueries::decode({row({{u"role"_s, u"self"_s}})}, D::usages);
    EXPECT_FALSE(missing.exists);
    EXPECT_EQ(missing.typeCode, std::nullopt);
    EXPECT_TRUE(missing.relations.empty());
    EXPECT_FALSE(DependencyQueries::decode({}, D::usages).exists);
    EXPECT_TRUE(
        DependencyQueries::decode({row({{u"role"_s, u"self"_s}, {u"found"_s, u"1"_s}})}, D::usages).exists);
}

TEST(DependencyQueries, DecodesTheLookup) {
    const auto base = row({{u"s"_s, u"dbo"_s},
                           {u"n"_s, u"Syn"_s},
                           {u"t"_s, u"SN "_s},
                           {u"base"_s, u"[x].[dbo].[T]"_s},
                           {u"created"_s, u"2026-11-07 14:30:00"_s},
                           {u"rows"_s, u"-12"_s}});
    // The row holds no database, so the caller's argument supplies it. The padded type "SN " is
    // trimmed, and the negative row count is passed on unchanged.
    const auto l = DependencyQueries::decodeLookup({base}, u"Sales"_s);
    ASSERT_TRUE(l);
    EXPECT_EQ(l->object, (DBObjectName{u"Sales"_s, u"dbo"_s, u"Syn"_s}));
    EXPECT_EQ(l->typeCode, u"SN"_s);
    EXPECT_EQ(l->baseObject, u"[x].[dbo].[T]"_s);
    EXPECT_EQ(l->rowCount, -12);
    EXPECT_EQ(l->parentName, std::nullopt);
    // The count must be a whole signed 64-bit number with nothing around it. These fail for a
    // fraction, a leading space, no digits, a double sign and a value past the 64-bit range. The
    // lookup still succeeds, with the count left empty.
    for (const char* bad : {"1.5", " 3", "", "+-3", "99999999999999999999"}) {
        CatalogRow r = base;
        r.insert(u"rows"_s, QString::fromUtf8(bad));
        EXPECT_EQ(DependencyQueries::decodeLookup({r}, u"S"_s)->rowCount, std::nullopt) << bad;
    }
    CatalogRow plus = base;
    plus.insert(u"rows"_s, u"+7"_s);
    EXPECT_EQ(DependencyQueries::decodeLookup({plus}, u"S"_s)->rowCount, 7);
    // Unlike a bad row count, a missing type makes the whole lookup fail.
    CatalogRow noType = base;
    noType.remove(u"t"_s);
    EXPECT_FALSE(DependencyQueries::decodeLookup({noType}, u"S"_s));
    EXPECT_FALSE(DependencyQueries::decodeLookup({}, u"S"_s));
}

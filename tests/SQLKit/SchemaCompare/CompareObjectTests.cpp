/*
 * Checks the values that a schema comparison is built from: objects with their several name forms,
 * the keys that identify and order them, the type and status enumerations, and the option
 * switches. A key folds case and canonical equivalence, so objects from two databases can meet
 * under one key, while the object itself keeps its names as spelled. Equality of whole objects
 * goes further than the key and takes in a table's structure.
 */
#include "SQLKit/SchemaCompare/CompareObject.h"
#include "SQLKit/SchemaCompare/CompareStatus.h"
#include "SQLKit/SchemaCompare/SchemaCompareOptions.h"
#include "SQLKit/SchemaCompare/SchemaComparison.h"

#include <QJsonObject>
#include <gtest/gtest.h>
#include <unordered_set>

using namespace orvek;
using namespace Qt::Literals::StringLiterals;

TEST(CompareObject, NamesOfAViewWithABracketInItsName) {
    // The closing bracket is doubled only in quotedName, where it would otherwise end the
    // identifier early. displayName keeps the spelling as given, and referenceName and the key are
    // lower-cased without quoting.
    const auto view = CompareObject::make(CompareObjectType::view, u"Sales"_s, u"Top]Orders"_s,
                                          u"CREATE VIEW x AS SELECT 1"_s);
    EXPECT_EQ(view.quotedName(), u"[Sales].[Top]]Orders]"_s);
    EXPECT_EQ(view.displayName(), u"Sales.Top]Orders"_s);
    EXPECT_EQ(view.referenceName(), u"sales.top]orders"_s);
    EXPECT_EQ(view.key().schema(), u"sales"_s);
    EXPECT_EQ(view.key().name(), u"top]orders"_s);

    // A schema object has no schema of its own, so its quoted and display names consist of one
    // part, with no empty part or full stop in front.
    const auto schema =
        CompareObject::make(CompareObjectType::schema, {}, u"Billing"_s, u"CREATE SCHEMA [Billing];"_s);
    EXPECT_EQ(schema.quotedName(), u"[Billing]"_s);
    EXPECT_EQ(schema.displayName(), u"Billing"_s);
}

TEST(CompareKey, IdentityAndOrder) {
    const CompareKey a(CompareObjectType::table, u"dbo", u"Orders");
    const CompareKey b(CompareObjectType::table, u"DBO", u"orders");
    EXPECT_EQ(a, b);
    EXPECT_EQ(CompareKeyHash{}(a), CompareKeyHash{}(b));
    const CompareKey view(CompareObjectType::view, u"dbo", u"Orders");
    EXPECT_NE(a, view);
    // The type is compared before the names: both keys fold to dbo and orders, so the type alone
    // puts the table ahead of the view.
    EXPECT_TRUE(a < view);
    EXPECT_FALSE(view < a);
    // Keys that are equal must not sort before each other, or ordering and equality would
    // disagree.
    EXPECT_FALSE(a < b);
    // This depends on folding to lower case: "_" (U+005F) sorts before "s" (U+0073), but it would
    // sort after "S" (U+0053).
    EXPECT_TRUE(CompareKey(CompareObjectType::view, u"dbo", u"order_items") <
                CompareKey(CompareObjectType::view, u"dbo", u"orders"));
    // Code-point order: a supplementary character sorts after U+FF21 (UTF-16 order would not).
    EXPECT_TRUE(CompareKey(CompareObjectType::view, u"dbo", u"\uFF41") <
                CompareKey(CompareObjectType::view, u"dbo", QString::fromUcs4(U"\U0001F600")));
    // Canonically equivalent names meet: precomposed e-acute and e + combining acute.
    EXPECT_EQ(CompareKey(CompareObjectType::table, u"dbo", u"caf\u00E9"),
              CompareKey(CompareObjectType::table, u"dbo", u"CAFE\u0301"));
}

TEST(CompareObjectType, RawValuesTitlesAndModules) {
    // Nine types take the raw values 0 to 8, so 9 and -1 lie just outside the range on either
    // side.
    EXPECT_FALSE(CompareObjectTypes::fromRawValue(9));
    EXPECT_FALSE(CompareObjectTypes::fromRawValue(-1));
    EXPECT_EQ(CompareObjectTypes::fromRawValue(3), CompareObjectType::table);
    EXPECT_FALSE(CompareStatuses::fromRawValue(4));
    EXPECT_EQ(CompareStatuses::title(CompareStatus::onlyInTarget), u"Only in target"_s);
    QStringList titles;
    int modules = 0;
    for (auto t : CompareObjectTypes::allCases) {
        titles << CompareObjectTypes::title(t);
        modules += CompareObjectTypes::isModule(t);
    }
    EXPECT_EQ(titles.join(u','),
              u"Schemas,Types,Sequences,Tables,Synonyms,Views,Functions,Procedures,Triggers"_s);
    EXPECT_EQ(modules, 4);
    EXPECT_TRUE(CompareObjectTypes::isModule(CompareObjectType::view));
    EXPECT_FALSE(CompareObjectTypes::isModule(CompareObjectType::synonym));
}

TEST(SchemaCompareOptions, EncodesAndDecodesAllSixSwitches) {
    const QJsonObject encoded = SchemaCompareOptions{}.toJson();
    // The count makes a newly added switch fail here until the expectations below cover it.
    EXPECT_EQ(encoded.size(), 6);
    for (auto key : {"ignoreWhitespace", "ignoreKeywordCase", "ignoreSystemNames", "ignoreColumnOrder"})
        EXPECT_EQ(encoded.value(QLatin1StringView(key)), QJsonValue(true)) << key;
    EXPECT_EQ(encoded.value("ignoreCollation"_L1), QJsonValue(false));
    EXPECT_EQ(encoded.value("ignoreComments"_L1), QJsonValue(false));

    SchemaCompareOptions flipped;
    flipped.ignoreWhitespace = false;
    flipped.ignoreComments = true;
    EXPECT_EQ(SchemaCompareOptions::fromJson(flipped.toJson()), flipped);

    QJsonObject missing = encoded;
    missing.remove("ignoreComments"_L1);
    EXPECT_FALSE(SchemaCompareOptions::fromJson(missing));
    QJsonObject wrongKind = encoded;
    // The number 1 is not accepted in place of true.
    wrongKind.insert("ignoreCollation"_L1, 1);
    EXPECT_FALSE(SchemaCompareOptions::fromJson(wrongKind));
}

TEST(CompareObject, TableObjectsDifferByTheirDetail) {
    TableDetail t{.schema = u"dbo"_s, .name = u"T"_s};
    t.columns.push_back(ColumnDetail{.name = u"Id"_s, .type = u"int"_s, .isNullable = false});
    TableDetail u = t;
    u.columns[0].type = u"bigint"_s;
    const auto a = CompareObject::fromTable(t);
    EXPECT_EQ(a.type, CompareObjectType::table);
    EXPECT_TRUE(a.script.startsWith(u"CREATE TABLE [dbo].[T]"_s));
    EXPECT_TRUE(a.detail.empty());
    // The schema and name are equal on both sides, so the column type alone makes the objects
    // unequal.
    EXPECT_NE(a, CompareObject::fromTable(u));
    EXPECT_EQ(a, CompareObject::fromTable(t));
}

/*
 * Checks how explorer items are named, grouped and told apart. The kind tests walk the full list
 * of kinds, taking each through its raw value and JSON and back, then counting the members of each
 * group, so a kind added or regrouped shows up as a changed total. The item tests build items by
 * hand and compare their quoted, displayed and id forms, with a child's parent read from its
 * `detail` entries.
 */
#include "SQLKit/Catalog/CatalogDefinition.h"
#include "SQLKit/Explorer/ExplorerItem.h"

#include <QSet>
#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

using namespace orvek;

TEST(ExplorerItemKind, RawValuesRoundTripExactly) {
    // Collects distinct raw values, so two kinds sharing one would bring the size below 89.
    QSet<QString> seen;
    for (ExplorerItemKind k : ExplorerItemKinds::all()) {
        const QString raw = ExplorerItemKinds::rawValue(k);
        seen.insert(raw);
        EXPECT_EQ(ExplorerItemKinds::fromRawValue(raw), k) << raw.toStdString();
        EXPECT_EQ(ExplorerItemKinds::fromJson(ExplorerItemKinds::toJson(k)), k);
    }
    EXPECT_EQ(seen.size(), 89);
    // The enumerator's underscore avoids the C++ keyword and isn't part of the raw value.
    EXPECT_EQ(ExplorerItemKinds::rawValue(ExplorerItemKind::operator_), u"operator");
    EXPECT_EQ(ExplorerItemKinds::all().front(), ExplorerItemKind::database);
    EXPECT_EQ(ExplorerItemKinds::all().back(), ExplorerItemKind::parameter);
    // Matching is case-sensitive, and a JSON value that isn't a string gives no kind.
    EXPECT_FALSE(ExplorerItemKinds::fromJson(QJsonValue(u"Table"_s)));
    EXPECT_EQ(ExplorerItemKinds::fromJson(QJsonValue(u"table"_s)), ExplorerItemKind::table);
    EXPECT_FALSE(ExplorerItemKinds::fromJson(QJsonValue(3)));
}

TEST(ExplorerItemKind, Classification) {
    int tableLike = 0, viewLike = 0, functions = 0, procedures = 0;
    for (ExplorerItemKind k : ExplorerItemKinds::all()) {
        // Each bool adds 0 or 1.
        tableLike += ExplorerItemKinds::isTableLike(k);
        viewLike += ExplorerItemKinds::isViewLike(k);
        functions += ExplorerItemKinds::isFunction(k);
        procedures += ExplorerItemKinds::isProcedure(k);
    }
    EXPECT_EQ(tableLike, 5);
    EXPECT_EQ(viewLike, 2);
    EXPECT_EQ(functions, 4);
    EXPECT_EQ(procedures, 2);
    EXPECT_TRUE(ExplorerItemKinds::isTableLike(ExplorerItemKind::graphTable));
    EXPECT_FALSE(ExplorerItemKinds::isFunction(ExplorerItemKind::procedure));
}

TEST(ExplorerItem, NamesAndIds) {
    // Quoting doubles a closing bracket, so `a]b` becomes `[a]]b]`; the display name and id keep
    // it single.
    const ExplorerItem table{ExplorerItemKind::table, u"s]x"_s, u"a]b"_s, u"Sales"_s, {}};
    EXPECT_EQ(table.schemaQualifiedName(), u"[s]]x].[a]]b]");
    EXPECT_EQ(table.quotedName(), u"[s]]x].[a]]b]");
    EXPECT_EQ(table.displayName(), u"s]x.a]b");
    EXPECT_EQ(table.id(), u"table|Sales|s]x|a]b");
    EXPECT_FALSE(table.parentQuotedName());

    const ExplorerItem login{ExplorerItemKind::login, std::nullopt, u"app_reader"_s, std::nullopt, {}};
    EXPECT_EQ(login.id(), u"login|||app_reader");
    EXPECT_EQ(login.quotedName(), u"[app_reader]");

    const ExplorerItem column{ExplorerItemKind::column,
                              u"dbo"_s,
                              u"Total"_s,
                              u"Sales"_s,
                              {{u"parent_name"_s, u"Orders"_s}, {u"parent_schema"_s, u"dbo"_s}}};
    EXPECT_TRUE(column.isObjectChild());
    EXPECT_EQ(column.quotedName(), u"[Total]");
    EXPECT_EQ(column.displayName(), u"Total");
    EXPECT_EQ(column.parentQuotedName(), u"[dbo].[Orders]");

    // A parameter's name stays unbracketed, and a parent without a schema is quoted by its name
    // alone.
    const ExplorerItem parameter{
        ExplorerItemKind::parameter, std::nullopt, u"@id"_s, std::nullopt, {{u"parent_name"_s, u"P"_s}}};
    EXPECT_EQ(parameter.quotedName(), u"@id");
    EXPECT_EQ(parameter.parentQuotedName(), u"[P]");

    // A schema without `parent_name` doesn't make a parent.
    const ExplorerItem orphan{
        ExplorerItemKind::column, std::nullopt, u"c"_s, std::nullopt, {{u"parent_schema"_s, u"dbo"_s}}};
    EXPECT_FALSE(orphan.isObjectChild());
    EXPECT_FALSE(orphan.parentQuotedName());
}

TEST(ExplorerItem, EqualityAndHashSeeDetail) {
    ExplorerItem a{ExplorerItemKind::schema, std::nullopt, u"s"_s, u"db"_s, {{u"owner"_s, u"dbo"_s}}};
    ExplorerItem b = a;
    EXPECT_EQ(a, b);
    EXPECT_EQ(qHash(a), qHash(b));
    // `detail` counts for equality but not for the id, so unequal items can share an id.
    b.detail[u"owner"_s] = u"x"_s;
    EXPECT_NE(a, b);
    EXPECT_EQ(a.id(), b.id());
    CatalogDefinition d;
    EXPECT_TRUE(d.set(u"steps"_s).empty());
}

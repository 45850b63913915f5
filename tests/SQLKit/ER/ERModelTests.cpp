/*
 * Checks how table details become a diagram model: table ids, key flags on columns, relationships
 * with their cardinalities, and cutting out a part of the model. One small schema, built afresh by
 * shop() for each use, carries nearly all cases. Ids join schema and name with a dot in lower
 * case, and lookups ignore case. Tables and relationships come out sorted whatever the order of
 * the input, which is why the tests may address them by position.
 */
#include "SQLKit/ER/ERModel.h"

#include <gtest/gtest.h>

using namespace orvek;
using namespace Qt::Literals::StringLiterals;

namespace {

ColumnDetail intColumn(const QString& name, bool nullable = false) {
    ColumnDetail c;
    c.name = name;
    c.type = u"int"_s;
    c.isNullable = nullable;
    return c;
}

KeyDetail key(QStringList names) {
    KeyDetail k;
    for (const QString& n : names)
        k.columns.push_back(KeyColumn{n, false});
    return k;
}

// The referenced schema is fixed to the one table() uses, so a key finds its table as long as the
// name matches.
ForeignKeyDetail fk(const QString& name, QStringList columns, const QString& table, QStringList refColumns) {
    ForeignKeyDetail f;
    f.name = name;
    f.columns = columns;
    f.refSchema = u"Sales"_s;
    f.refTable = table;
    f.refColumns = refColumns;
    return f;
}

TableDetail table(const QString& name, std::vector<ColumnDetail> columns) {
    TableDetail t;
    t.schema = u"Sales"_s;
    t.name = name;
    t.columns = std::move(columns);
    return t;
}

// Orders refers to Customers and Invoices, Invoices to Lines, and Customers to itself, while
// FK_gone names a table that isn't in the list. The tables are returned out of alphabetical order
// so that the model has something to sort.
std::vector<TableDetail> shop() {
    TableDetail orders =
        table(u"Orders"_s, {intColumn(u"Id"_s), intColumn(u"CustomerId"_s, true), intColumn(u"Region"_s)});
    orders.primaryKey = key({u"Id"_s});
    orders.foreignKeys = {
        fk(u"FK_b"_s, {u"CustomerId"_s, u"Region"_s}, u"Customers"_s, {u"Id"_s, u"Region"_s}),
        fk(u"fk_A"_s, {u"Id"_s}, u"Invoices"_s, {u"Id"_s}),
        fk(u"FK_gone"_s, {u"Region"_s}, u"Regions"_s, {u"Id"_s})};
    TableDetail customers =
        table(u"Customers"_s, {intColumn(u"Id"_s), intColumn(u"Region"_s), intColumn(u"Parent"_s, true)});
    customers.primaryKey = key({u"Id"_s, u"Region"_s});
    customers.foreignKeys = {fk(u"FK_self"_s, {u"Parent"_s}, u"Customers"_s, {u"Id"_s})};
    TableDetail invoices = table(u"Invoices"_s, {intColumn(u"Id"_s), intColumn(u"Code"_s)});
    IndexDetail filtered;
    // Unique only among the rows that the filter admits, so it can't show that a Code occurs once
    // in the whole table.
    filtered.isUnique = true;
    filtered.columns = {KeyColumn{u"Code"_s, false}};
    filtered.filter = u"([Code] IS NOT NULL)"_s;
    invoices.indexes = {filtered};
    // Invoices has no primary key; its Id is unique through this constraint instead.
    invoices.uniques = {key({u"Id"_s})};
    invoices.foreignKeys = {fk(u"FK_code"_s, {u"Code"_s}, u"Lines"_s, {u"Code"_s})};
    TableDetail lines = table(u"Lines"_s, {intColumn(u"Code"_s)});
    return {orders, customers, invoices, lines};
}

} // namespace

TEST(ERModel, BuildsTablesAndRelationships) {
    const ERModel m(shop());
    ASSERT_EQ(m.tables.size(), 4u);
    EXPECT_EQ(m.tables[0].id, u"sales.customers"_s);
    EXPECT_EQ(m.tables[3].id, u"sales.orders"_s);
    EXPECT_EQ(ERTable::makeId(u"Sales"_s, u"Orders"_s), u"sales.orders"_s);
    EXPECT_EQ(m.table(u"SALES.ORDERS"_s)->displayName(), u"Sales.Orders"_s);
    EXPECT_FALSE(m.table(u"sales.nothing"_s));
    const ERTable orders = *m.table(u"sales.orders"_s);
    EXPECT_TRUE(orders.columns[0].isPrimaryKey);
    EXPECT_TRUE(orders.columns[0].isForeignKey);
    EXPECT_TRUE(orders.columns[2].isForeignKey); // also flagged by the key to a missing table
    QStringList ids;
    for (const ERRelationship& r : m.relationships)
        ids.append(r.id);
    // Sorted by table id, then by key name without regard to case: compared by code unit, FK_b
    // would come before fk_A. FK_gone isn't listed, as its target is missing.
    EXPECT_EQ(ids, (QStringList{u"sales.customers|FK_self"_s, u"sales.invoices|FK_code"_s,
                                u"sales.orders|fk_A"_s, u"sales.orders|FK_b"_s}));
    const ERRelationship& self = m.relationships[0];
    EXPECT_TRUE(self.isSelfReference());
    EXPECT_TRUE(self.parentOptional);
    EXPECT_EQ(m.relationships[1].childEnd, ERCardinality::many); // the filtered unique index doesn't count
    EXPECT_EQ(m.relationships[2].childEnd, ERCardinality::one);  // exactly the primary key
    EXPECT_FALSE(m.relationships[2].parentOptional);
    // Neither CustomerId nor Region is in the primary key of Orders, so many orders may share one
    // customer.
    EXPECT_EQ(m.relationships[3].childEnd, ERCardinality::many);
    EXPECT_TRUE(m.relationships[3].parentOptional); // one nullable column among them

    std::vector<TableDetail> reversed = shop();
    std::reverse(reversed.begin(), reversed.end());
    // Equality covers the order of tables and relationships too, so the same tables in another
    // order must give the same model.
    EXPECT_EQ(ERModel(reversed), m);
    EXPECT_TRUE(ERModel(std::vector<TableDetail>{}).tables.empty());
    EXPECT_TRUE(ERModel(std::vector<TableDetail>{}).neighbourhood(u"sales.orders"_s, 1).isEmpty());
}

TEST(ERModel, NeighbourhoodAndRestriction) {
    const ERModel m(shop());
    // A depth below 1 counts as 1, or Lines would stand alone here. Links are followed against
    // their direction as well: Lines refers to nothing and is reached from Invoices.
    EXPECT_EQ(m.neighbourhood(u"SALES.LINES"_s, 0), (QSet<QString>{u"sales.lines"_s, u"sales.invoices"_s}));
    EXPECT_EQ(m.neighbourhood(u"sales.lines"_s, -5), m.neighbourhood(u"sales.lines"_s, 1));
    EXPECT_EQ(m.neighbourhood(u"sales.lines"_s, 2),
              (QSet<QString>{u"sales.lines"_s, u"sales.invoices"_s, u"sales.orders"_s}));
    // The third step goes from Orders to Customers and completes the four tables, so a greater
    // depth adds nothing.
    EXPECT_EQ(m.neighbourhood(u"sales.lines"_s, 7).size(), 4);
    EXPECT_EQ(m.neighbourhood(u"sales.lines"_s, 7), m.neighbourhood(u"sales.lines"_s, 3));

    const ERModel two = m.restricted({u"SALES.ORDERS"_s, u"sales.invoices"_s});
    ASSERT_EQ(two.tables.size(), 2u);
    ASSERT_EQ(two.relationships.size(), 1u);
    // A relationship stays only if both of its tables do, which drops the one from Orders to
    // Customers.
    EXPECT_EQ(two.relationships[0].id, u"sales.orders|fk_A"_s);
    // CustomerId keeps its flag although Customers was cut out: the flag tells of the table
    // itself, not of the lines left to draw.
    EXPECT_TRUE(two.table(u"sales.orders"_s)->columns[1].isForeignKey);
    EXPECT_TRUE(m.restricted({}).tables.empty());
}

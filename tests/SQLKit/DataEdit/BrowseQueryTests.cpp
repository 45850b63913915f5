/*
 * Checks the SQL made for browsing a table page by page with filters and sorting. Filters become
 * predicates plus a list of parameter values, and these go into one statement that is then wrapped
 * for running, for display or for counting rows. Values travel as nvarchar(max) parameters and are
 * cast to the column's type where needed, so user text doesn't become part of the statement
 * itself. The last test covers the operators, the JSON form of filters and the type helpers.
 */
#include "SQLKit/DataEdit/BrowseQuery.h"

#include <QJsonDocument>
#include <gtest/gtest.h>

using namespace orvek;
using namespace Qt::Literals::StringLiterals;

namespace {

// The two decimal types differ only by a space after the comma, and that decides how they are
// compared: Cost gets its parameter cast to decimal(10,2), while Price is itself cast to text.
BrowseQuery browsedOrders() {
    BrowseQuery q;
    q.schema = u"dbo"_s;
    q.table = u"Orders"_s;
    q.columns = {{u"Id"_s, u"int"_s},
                 {u"Name"_s, u"nvarchar(50)"_s},
                 {u"Code"_s, u"char(3)"_s},
                 {u"Price"_s, u"decimal(10, 2)"_s},
                 {u"Cost"_s, u"decimal(10,2)"_s},
                 {u"Doc"_s, u"xml"_s},
                 {u"Memo"_s, u"text"_s}};
    q.keyColumns = {u"Id"_s, u"Code"_s};
    q.pageSize = 100;
    return q;
}

// Makes a filter that is switched on. One made with false yields no predicate.
BrowseFilter f(const QString& column, BrowseOp op, const QString& value = {}) {
    return BrowseFilter::make(true, column, op, value);
}

} // namespace

// Offset, page size and sort are left at their defaults, which give the first 100 rows in
// ascending key order.
TEST(BrowseQuery, ExampleFromTheExecutionForm) {
    BrowseQuery q;
    q.schema = u"dbo"_s;
    q.table = u"Orders"_s;
    q.columns = {{u"Id"_s, u"int"_s}, {u"Name"_s, u"nvarchar(50)"_s}};
    q.keyColumns = {u"Id"_s};
    q.filters = {f(u"Id"_s, BrowseOp::equals, u"5"_s)};
    EXPECT_EQ(q.pageSQL(),
              u"EXEC sp_executesql N'SELECT [Id], [Name]\nFROM [dbo].[Orders]\nWHERE [Id] = CAST(@p1 AS "
              u"int)\nORDER BY [Id] ASC\nOFFSET 0 ROWS FETCH NEXT 100 ROWS ONLY', N'@p1 nvarchar(max)', "
              u"@p1 = N'5'"_s);
}

TEST(BrowseQuery, Predicates) {
    struct Case {
        BrowseFilter filter;
        QString predicate; // empty: dropped
        QStringList values;
    };
    // LIKE wildcards in the value are escaped, so 50%_off is searched for literally. A list is
    // split at commas, trimmed and rid of empty pieces: "a, b,,c" gives three parameters and " , "
    // gives none, which drops the filter. An empty value also drops it, but a single space is kept
    // as a real value. Column names must match in letter case, so name finds nothing.
    const Case cases[] = {
        {f(u"Price"_s, BrowseOp::equals, u"1"_s), u"CAST([Price] AS nvarchar(max)) = @p1"_s, {u"1"_s}},
        {f(u"Cost"_s, BrowseOp::less, u"1"_s), u"[Cost] < CAST(@p1 AS decimal(10,2))"_s, {u"1"_s}},
        {f(u"Doc"_s, BrowseOp::equals, u"<a/>"_s), u"CAST([Doc] AS nvarchar(max)) = @p1"_s, {u"<a/>"_s}},
        {f(u"Doc"_s, BrowseOp::isEmpty), u"[Doc] IS NULL"_s, {}},
        {f(u"Name"_s, BrowseOp::isEmpty), u"([Name] IS NULL OR [Name] = N'')"_s, {}},
        {f(u"Name"_s, BrowseOp::isNotEmpty), u"([Name] IS NOT NULL AND [Name] <> N'')"_s, {}},
        {f(u"Id"_s, BrowseOp::isNotNull), u"[Id] IS NOT NULL"_s, {}},
        {f(u"Name"_s, BrowseOp::contains, u"50%_off"_s),
         u"[Name] LIKE @p1 ESCAPE N'\\'"_s,
         {u"%50\\%\\_off%"_s}},
        {f(u"Id"_s, BrowseOp::notContains, u"[\\"_s),
         u"CAST([Id] AS nvarchar(max)) NOT LIKE @p1 ESCAPE N'\\'"_s,
         {u"%\\[\\\\%"_s}},
        {f(u"Name"_s, BrowseOp::startsWith, u"a"_s), u"[Name] LIKE @p1 ESCAPE N'\\'"_s, {u"a%"_s}},
        {f(u"Name"_s, BrowseOp::endsWith, u"a"_s), u"[Name] LIKE @p1 ESCAPE N'\\'"_s, {u"%a"_s}},
        {f(u"Code"_s, BrowseOp::inList, u"a, b,,c"_s),
         u"[Code] IN (@p1, @p2, @p3)"_s,
         {u"a"_s, u"b"_s, u"c"_s}},
        {f(u"Id"_s, BrowseOp::inList, u"1,2"_s),
         u"[Id] IN (CAST(@p1 AS int), CAST(@p2 AS int))"_s,
         {u"1"_s, u"2"_s}},
        {f(u"Code"_s, BrowseOp::inList, u" , "_s), QString(), {}},
        {f(u"Name"_s, BrowseOp::equals, u""_s), QString(), {}},
        {f(u"Name"_s, BrowseOp::equals, u" "_s), u"[Name] = @p1"_s, {u" "_s}},
        {f(u"name"_s, BrowseOp::equals, u"x"_s), QString(), {}},
        {BrowseFilter::make(false, u"Name"_s, BrowseOp::equals, u"x"_s), QString(), {}},
        {f(u"Name"_s, BrowseOp::notEquals, u"x"_s), u"[Name] <> @p1"_s, {u"x"_s}},
        {f(u"Id"_s, BrowseOp::greaterOrEqual, u"3"_s), u"[Id] >= CAST(@p1 AS int)"_s, {u"3"_s}},
    };
    for (const Case& c : cases) {
        BrowseQuery q = browsedOrders();
        q.filters = {c.filter};
        const auto cond = q.conditions();
        if (c.predicate.isEmpty()) {
            EXPECT_TRUE(cond.predicates.isEmpty()) << c.filter.column.toStdString();
            continue;
        }
        ASSERT_EQ(cond.predicates.size(), 1) << c.predicate.toStdString();
        EXPECT_EQ(cond.predicates[0], c.predicate);
        EXPECT_EQ(cond.values, c.values) << c.predicate.toStdString();
    }
}

TEST(BrowseQuery, ParameterNumbersOrderPagingAndDisplay) {
    BrowseQuery q = browsedOrders();
    // IS NULL takes no parameter, so the second filter gets @p1, not @p2. Numbers follow the
    // values, not the filters.
    q.filters = {f(u"Name"_s, BrowseOp::isNull), f(u"Name"_s, BrowseOp::equals, u"O'Brien\n--"_s)};
    // Out-of-range paging is raised to the lowest usable values: offset -5 becomes 0 and page size
    // 0 becomes 1.
    q.offset = -5;
    q.pageSize = 0;
    // The remaining key columns follow the chosen one, because rows with equal Code could
    // otherwise move between pages. Code is a key column too but isn't repeated; SQL Server
    // rejects a column named twice in ORDER BY.
    q.sort = BrowseSort{u"Code"_s, false};
    const QString statement =
        u"SELECT [Id], [Name], [Code], [Price], [Cost], [Doc], [Memo]\nFROM [dbo].[Orders]\n"
        u"WHERE [Name] IS NULL\n  AND [Name] = @p1\nORDER BY [Code] DESC, [Id] ASC\n"
        u"OFFSET 0 ROWS FETCH NEXT 1 ROWS ONLY"_s;
    EXPECT_EQ(q.statement().first, statement);
    // The quote is doubled, which keeps the line break and the dashes inside the literal instead
    // of starting a comment.
    EXPECT_EQ(q.displaySQL(), u"DECLARE @p1 nvarchar(max) = N'O''Brien\n--';\n\n"_s + statement + u";"_s);
    EXPECT_EQ(q.pageSQL(), u"EXEC sp_executesql N'"_s + QString(statement).replace(u"'"_s, u"''"_s) +
                               u"', N'@p1 nvarchar(max)', @p1 = N'O''Brien\n--'"_s);
    // Counting keeps the filters and parameters but drops sorting and paging, so it covers all
    // matching rows.
    EXPECT_EQ(q.countSQL(),
              u"EXEC sp_executesql N'SELECT COUNT_BIG(*) AS [count]\nFROM [dbo].[Orders]\nWHERE [Name] "
              u"IS NULL\n  AND [Name] = @p1', N'@p1 nvarchar(max)', @p1 = N'O''Brien\n--'"_s);

    q.filters = {f(u"Name"_s, BrowseOp::equals, u"it's"_s)};
    EXPECT_TRUE(q.pageSQL().contains(u"[Name] = @p1\nORDER"_s));
    q.filters.clear();
    // SQL Server can't order by xml or text, so such a sort is ignored and the key order is used.
    q.sort = BrowseSort{u"Doc"_s, true};
    EXPECT_TRUE(q.statement().first.contains(u"ORDER BY [Id] ASC, [Code] ASC\n"_s));
    q.sort = BrowseSort{u"Memo"_s, true};
    EXPECT_TRUE(q.statement().first.contains(u"ORDER BY [Id] ASC, [Code] ASC\n"_s));
    q.keyColumns.clear();
    q.sort.reset();
    // OFFSET requires an ORDER BY, so with neither key nor sort a constant stands in. The row
    // order is then undefined.
    EXPECT_TRUE(q.statement().first.contains(u"ORDER BY (SELECT NULL)\n"_s));
    // With no values the parameter declaration is left out entirely, and the display form has no
    // DECLARE.
    EXPECT_EQ(q.countSQL(), u"EXEC sp_executesql N'SELECT COUNT_BIG(*) AS [count]\nFROM [dbo].[Orders]'"_s);
    EXPECT_EQ(q.displaySQL(), q.statement().first + u";"_s);
    q.table = u"a]b"_s;
    EXPECT_TRUE(q.statement().first.contains(u"FROM [dbo].[a]]b]"_s));
}

TEST(BrowseQuery, OperatorsFiltersAndJson) {
    ASSERT_EQ(BrowseOps::allCases().size(), 15u);
    EXPECT_EQ(BrowseOps::label(BrowseOp::notEquals), u"\u2260"_s);
    EXPECT_EQ(BrowseOps::label(BrowseOp::notContains), u"doesn't contain"_s);
    EXPECT_FALSE(BrowseOps::needsValue(BrowseOp::isNotEmpty));
    EXPECT_TRUE(BrowseOps::needsValue(BrowseOp::inList));
    // Filters are stored by raw value, so each operator has to survive the round trip.
    for (BrowseOp op : BrowseOps::allCases())
        EXPECT_EQ(BrowseOps::fromRawValue(BrowseOps::rawValue(op)), op);

    const BrowseFilter a = f(u"Name"_s, BrowseOp::startsWith, u"x"_s);
    const BrowseFilter b = f(u"Name"_s, BrowseOp::startsWith, u"x"_s);
    // Each filter gets its own id, but equality ignores it; that is why the id is compared
    // separately after the JSON round trip.
    EXPECT_NE(a.id, b.id);
    EXPECT_EQ(a, b);
    const QJsonObject json = a.toJson();
    EXPECT_EQ(json.value(u"op"_s).toString(), u"startsWith"_s);
    EXPECT_EQ(json.value(u"id"_s).toString(), a.id.toString(QUuid::WithoutBraces).toUpper());
    const auto back = BrowseFilter::fromJson(json);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->id, a.id);
    EXPECT_EQ(*back, a);
    QJsonObject badOp = json;
    badOp[u"op"_s] = u"like"_s;
    EXPECT_FALSE(BrowseFilter::fromJson(badOp));
    // A missing value is a failure, not an empty string, and so is an unknown operator.
    QJsonObject noValue = json;
    noValue.remove(u"value"_s);
    EXPECT_FALSE(BrowseFilter::fromJson(noValue));

    EXPECT_FALSE((BrowseColumn{u"g"_s, u"Geography"_s}.isSortable()));
    EXPECT_TRUE((BrowseColumn{u"g"_s, u"nvarchar(max)"_s}.isSortable()));
    // The base type is lower-cased, trimmed and cut before the length, so type checks such as the
    // one for Geography don't depend on how the type was written.
    EXPECT_EQ(BrowseQuery::baseType(u"\tNVarChar (50)"), u"nvarchar"_s);
}

/*
 * Follows a result grid back to the table it can be edited through. From the script's text and a
 * zero-based result index, source() finds the statement and describes its table and select list;
 * confirm() then checks that against the column names that came back and the table's catalog
 * detail, and yields a column map and a target with key columns. target() picks the key from the
 * catalog detail alone. Each step can refuse with a message, and the tests compare those messages
 * word for word.
 */
#include "SQLKit/Catalog/TableDetail.h"
#include "SQLKit/Results/ResultEditability.h"

#include <gtest/gtest.h>

using namespace orvek;

namespace {

using Col = SourceColumn;
using Names = std::vector<std::optional<QString>>;

// Adds the prefix the refusals share, so the cases below spell out only the reason.
QString ro(const char* text) {
    return QStringLiteral("Read-only: ") + QString::fromUtf8(text);
}

// Returns "<ok>" when the source is accepted, so an unexpected success fails the comparison and is
// visible in its output.
QString failure(const char* sql, int index, ResultRunFacts facts = {}) {
    const auto r = ResultEditability::source(QString::fromUtf8(sql), index, facts);
    return r ? QStringLiteral("<ok>") : r.error().message;
}

// A refusal is reported with its SQL and message, then replaced by an empty ResultSource, so the
// caller's own comparisons still run.
ResultSource ok(const char* sql, int index = 0) {
    const auto r = ResultEditability::source(QString::fromUtf8(sql), index);
    EXPECT_TRUE(r.has_value()) << sql << ": " << (r ? "" : r.error().message.toStdString());
    return r.value_or(ResultSource{});
}

ColumnDetail column(const char* name, const char* type = "int") {
    ColumnDetail c;
    c.name = QString::fromUtf8(name);
    c.type = QString::fromUtf8(type);
    return c;
}

// The base table for the binding tests: dbo.T with Id and Name, keyed on Id alone. It is returned
// by value, so a test can alter its copy freely.
TableDetail keyed() {
    TableDetail d;
    d.schema = QStringLiteral("dbo");
    d.name = QStringLiteral("T");
    d.columns = {column("Id"), column("Name", "nvarchar(50)")};
    d.primaryKey =
        KeyDetail{QStringLiteral("PK"), KeyDetail::Kind::primaryKey, true, {{QStringLiteral("Id"), false}}};
    return d;
}

} // namespace

TEST(ResultSource, FindsTheStatementOfAResult) {
    // Results are counted from 0, so SELECT 1 is result 0 and the table read is result 1.
    const ResultSource s = ok("SELECT 1; SELECT * FROM dbo.T", 1);
    EXPECT_EQ(s.table, QStringLiteral("T"));
    EXPECT_EQ(s.schema, QStringLiteral("dbo"));
    EXPECT_EQ(s.columns, (std::vector<Col>{Col::star()}));
    // The text alone can't tell what * expands to, so it is one entry without a name until the
    // catalog detail is at hand.
    EXPECT_EQ(s.outputNames, (Names{std::nullopt}));

    // Statements that send no rows to the client must not take up an index. Here and in the cases
    // below, an assigning SELECT, SELECT INTO, OUTPUT INTO, BEGIN TRAN and an INSERT fed by a
    // common table expression are passed over, and index 0 falls on the SELECT after them.
    const ResultSource a = ok("SELECT @n = COUNT(*) FROM T; SELECT a FROM T");
    EXPECT_EQ(a.columns, (std::vector<Col>{Col::column(QStringLiteral("a"))}));
    // An EXEC after the wanted result does no harm, because it can't shift the results before it.
    EXPECT_EQ(ok("SELECT * FROM T; EXEC p").table, QStringLiteral("T"));
    EXPECT_EQ(ok("SELECT a INTO #x FROM T; SELECT b FROM U").table, QStringLiteral("U"));
    EXPECT_EQ(ok("INSERT INTO T (a) OUTPUT inserted.a INTO @t VALUES (1); SELECT b FROM U").table,
              QStringLiteral("U"));
    EXPECT_EQ(ok("BEGIN TRAN; SELECT b FROM U").table, QStringLiteral("U"));
    EXPECT_EQ(ok("WITH c AS (SELECT 1 AS x) INSERT INTO T SELECT x FROM c; SELECT b FROM U").table,
              QStringLiteral("U"));
}

TEST(ResultSource, Refusals) {
    struct Case {
        const char* sql;
        int index;
        const char* message;
    };
    // An EXEC may return any number of results, so nothing after it can be placed by counting. An
    // OUTPUT clause without INTO does send rows, so index 0 belongs to that INSERT and not to the
    // SELECT. An index below 0 or past the last result gets the same refusal. T (NOLOCK) without
    // WITH has the form of a function call and is refused as one, while the WITH form is accepted
    // in the select list test.
    const Case cases[] = {
        {"SELECT 1; SELECT * FROM dbo.T", 0, "doesn't read a table"},
        {"EXEC p; SELECT * FROM T", 0, "can't tell which statement produced these results"},
        {"INSERT INTO T (a) OUTPUT inserted.a VALUES (1); SELECT * FROM T", 0,
         "can't tell which statement produced these results"},
        // Two OUTPUT clauses, one into a table and one to the client: the INTO doesn't make it quiet.
        {"DELETE FROM T OUTPUT deleted.a INTO @log OUTPUT deleted.b WHERE a = 1; SELECT * FROM U", 0,
         "can't tell which statement produced these results"},
        {"", 0, "can't tell which statement produced these results"},
        {"SELECT a FROM T", -1, "can't tell which statement produced these results"},
        {"SELECT a FROM T", 1, "can't tell which statement produced these results"},
        {"WITH c AS (SELECT a FROM T) SELECT a FROM c", 0, "uses a common table expression"},
        {"SELECT a FROM T UNION SELECT a FROM U", 0, "combines several queries"},
        {"SELECT DISTINCT a FROM T", 0, "uses DISTINCT"},
        {"SELECT a FROM T GROUP BY a", 0, "groups rows"},
        {"SELECT a FROM T JOIN U ON 1 = 1", 0, "joins two or more tables"},
        {"SELECT a FROM T CROSS APPLY f(a)", 0, "joins two or more tables"},
        {"SELECT a FROM T PIVOT (x) p", 0, "pivots rows"},
        {"SELECT a FROM T FOR XML PATH", 0, "returns XML or JSON"},
        {"SELECT a FROM T FOR SYSTEM_TIME ALL", 0, "reads a table's history"},
        {"SELECT a FROM", 0, "doesn't read a table"},
        {"SELECT a FROM dbo.", 0, "doesn't read a table"},
        {"SELECT a FROM T, U", 0, "reads from several tables"},
        {"SELECT a FROM (SELECT a FROM T) x", 0, "reads from a subquery"},
        {"SELECT a FROM @t", 0, "reads a table variable"},
        {"SELECT a FROM #t", 0, "reads a temporary table"},
        {"SELECT a FROM T (NOLOCK)", 0, "reads a table-valued function"},
        {"SELECT a FROM srv.db.dbo.T", 0, "reads a linked server"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(failure(c.sql, c.index), ro(c.message)) << c.sql;
}

TEST(ResultSource, RepeatedBatchesCountEveryRun) {
    // GO 3 returns the first batch's result three times, so result 3 is the second batch's.
    const char* sql = "SELECT a FROM T\nGO 3\nSELECT b FROM U\n";
    EXPECT_EQ(ok(sql, 0).table, QStringLiteral("T"));
    EXPECT_EQ(ok(sql, 2).table, QStringLiteral("T"));
    EXPECT_EQ(ok(sql, 3).table, QStringLiteral("U"));
    // Each run of the batch gives T and then U, so two runs give T, U, T, U as results 0 to 3, and
    // V is result 4.
    const char* two = "SELECT a FROM T; SELECT b FROM U\nGO 2\nSELECT c FROM V";
    EXPECT_EQ(ok(two, 2).table, QStringLiteral("T"));
    EXPECT_EQ(ok(two, 3).table, QStringLiteral("U"));
    EXPECT_EQ(ok(two, 4).table, QStringLiteral("V"));
    // PRINT returns no rows, so five runs of it add nothing and V is still result 0.
    EXPECT_EQ(ok("PRINT 1\nGO 5\nSELECT c FROM V", 0).table, QStringLiteral("V"));
    // The count is the largest signed 64-bit value, so the index has to be found without expanding
    // the batch that many times.
    EXPECT_EQ(ok("SELECT a FROM T\nGO 9223372036854775807\n", 5).table, QStringLiteral("T"));
}

// The text is one that binds without trouble otherwise; only the fact reported from the run makes
// it refuse, because an error may have kept an earlier statement from giving its result.
TEST(ResultSource, AnErrorBeforeTheResultRefusesBinding) {
    EXPECT_EQ(failure("SELECT a FROM T", 0, {.errorBeforeResultInBatch = true}),
              ro("an error came before these results, so the statement that produced them can't be told"));
}

TEST(ResultSource, Databases) {
    // USE carries over into the batches after GO, but a database written in the table name wins
    // over it.
    EXPECT_EQ(ok("USE [Sales]\nGO\nSELECT a FROM dbo.T").database, QStringLiteral("Sales"));
    EXPECT_EQ(ok("USE [Sales]\nGO\nSELECT a FROM Other.dbo.T").database, QStringLiteral("Other"));
    // In db..T the schema is left out, and it stays unset rather than being taken as dbo. A
    // database that is neither named nor set by USE stays unset too.
    const ResultSource s = ok("SELECT a FROM db..T");
    EXPECT_EQ(s.database, QStringLiteral("db"));
    EXPECT_EQ(s.schema, std::nullopt);
    EXPECT_EQ(s.table, QStringLiteral("T"));
    EXPECT_EQ(ok("SELECT a FROM T").database, std::nullopt);
}

TEST(ResultSource, SelectList) {
    // The splitter starts a new statement at WITH after PERCENT, so PERCENT and WITH TIES are
    // checked apart.
    const ResultSource s = ok("SELECT TOP (10) WITH TIES x = a, b AS [B c], T.c d, u.e, 'lit' FROM dbo.T t "
                              "ORDER BY a");
    EXPECT_EQ(s.columns, (std::vector<Col>{Col::column("a"), Col::column("b"), Col::column("c"),
                                           Col::expression(), Col::expression()}));
    EXPECT_EQ(s.outputNames, (Names{QStringLiteral("x"), QStringLiteral("B c"), QStringLiteral("d"),
                                    std::nullopt, std::nullopt}));
    EXPECT_EQ(ok("SELECT t.* FROM T t").columns, (std::vector<Col>{Col::star()}));
    // A star behind an unknown qualifier is an expression, not the table's star, so it isn't
    // expanded to the table's columns.
    EXPECT_EQ(ok("SELECT x.* FROM T t").columns, (std::vector<Col>{Col::expression()}));
    EXPECT_EQ(ok("SELECT a FROM T WITH (NOLOCK)").columns, (std::vector<Col>{Col::column("a")}));
    // DISTINCT refuses a source only in the outer query; inside a WHERE subquery it doesn't merge
    // the rows shown.
    EXPECT_TRUE(ok("SELECT a FROM T WHERE b IN (SELECT DISTINCT b FROM U)").columns.size() == 1);
    // A string may serve as an alias, and its doubled quote is undone: N'Total''s' becomes
    // Total's. SUM(x) has no name of its own, and a column written as dbo.T.a is named by its last
    // part.
    const ResultSource e = ok("SELECT SUM(x), N'Total''s' = 1, COUNT(*) AS n, dbo.T.a FROM dbo.T");
    EXPECT_EQ(e.outputNames,
              (Names{std::nullopt, QStringLiteral("Total's"), QStringLiteral("n"), QStringLiteral("a")}));
    EXPECT_EQ(ok("SELECT ALL TOP 5 a FROM T").columns, (std::vector<Col>{Col::column("a")}));
    EXPECT_EQ(ok("SELECT TOP (10) PERCENT a FROM T").columns, (std::vector<Col>{Col::column("a")}));
    EXPECT_EQ(ok("SELECT TOP 10 PERCENT a FROM T").columns, (std::vector<Col>{Col::column("a")}));
}

TEST(EditBinding, Confirm) {
    const TableDetail d = keyed();
    // The second argument stands for the column names that came back with the results, which
    // confirm() holds against both the select list and the table.
    auto bind = [&](const char* sql, QStringList columns) {
        return ResultEditability::confirm(ok(sql), columns, d);
    };
    // The star takes its columns from the catalog detail, in order, so the returned names must be
    // exactly Id, Name. With Id alone, as below, the table no longer fits the results and binding
    // is refused.
    const auto star = bind("SELECT * FROM dbo.T", {"Id", "Name"});
    ASSERT_TRUE(star);
    EXPECT_EQ(star->columnMap, (Names{QStringLiteral("Id"), QStringLiteral("Name")}));
    EXPECT_EQ(star->target.key, QStringList{"Id"});

    const QString mismatch = ro("the results' columns don't match dbo.T any more");
    EXPECT_EQ(bind("SELECT * FROM dbo.T", {"Id"}).error().message, mismatch);
    // Without Id in the results, a changed row couldn't be traced to its row in the table, so the
    // missing key column is named in the refusal.
    EXPECT_EQ(bind("SELECT Name FROM T", {"Name"}).error().message,
              ro("the results don't include the key column [Id]"));
    // Names match without regard to case, and the map holds the catalog's spelling: id maps to Id.
    EXPECT_EQ(bind("SELECT id, name FROM T", {"id", "name"})->columnMap,
              (Names{QStringLiteral("Id"), QStringLiteral("Name")}));
    // A column shown twice is mapped only the first time, so two cells of one row can't both
    // supply a value for Name. An unmapped column doesn't stop the rest from binding.
    EXPECT_EQ(bind("SELECT Name, Name AS N2, Id FROM T", {"Name", "N2", "Id"})->columnMap,
              (Names{QStringLiteral("Name"), std::nullopt, QStringLiteral("Id")}));
    EXPECT_EQ(bind("SELECT Id, UPPER(Name) AS U FROM T", {"Id", "U"})->columnMap,
              (Names{QStringLiteral("Id"), std::nullopt}));
    // The names of expressions are checked as well: the text says U and the results say X, so they
    // don't belong together.
    EXPECT_EQ(bind("SELECT Id, UPPER(Name) AS U FROM T", {"Id", "X"}).error().message, mismatch);
}

TEST(EditBinding, TargetsAndKeys) {
    TableDetail heap;
    heap.schema = QStringLiteral("s");
    heap.name = QStringLiteral("H");
    heap.columns = {column("a"), column("b", "text"), column("c", "geography"), column("d", "nvarchar(max)"),
                    column("e", "[dbo].[Phone]")};
    const auto t = ResultEditability::target(heap);
    ASSERT_TRUE(t);
    EXPECT_TRUE(t->isKeyless);
    // With no key, rows are matched on the columns whose types can be compared. That leaves a and
    // d; text, geography and the alias type with no known base type are left out.
    EXPECT_EQ(t->key, (QStringList{"a", "d"}));
    EXPECT_EQ(ResultEditability::confirm(ok("SELECT b FROM H"), {"b"}, heap).error().message,
              ro("s.H has no key, and the results show no column its rows can be matched on"));
    // The match columns shrink to those the results show: the table offers a and d, the query
    // shows a and b, so only a is left. With b alone nothing is left, and the case above is
    // refused.
    const auto ab = ResultEditability::confirm(ok("SELECT a, b FROM H"), {"a", "b"}, heap);
    ASSERT_TRUE(ab);
    EXPECT_EQ(ab->target.key, QStringList{"a"});

    TableDetail lob = heap;
    lob.columns = {column("b", "text"), column("x", "xml")};
    EXPECT_EQ(ResultEditability::target(lob).error().message,
              ro("s.H has no key and no columns its rows can be matched on"));

    // A view is refused even though this one carries the primary key from keyed().
    TableDetail view = keyed();
    view.isView = true;
    EXPECT_EQ(ResultEditability::target(view).error().message, ro("dbo.T is a view"));

    TableDetail uniq = heap;
    // The unique constraint gives the key. The index has a filter, so it covers only some rows and
    // can't identify every one; once the constraint is cleared, the table counts as keyless
    // despite the index.
    uniq.uniques = {
        KeyDetail{QStringLiteral("UQ"), KeyDetail::Kind::unique, false, {{QStringLiteral("Code"), false}}}};
    uniq.indexes = {IndexDetail{QStringLiteral("IX"),
                                true,
                                false,
                                {{QStringLiteral("Other"), false}},
                                {},
                                QStringLiteral("([Other] IS NOT NULL)")}};
    EXPECT_EQ(ResultEditability::target(uniq)->key, QStringList{"Code"});
    uniq.uniques.clear();
    EXPECT_TRUE(ResultEditability::target(uniq)->isKeyless);

    // Alias types are judged by their base type.
    TableDetail alias = heap;
    // The same type was left out of the match columns above, where no base type was set. With one
    // set, the target reports varchar(20) instead of the alias name.
    alias.columns = {column("p", "[dbo].[Phone]")};
    alias.columns[0].baseType = QStringLiteral("varchar(20)");
    EXPECT_EQ(ResultEditability::target(alias)->columns[0].type, QStringLiteral("varchar(20)"));
}

TEST(EditBinding, HostileKeyNameIsQuoted) {
    TableDetail d = keyed();
    d.columns.push_back(column("a]b"));
    // The key moves to a column with a closing bracket in its name, which the query doesn't
    // select. Inside brackets a ] must be doubled or it would end the name early, so a]b appears
    // as [a]]b] in the message.
    d.primaryKey->columns = {{QStringLiteral("a]b"), false}};
    EXPECT_EQ(ResultEditability::confirm(ok("SELECT Id FROM T"), {"Id"}, d).error().message,
              ro("the results don't include the key column [a]]b]"));
}

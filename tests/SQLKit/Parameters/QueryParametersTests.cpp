/*
 * Checks the path from a query with unbound parameters to a statement that can be run.
 * QueryParameters finds names the text uses without declaring them, guesses a type from the column
 * each is compared with, writes the entered value as an SQL literal and wraps it all in a call of
 * sp_executesql. A further test takes a QueryParameter through JSON and back.
 */
#include "SQLKit/Parameters/QueryParameters.h"

#include <QJsonDocument>
#include <gtest/gtest.h>

using namespace orvek;
using namespace Qt::Literals::StringLiterals;

namespace {

// The queries in InferredType write Customers without a schema, so dbo is also set as the default.
// The types int and nvarchar(50) expected there come from these two columns.
SchemaSnapshot snapshot() {
    SchemaSnapshot s;
    s.schemas = {u"dbo"_s};
    s.defaultSchema = u"dbo"_s;
    s.objects = {
        {u"dbo"_s,
         u"Customers"_s,
         SchemaObjectKind::table,
         {{u"Id"_s, u"int"_s, false, true, false}, {u"Name"_s, u"nvarchar(50)"_s, true, false, false}}}};
    return s;
}

} // namespace

// Names are listed in order of first use and in the spelling of that use; @Id and @ID count as
// one. A declaration counts even when it follows the use. Names starting with @@, a lone @, and
// anything in strings or comments are ignored. A text that opens with a procedure, function or
// trigger definition gives an empty list.
TEST(QueryParameters, Undeclared) {
    struct Case {
        const char* text;
        QStringList expected;
    };
    // In a procedure call the name left of = belongs to the procedure and is skipped, while a
    // variable to its right is reported. That ends with the statement: after a semicolon, or at
    // SELECT, @a = 1 is an ordinary use again. A return variable such as @rc is reported.
    const Case cases[] = {
        {"SELECT @@ROWCOUNT, @", {}},
        {"DECLARE @x int; SELECT @x", {}},
        {"SELECT @x; DECLARE @x int", {}},
        {"DECLARE @a int = 1, @b int; SELECT @a + @b", {}},
        {"DECLARE @t TABLE (id int); SELECT * FROM @t", {}},
        {"DECLARE @a int = @b", {u"@b"_s}},
        {"DECLARE @x int SELECT @x, @y", {u"@y"_s}},
        {"INSERT INTO @t VALUES (1); SELECT * FROM @t", {}},
        {"SELECT * FROM @t WHERE @t.id = 1", {u"@t"_s}},
        {"EXEC dbo.p @id = @v", {u"@v"_s}},
        {"EXEC @rc = dbo.p", {u"@rc"_s}},
        {"EXEC dbo.p; SELECT @a = 1", {u"@a"_s}},
        {"EXEC dbo.p 1 SELECT @a = 1", {u"@a"_s}},
        {"-- note\nCREATE PROCEDURE p AS SELECT @x", {}},
        {"ALTER FUNCTION f() RETURNS int AS BEGIN RETURN @x END", {}},
        {"CREATE OR ALTER TRIGGER t ON x AFTER INSERT AS SELECT @x", {}},
        {"USE db\nGO\nCREATE PROCEDURE p AS SELECT @x", {u"@x"_s}},
        {"SELECT @Id, @ID, @name", {u"@Id"_s, u"@name"_s}},
        {"SELECT '@notvar' -- @neither\n", {}},
        // A statement word inside an initial value's parentheses does not end the DECLARE.
        {"DECLARE @a int = (SELECT 1), @b int = 2; SELECT @a, @b;", {}},
        {"DECLARE @a int = (SELECT MAX(id) FROM t WHERE x = @p), @b int = 2; SELECT @a, @b", {u"@p"_s}},
        {"DECLARE @a int = (SELECT 1) SELECT @a, @z", {u"@z"_s}},
        // A batch may call a procedure without EXEC; its argument names are no parameters.
        {"sp_who @loginame = N'sa';", {}},
        {"sp_who @loginame = @who;", {u"@who"_s}},
        {"[dbo].[p] @a = 1, @b = 2", {}},
        {"sp_who @x = 1; SELECT @x = 2", {u"@x"_s}},
        {"SELECT 1\nGO\ndbo.p @a = 1, @b = @v\nGO 2\nSELECT @c = 1", {u"@v"_s, u"@c"_s}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(QueryParameters::undeclared(QString::fromUtf8(c.text)), c.expected) << c.text;
}

// The names @cid and @tier occur inside strings, which are skipped, and as argument names of
// sp_executesql. The DECLARE list has to carry on after its subqueries, or @Count and the names
// behind it would be reported as well.
TEST(QueryParameters, UndeclaredInALongProcedureBody) {
    // The body of a real-shaped procedure run as a script: declaration lists with subqueries,
    // a cursor, dynamic SQL with named arguments, comments and a label. Only @CustomerId and
    // @Since are never declared.
    const QString body = uR"(-- Recalculates the loyalty standing of one customer.
SET NOCOUNT ON;
DECLARE @Total money = (SELECT SUM(o.Amount) FROM Sales.Orders AS o WHERE o.CustomerId = @CustomerId),
        @Count int = (SELECT COUNT(*) FROM Sales.Orders WHERE CustomerId = @CustomerId AND OrderDate >= @Since),
        @Tier nvarchar(20) = N'none',
        @Sql nvarchar(max),
        @Params nvarchar(200) = N'@cid int, @tier nvarchar(20) OUTPUT',
        @OrderId int, @Amount money,
        @Now datetime2 = SYSUTCDATETIME();
/* Tiers: gold above 10,000; silver above 1,000.
   DECLARE @NotReal int inside a comment counts for nothing. */
IF @Total > 10000 SET @Tier = N'gold'
ELSE IF @Total > 1000 SET @Tier = N'silver';
DECLARE c CURSOR LOCAL FAST_FORWARD FOR
    SELECT OrderId, Amount FROM Sales.Orders WHERE CustomerId = @CustomerId;
OPEN c;
FETCH NEXT FROM c INTO @OrderId, @Amount;
WHILE @@FETCH_STATUS = 0
BEGIN
    UPDATE Sales.Orders SET Points = CAST(@Amount / 10 AS int) WHERE OrderId = @OrderId;
    FETCH NEXT FROM c INTO @OrderId, @Amount;
END;
CLOSE c;
DEALLOCATE c;
SET @Sql = N'UPDATE Sales.Customers SET Tier = @tier WHERE Id = @cid; SELECT @tier = Tier FROM Sales.Customers WHERE Id = @cid;';
EXEC sys.sp_executesql @Sql, @Params, @cid = @CustomerId, @tier = @Tier OUTPUT;
IF @Count = 0 GOTO done;
INSERT INTO Sales.LoyaltyLog (CustomerId, Tier, Total, LoggedAt) VALUES (@CustomerId, @Tier, @Total, @Now);
done:
SELECT @Tier AS Tier, @Total AS Total, @Count AS Orders;
)"_s;
    EXPECT_EQ(QueryParameters::undeclared(body), (QStringList{u"@CustomerId"_s, u"@Since"_s}));
}

// The column may stand on either side of the operator, and IN, BETWEEN and LIKE count too. The
// parameter is looked up without regard to case, as @id in the second row shows. With no column to
// go by, an unknown column or no schema at all, the answer is nvarchar(4000).
TEST(QueryParameters, InferredType) {
    struct Case {
        const char* text;
        const char* name;
        const char* type;
    };
    const Case cases[] = {
        {"SELECT * FROM Customers c WHERE c.Id = @Id", "@Id", "int"},
        {"SELECT * FROM Customers c WHERE @Id = c.Id", "@id", "int"},
        {"SELECT * FROM Customers c WHERE c.Id IN (@a, @Id)", "@Id", "int"},
        {"SELECT * FROM Customers c WHERE c.Id BETWEEN @Lo AND @Hi", "@Lo", "int"},
        {"SELECT * FROM Customers c WHERE c.Id BETWEEN @Lo AND @Hi", "@Hi", "int"},
        {"SELECT * FROM Customers WHERE Name LIKE @n", "@n", "nvarchar(50)"},
        {"SELECT * FROM Customers c WHERE 1 = @x", "@x", "nvarchar(4000)"},
        {"SELECT * FROM Customers c WHERE c.Missing = @x", "@x", "nvarchar(4000)"},
    };
    const SchemaSnapshot s = snapshot();
    for (const Case& c : cases)
        EXPECT_EQ(QueryParameters::inferredType(QString::fromUtf8(c.name), QString::fromUtf8(c.text), s),
                  QString::fromUtf8(c.type))
            << c.text;
    EXPECT_EQ(QueryParameters::inferredType(u"@Id"_s, u"SELECT * FROM Customers c WHERE c.Id = @Id"_s,
                                            std::nullopt),
              u"nvarchar(4000)"_s);
}

TEST(QueryParameters, TypesAndLiterals) {
    for (const char* t : {"int", " decimal ( 18 , 2 ) ", "NVARCHAR(MAX)", "varchar(8000)", "my_type"})
        EXPECT_TRUE(QueryParameters::isValidType(QString::fromUtf8(t))) << t;
    // A type is placed in the parameter list as part of the SQL, so it has to match as a whole; a
    // first line that fits is not enough.
    for (const char* t :
         {"", "int;", "two words", "int) DROP TABLE t --", "int\nDROP TABLE t", "nvarchar(50,2,3)"})
        EXPECT_FALSE(QueryParameters::isValidType(QString::fromUtf8(t))) << t;
    // Has to be changed along with the list of common types.
    EXPECT_EQ(QueryParameters::commonTypes().size(), 23);

    struct Case {
        const char* value;
        const char* type;
        bool isNull;
        const char* literal;
    };
    // A value goes in bare only when the type calls for a number or binary and the whole trimmed
    // value has that form. Otherwise it becomes an N'...' string with its quotes doubled, so abc
    // for an int gives N'abc'. The null flag wins over any value. The last row holds Arabic-Indic
    // digits, which must not pass as a number.
    const Case cases[] = {
        {" 42 ", "int", false, "42"},
        {"abc", "int", false, "N'abc'"},
        {"", "int", false, "N''"},
        {"1.5e3", "decimal(18,2)", false, "1.5e3"},
        {"-.5", "float", false, "-.5"},
        {"0xFF", "varbinary(max)", false, "0xFF"},
        {"2024-01-01", "datetime", false, "N'2024-01-01'"},
        {"O'Brien", "nvarchar(50)", false, "N'O''Brien'"},
        {"anything", "int", true, "NULL"},
        // A value must match as a whole: a second line is never spliced in bare.
        {"5\nDROP TABLE t", "int", false, "N'5\nDROP TABLE t'"},
        {"0x01\n; DROP TABLE t", "binary(4)", false, "N'0x01\n; DROP TABLE t'"},
        {"1; DROP TABLE t", "bigint", false, "N'1; DROP TABLE t'"},
        {"\u0661\u0662", "int", false, "N'\u0661\u0662'"},
    };
    for (const Case& c : cases) {
        const QueryParameter p{u"@p"_s, QString::fromUtf8(c.type), QString::fromUtf8(c.value), c.isNull};
        EXPECT_EQ(QueryParameters::literal(p, p.type), QString::fromUtf8(c.literal)) << c.value;
    }
}

// The name is written as in the text, so the supplied @id comes out as @Id. Of two entries for one
// name the first wins, which drops the bigint 9, and a parameter the text doesn't use is left out.
TEST(QueryParameters, Wrap) {
    const QString text = u"SELECT name FROM t WHERE id = @Id AND name = @Name"_s;
    EXPECT_EQ(QueryParameters::wrap(text, {{u"@id"_s, u"int"_s, u"5"_s, false},
                                           {u"@Name"_s, u"nvarchar(50)"_s, u"O'Brien"_s, false},
                                           {u"@ID"_s, u"bigint"_s, u"9"_s, false},
                                           {u"@unused"_s, u"int"_s, u"1"_s, false}}),
              u"EXEC sp_executesql N'SELECT name FROM t WHERE id = @Id AND name = @Name', N'@Id int, @Name "
              u"nvarchar(50)', "
              u"@Id = 5, @Name = N'O''Brien'"_s);
    // A type that fails isValidType is replaced by nvarchar(4000), and the value follows the
    // replacement: 1 becomes N'1' instead of a bare 1.
    EXPECT_EQ(QueryParameters::wrap(u"SELECT 'x' WHERE a = @a"_s,
                                    {{u"@a"_s, u"int; DROP TABLE t"_s, u"1"_s, false}}),
              u"EXEC sp_executesql N'SELECT ''x'' WHERE a = @a', N'@a nvarchar(4000)', @a = N'1'"_s);
    // With nothing to pass, the text comes back unwrapped.
    EXPECT_EQ(QueryParameters::wrap(u"SELECT 1"_s, {{u"@a"_s, u"int"_s, u"1"_s, false}}), u"SELECT 1"_s);
    EXPECT_EQ(QueryParameters::wrap(u"SELECT @a"_s, {}), u"SELECT @a"_s);
}

// A parameter marked null keeps its value through the round trip. A missing field or a value that
// is no object gives an empty result instead of defaults.
TEST(QueryParameters, Json) {
    const QueryParameter p{u"@a"_s, u"int"_s, u"1"_s, true};
    EXPECT_EQ(QueryParameter::fromJson(p.toJson()), p);
    QJsonObject missing = p.toJson();
    missing.remove(u"isNull"_s);
    EXPECT_FALSE(QueryParameter::fromJson(missing).has_value());
    EXPECT_FALSE(QueryParameter::fromJson(QJsonValue(3)).has_value());
}

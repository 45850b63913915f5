#include "SQLKit/Parameters/QueryParameters.h"

#include <QJsonDocument>
#include <gtest/gtest.h>

using namespace orvek;
using namespace Qt::Literals::StringLiterals;

namespace {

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

TEST(QueryParameters, Undeclared) {
    struct Case {
        const char* text;
        QStringList expected;
    };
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
    };
    for (const Case& c : cases)
        EXPECT_EQ(QueryParameters::undeclared(QString::fromUtf8(c.text)), c.expected) << c.text;
}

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
    for (const char* t :
         {"", "int;", "two words", "int) DROP TABLE t --", "int\nDROP TABLE t", "nvarchar(50,2,3)"})
        EXPECT_FALSE(QueryParameters::isValidType(QString::fromUtf8(t))) << t;
    EXPECT_EQ(QueryParameters::commonTypes().size(), 23);

    struct Case {
        const char* value;
        const char* type;
        bool isNull;
        const char* literal;
    };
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

TEST(QueryParameters, Wrap) {
    const QString text = u"SELECT name FROM t WHERE id = @Id AND name = @Name"_s;
    EXPECT_EQ(QueryParameters::wrap(text, {{u"@id"_s, u"int"_s, u"5"_s, false},
                                           {u"@Name"_s, u"nvarchar(50)"_s, u"O'Brien"_s, false},
                                           {u"@ID"_s, u"bigint"_s, u"9"_s, false},
                                           {u"@unused"_s, u"int"_s, u"1"_s, false}}),
              u"EXEC sp_executesql N'SELECT name FROM t WHERE id = @Id AND name = @Name', N'@Id int, @Name "
              u"nvarchar(50)', "
              u"@Id = 5, @Name = N'O''Brien'"_s);
    EXPECT_EQ(QueryParameters::wrap(u"SELECT 'x' WHERE a = @a"_s,
                                    {{u"@a"_s, u"int; DROP TABLE t"_s, u"1"_s, false}}),
              u"EXEC sp_executesql N'SELECT ''x'' WHERE a = @a', N'@a nvarchar(4000)', @a = N'1'"_s);
    EXPECT_EQ(QueryParameters::wrap(u"SELECT 1"_s, {{u"@a"_s, u"int"_s, u"1"_s, false}}), u"SELECT 1"_s);
    EXPECT_EQ(QueryParameters::wrap(u"SELECT @a"_s, {}), u"SELECT @a"_s);
}

TEST(QueryParameters, Json) {
    const QueryParameter p{u"@a"_s, u"int"_s, u"1"_s, true};
    EXPECT_EQ(QueryParameter::fromJson(p.toJson()), p);
    QJsonObject missing = p.toJson();
    missing.remove(u"isNull"_s);
    EXPECT_FALSE(QueryParameter::fromJson(missing).has_value());
    EXPECT_FALSE(QueryParameter::fromJson(QJsonValue(3)).has_value());
}

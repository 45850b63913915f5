/*
 * Pins the exact text that ObjectScripter writes for quoted names, row templates, procedure and
 * function calls, CREATE OR ALTER and CREATE TABLE. The tests build table details in memory, with
 * col and ordersDetail as shared starting points, and most compare whole strings, so a moved blank
 * or line break fails as surely as a wrong keyword. The test of hostile types in argument comments
 * lexes the script instead and compares token kinds. No state is shared, so the tests can run in
 * any order.
 */
#include "SQLKit/Catalog/ObjectScripter.h"
#include "SQLKit/Lexing/Lexer.h"

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

using namespace orvek;

namespace {

// Columns are nullable unless told otherwise. Identity, defaults, collation and computed text are
// set by the tests on the returned copy.
ColumnDetail col(const char* name, const char* type, bool nullable = true) {
    ColumnDetail c;
    c.name = QString::fromUtf8(name);
    c.type = QString::fromUtf8(type);
    c.isNullable = nullable;
    return c;
}

// Each column stands for one treatment. Id is identity and key, Region is a key column that the
// user supplies, Total is plain data and Stamp is filled by the server. So INSERT lists Region and
// Total, UPDATE sets Total alone, and WHERE uses Id and Region.
TableDetail ordersDetail() {
    TableDetail t;
    t.schema = u"dbo"_s;
    t.name = u"Orders"_s;
    ColumnDetail id = col("Id", "int", false);
    id.isIdentity = true;
    ColumnDetail region = col("Region", "char(2)", false);
    ColumnDetail total = col("Total", "money");
    ColumnDetail stamp = col("Stamp", "rowversion", false);
    t.columns = {id, region, total, stamp};
    t.primaryKey = KeyDetail{
        u"PK_Orders"_s, KeyDetail::Kind::primaryKey, true, {{u"Id"_s, false}, {u"Region"_s, false}}};
    return t;
}

} // namespace

// Only a closing bracket can end a bracketed name, so "[" and the single quote pass unchanged
// there, while in a literal the single quote is the one to double. An empty name still gets its
// brackets.
TEST(ObjectScripter, QuoteDoublesClosingBrackets) {
    EXPECT_EQ(ObjectScripter::quote(u""), QStringLiteral("[]"));
    EXPECT_EQ(ObjectScripter::quote(u"a]b[c'd"), QStringLiteral("[a]]b[c'd]"));
    // The parts are quoted one by one with the dot outside; quoting the joined text would make a
    // single name of it.
    EXPECT_EQ(ObjectScripter::qualified(u"d]bo", u"T"), QStringLiteral("[d]]bo].[T]"));
    EXPECT_EQ(ObjectScripter::unicodeLiteral(u"O'Brien"), u"N'O''Brien'");
}

// Each line break character becomes one blank, so CR LF gives two. The comment marks stay as they
// are, because the result is meant for a "--" comment, which only a line break can end.
TEST(ObjectScripter, CommentSafeReplacesEveryLineBreak) {
    // The literal is split after "\x0b" and "\x0c" because a hex escape takes in as many hex
    // digits as follow. Written in one piece, the letters "c" and "d" would become part of the
    // escapes.
    const QString hostile = QString::fromUtf8("a\r\nb\x0b"
                                              "c\x0c"
                                              "d\u0085e\u2028f\u2029g */ -- h\U0001F600");
    const QString safe = ObjectScripter::commentSafe(hostile);
    EXPECT_EQ(safe, QString::fromUtf8("a  b c d e f g */ -- h\U0001F600"));
    // Equal sizes show that characters are replaced one for one, and that the emoji keeps both of
    // its UTF-16 units.
    EXPECT_EQ(safe.size(), hostile.size());
}

TEST(ObjectScripter, GoldenTemplates) {
    const TableDetail t = ordersDetail();
    EXPECT_EQ(
        ObjectScripter::select(t, 1000),
        u"SELECT TOP (1000)\n    [Id],\n    [Region],\n    [Total],\n    [Stamp]\nFROM [dbo].[Orders];");
    // Without a row limit the TOP clause disappears and the rest stays the same.
    EXPECT_EQ(ObjectScripter::select(t),
              u"SELECT\n    [Id],\n    [Region],\n    [Total],\n    [Stamp]\nFROM [dbo].[Orders];");
    EXPECT_EQ(
        ObjectScripter::insert(t),
        u"INSERT INTO [dbo].[Orders] (\n    [Region],\n    [Total]\n) VALUES (\n    <Region, char(2),>,\n"
        u"    <Total, money,>\n);");
    EXPECT_EQ(ObjectScripter::update(t), u"UPDATE [dbo].[Orders]\nSET\n    [Total] = <Total, money,>\n"
                                         u"WHERE [Id] = <Id, int,>\n  AND [Region] = <Region, char(2),>;");
    EXPECT_EQ(ObjectScripter::deleteRows(t),
              u"DELETE FROM [dbo].[Orders]\nWHERE [Id] = <Id, int,>\n  AND [Region] = <Region, char(2),>;");
}

// Without a key, the WHERE falls back to the columns that are not LOBs: of the three here only N
// is left. The comment line ahead of the statement tells the user that no key was found.
TEST(ObjectScripter, NoPrimaryKeyMatchesOnEveryNonLobColumn) {
    TableDetail t;
    t.schema = u"s"_s;
    t.name = u"Log"_s;
    t.columns = {col("N", "int"), col("Body", "nvarchar(max)"), col("X", "xml")};
    EXPECT_EQ(
        ObjectScripter::deleteRows(t),
        u"-- No primary key: WHERE matches on every column\nDELETE FROM [s].[Log]\nWHERE [N] = <N, int,>;");
    t.columns = {col("X", "xml")};
    // With only an xml column there is nothing to compare, and the WHERE stays empty. The server
    // rejects that as a syntax error, so the template cannot run as a delete of the whole table.
    EXPECT_TRUE(ObjectScripter::deleteRows(t).endsWith(u"\nWHERE ;"));
}

// An output parameter needs a variable that is declared before the call, passed with OUTPUT and
// selected afterwards. The types follow in "--" comments, so the comma has to stand before the
// comment and the closing semicolon on its own line; otherwise the comment would swallow them.
TEST(ObjectScripter, ExecAndFunctionTemplates) {
    const std::vector<ParameterDetail> params{{u"@a"_s, u"int"_s, false}, {u"@b"_s, u"int"_s, true}};
    EXPECT_EQ(ObjectScripter::exec(u"dbo", u"P", params),
              u"DECLARE @b int;\nEXEC [dbo].[P]\n    @a = NULL, -- int\n    @b = @b OUTPUT -- int\n;\nSELECT "
              u"@b AS [@b];");
    EXPECT_EQ(ObjectScripter::exec(u"dbo", u"P", {}), u"EXEC [dbo].[P];");
    // Function arguments share one line, so their types go into block comments. The last argument
    // chooses between SELECT * FROM and a scalar SELECT, and the output flag of @b makes no
    // difference here.
    EXPECT_EQ(ObjectScripter::selectFunction(u"dbo", u"F", params, true),
              u"SELECT *\nFROM [dbo].[F](NULL /* @a int */, NULL /* @b int */);");
    EXPECT_EQ(ObjectScripter::selectFunction(u"dbo", u"F", {}, false), u"SELECT [dbo].[F]();");
}

TEST(ObjectScripter, FunctionArgumentCommentsHoldHostileTypes) {
    // A type text holding "*/" or "/*" must neither close an argument's comment early nor open a
    // nested one: the script lexes like the one with a plain type, one comment per argument.
    const auto kinds = [](const QString& script) {
        QStringList out;
        for (const Token& t : Lexer::tokenize(script))
            if (t.kind != TokenKind::whitespace && t.kind != TokenKind::newline) out << tokenKindName(t.kind);
        return out;
    };
    // The odd type goes to the first argument and a plain one to the second, so a comment left
    // open by the first would swallow the second and change the token list.
    const auto script = [](const QString& type) {
        return ObjectScripter::selectFunction(u"dbo", u"F",
                                              {{u"@a"_s, type, false}, {u"@b"_s, u"int"_s, false}}, false);
    };
    const QStringList plain = kinds(script(u"int"_s));
    for (const QString& type : {u"x*/y/*z"_s, u"x*/y"_s, u"x/*y"_s, u"*/*/"_s, u"/*/"_s, u"a*//*b"_s}) {
        const QString hostile = script(type);
        EXPECT_EQ(kinds(hostile), plain) << hostile.toStdString();
        // A balanced pair inside a comment could nest and still lex as one token, so the marks are
        // counted as well: one of each per argument.
        EXPECT_EQ(hostile.count(u"/*"_s), 2) << hostile.toStdString();
        EXPECT_EQ(hostile.count(u"*/"_s), 2) << hostile.toStdString();
    }
}

TEST(ObjectScripter, CreateOrAlter) {
    struct Case {
        std::optional<QString> in;
        QString out;
    };
    // The first CREATE is found in any case and behind a leading comment, which is kept, while
    // blanks and comments between it and the next word are dropped. Text that already says CREATE
    // OR ALTER or ALTER, or that ends after CREATE, comes back unchanged. A missing definition
    // gives a comment line instead of an empty script.
    const Case cases[] = {
        {u"/* header */\ncreate   procedure p AS SELECT 1"_s,
         u"/* header */\nCREATE OR ALTER procedure p AS SELECT 1"_s},
        {u"CREATE /* x */\nVIEW v AS SELECT 1"_s, u"CREATE OR ALTER VIEW v AS SELECT 1"_s},
        {u"CREATE OR ALTER VIEW v AS SELECT 1"_s, u"CREATE OR ALTER VIEW v AS SELECT 1"_s},
        {u"ALTER VIEW v AS SELECT 1"_s, u"ALTER VIEW v AS SELECT 1"_s},
        {u"CREATE"_s, u"CREATE"_s},
        {std::nullopt, u"-- The definition is encrypted or not visible to this login."_s},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ObjectScripter::createOrAlter(c.in), c.out);
}

TEST(ObjectScripter, CreateTableGolden) {
    TableDetail t;
    t.schema = u"dbo"_s;
    t.name = u"T"_s;
    ColumnDetail id = col("Id", "int", false);
    id.isIdentity = true;
    ColumnDetail name = col("Name", "nvarchar(50)", false);
    name.collation = u"Latin1_General_CI_AS"_s;
    name.defaultName = u"DF_T_Name"_s;
    name.defaultDefinition = u"(N'x')"_s;
    ColumnDetail odd = col("Odd", "varchar(5)");
    // A collation is written without quotes, so a name with a hyphen is left out altogether and
    // the column is scripted without COLLATE.
    odd.collation = u"bad-name"_s;
    odd.defaultName = u"DF_unused"_s; // a name without a definition writes nothing
    ColumnDetail total = col("Total", "int", false);
    // A computed column is written as its expression and PERSISTED only. The type, the NOT NULL
    // and the default set here must not show up in the script.
    total.computedDefinition = u"([Id]*(2))"_s;
    total.isPersisted = true;
    total.defaultDefinition = u"((0))"_s;
    t.columns = {id, name, odd, total};
    // The flag beside a key column means descending: true gives "[Id] DESC", and false writes no
    // direction.
    t.primaryKey = KeyDetail{u"PK_T"_s, KeyDetail::Kind::primaryKey, true, {{u"Id"_s, true}}};
    t.uniques = {KeyDetail{u"UQ_T"_s, KeyDetail::Kind::unique, false, {{u"Name"_s, false}}}};
    t.checks = {CheckDetail{u"CK_T"_s, u"([Id]>(0))"_s}};
    // NO_ACTION writes no clause, while SET_NULL becomes "SET NULL" with a blank. Foreign keys
    // follow as ALTER TABLE statements after the table is created.
    t.foreignKeys = {
        ForeignKeyDetail{u"FK_A"_s, {u"Id"_s}, u"dbo"_s, u"P"_s, {u"PId"_s}, u"NO_ACTION"_s, u"NO_ACTION"_s},
        ForeignKeyDetail{u"FK_B"_s, {u"Id"_s}, u"dbo"_s, u"P"_s, {u"PId"_s}, u"SET_NULL"_s, u"CASCADE"_s}};
    t.indexes = {
        IndexDetail{u"IX_T"_s, true, false, {{u"Name"_s, false}}, {u"Odd"_s}, u"([Odd] IS NOT NULL)"_s}};
    const QString expected =
        u"CREATE TABLE [dbo].[T] (\n"
        u"    [Id] int IDENTITY(1,1) NOT NULL,\n"
        u"    [Name] nvarchar(50) COLLATE Latin1_General_CI_AS NOT NULL CONSTRAINT [DF_T_Name] DEFAULT "
        u"(N'x'),\n"
        u"    [Odd] varchar(5) NULL,\n"
        u"    [Total] AS ([Id]*(2)) PERSISTED,\n"
        u"    CONSTRAINT [PK_T] PRIMARY KEY CLUSTERED ([Id] DESC),\n"
        u"    CONSTRAINT [UQ_T] UNIQUE NONCLUSTERED ([Name]),\n"
        u"    CONSTRAINT [CK_T] CHECK ([Id]>(0))\n"
        u");\n"
        u"ALTER TABLE [dbo].[T] ADD CONSTRAINT [FK_A] FOREIGN KEY ([Id]) REFERENCES [dbo].[P] ([PId]);\n"
        u"ALTER TABLE [dbo].[T] ADD CONSTRAINT [FK_B] FOREIGN KEY ([Id]) REFERENCES [dbo].[P] ([PId]) ON "
        u"DELETE SET NULL "
        u"ON UPDATE CASCADE;\n"
        u"CREATE UNIQUE NONCLUSTERED INDEX [IX_T] ON [dbo].[T] ([Name]) INCLUDE ([Odd]) WHERE ([Odd] IS NOT "
        u"NULL);\n"
        u"GO"_s;
    EXPECT_EQ(ObjectScripter::createTable(t), expected);
    TableDetail withTriggers = t;
    withTriggers.triggers = {TriggerSummary{u"tr"_s, true}};
    // Triggers leave the table script as it is, so the same text is expected again.
    EXPECT_EQ(ObjectScripter::createTable(withTriggers), expected);

    TableDetail plain;
    plain.schema = u"dbo"_s;
    plain.name = u"P"_s;
    ColumnDetail seeded = col("Id", "bigint", false);
    seeded.isIdentity = true;
    // Seed and increment are taken from the column, a negative seed included; the Id column above
    // sets neither and gets (1,1).
    seeded.identitySeed = -5;
    seeded.identityIncrement = 10;
    plain.columns = {seeded};
    EXPECT_EQ(ObjectScripter::createTable(plain),
              u"CREATE TABLE [dbo].[P] (\n    [Id] bigint IDENTITY(-5,10) NOT NULL\n);\nGO");
}

// A placeholder has commas and angle brackets around its name, so only a plain word such as Qty
// stands bare. A name with a blank or a line break is bracketed, the same way as in the column
// list.
TEST(ObjectScripter, PlaceholderQuotesNamesThatArentPlainWords) {
    TableDetail t;
    t.schema = u"dbo"_s;
    t.name = u"T"_s;
    t.columns = {col("Qty", "int"), col("Unit Price", "money"), col("a\nGO", "int")};
    EXPECT_EQ(ObjectScripter::insert(t),
              u"INSERT INTO [dbo].[T] (\n    [Qty],\n    [Unit Price],\n    [a\nGO]\n) VALUES (\n"
              u"    <Qty, int,>,\n    <[Unit Price], money,>,\n    <[a\nGO], int,>\n);");
}

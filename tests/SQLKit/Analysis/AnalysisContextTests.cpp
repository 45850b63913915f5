/*
 * Checks what AnalysisContext derives from one SQL text: code tokens, batches, statement units,
 * clauses, parenthesis partners and the lookups built on them. Many calls take the index of a code
 * token, a count that leaves out comments and blanks, while TextRange holds text offsets; span
 * turns token indexes into a range and slice turns a range into text. Tests often find a token
 * with indexOf and then ask about it. Indexes outside the code are tested too and give a false,
 * empty or clamped answer.
 */
#include "SQLKit/Analysis/AnalysisContext.h"

#include "AnalysisTestSupport.h"

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

using namespace orvek;
using namespace orvek::test;

namespace {

// The units as their texts, from first to last code token.
std::vector<std::string> unitTexts(const AnalysisContext& c) {
    std::vector<std::string> out;
    // code is half-open but span includes its last token, hence the - 1.
    for (const AnalysisUnit& u : c.units())
        out.push_back(str(c.slice(c.span(u.code.start, u.code.end - 1))));
    return out;
}

// nth drops just on a match, because && skips the decrement otherwise, so nth 1 finds the second
// occurrence. Text is compared as written: case and brackets count.
qsizetype indexOf(const AnalysisContext& c, QStringView text, int nth = 0) {
    for (qsizetype k = 0; k < c.count(); ++k)
        if (c.tokenText(k) == text && nth-- == 0) return k;
    return -1;
}

} // namespace

TEST(AnalysisContext, CommentsAndBlanksHaveNoCode) {
    const AnalysisContext c(QStringLiteral("-- a\r\n/* b\n c */  \n"));
    // Comments stay among the tokens but are not code, so everything built on code is empty here.
    EXPECT_FALSE(c.tokens().empty());
    EXPECT_TRUE(c.code().empty());
    EXPECT_TRUE(c.batches().empty());
    EXPECT_TRUE(c.units().empty());
    EXPECT_TRUE(c.clause().empty());
    EXPECT_TRUE(c.cteNames().empty());
    EXPECT_EQ(c.masked(), QStringLiteral("    \r\n    \n       \n"));

    const AnalysisContext empty(QString{});
    // Even an empty text has one line, starting at 0. The batch lookup answers 0 although there
    // are no batches, so its result is not proof that batches() has an entry.
    EXPECT_EQ(empty.lineStarts(), std::vector<qsizetype>{0});
    EXPECT_EQ(empty.batchOfCode(3), 0);
    EXPECT_FALSE(empty.unitOfCode(0));
    EXPECT_EQ(empty.span(0, 4), TextRange{});
}

TEST(AnalysisContext, UpperCasedWordsAndLiteralsAsWritten) {
    const AnalysisContext c(QStringLiteral("select [x], 'ab', @v from t"));
    const std::vector<QString> up{u"SELECT"_s, u"[x]"_s, u","_s,    u"'ab'"_s,
                                  u","_s,      u"@v"_s,  u"FROM"_s, u"T"_s};
    EXPECT_EQ(c.up(), up);
    // A bracketed name has no word, so it cannot pass for a keyword.
    EXPECT_EQ(c.word(1), QString());
    EXPECT_TRUE(c.isWord(0, u"SELECT"));
    // Indexes on either side of the code answer false, so a caller can look at a token's
    // neighbours without checking bounds.
    EXPECT_FALSE(c.isWord(-1, u"SELECT"));
    EXPECT_FALSE(c.isWord(99, u"SELECT"));
    EXPECT_FALSE(c.isPunct(-5, u","));
    EXPECT_FALSE(c.isNamePart(1000));
}

TEST(AnalysisContext, ParenthesesPairPerBatch) {
    const AnalysisContext c(QStringLiteral("SELECT (1\nGO\nSELECT (2) )"));
    ASSERT_EQ(c.batches().size(), 2u);
    const qsizetype open1 = indexOf(c, u"(");
    // The first batch leaves its parenthesis open: no partner, yet the token after it is at depth
    // 1. The depth starts again at 0 after GO, so one broken batch does not upset the next.
    EXPECT_EQ(c.partnerAt(open1), -1);
    EXPECT_EQ(c.depthAt(open1 + 1), 1);
    const qsizetype select2 = indexOf(c, u"SELECT", 1);
    EXPECT_EQ(c.depthAt(select2), 0);
    const qsizetype open2 = select2 + 1;
    EXPECT_EQ(c.partnerAt(open2), open2 + 2);
    EXPECT_EQ(c.depthAt(open2 + 1), 1);
    // A closing parenthesis has the depth of the text outside it.
    EXPECT_EQ(c.depthAt(open2 + 2), 0);
    // The stray ")" has no partner and depth 0.
    EXPECT_EQ(c.partnerAt(open2 + 3), -1);
    EXPECT_EQ(c.depthAt(open2 + 3), 0);
    EXPECT_EQ(c.batchOfCode(open2), 1);
    EXPECT_EQ(c.batchOfCode(1000), 1);
}

TEST(AnalysisContext, Units) {
    struct Case {
        const char* text;
        std::vector<std::string> units;
    };
    // A semicolon belongs to the unit it ends; a second one belongs to none. IF and WHILE
    // conditions and a procedure header up to AS are units of their own, while ELSE and the BEGIN
    // and END of blocks are in none. A statement word does not always start a unit: SELECT after
    // INSERT INTO t (a) continues the insert, but after VALUES (1) it begins a new one.
    const Case cases[] = {
        {"SELECT 1; SELECT 2", {"SELECT 1;", "SELECT 2"}},
        {"SELECT 1;;SELECT 2", {"SELECT 1;", "SELECT 2"}},
        {"IF @a = 1 SELECT 1 ELSE SELECT 2", {"IF @a = 1", "SELECT 1", "SELECT 2"}},
        {"CREATE PROCEDURE p @x int AS BEGIN SET NOCOUNT ON; SELECT @x END",
         {"CREATE PROCEDURE p @x int AS", "SET NOCOUNT ON;", "SELECT @x"}},
        {"BEGIN TRY SELECT 1 END TRY BEGIN CATCH SELECT 2 END CATCH", {"SELECT 1", "SELECT 2"}},
        {"WITH c AS (SELECT 1 AS a) SELECT a FROM c", {"WITH c AS (SELECT 1 AS a) SELECT a FROM c"}},
        {"UPDATE t SET a = 1 WHERE b = 2", {"UPDATE t SET a = 1 WHERE b = 2"}},
        {"GRANT SELECT, INSERT ON t TO u", {"GRANT SELECT, INSERT ON t TO u"}},
        {"INSERT INTO t (a) SELECT a FROM s", {"INSERT INTO t (a) SELECT a FROM s"}},
        {"INSERT INTO t EXEC p", {"INSERT INTO t EXEC p"}},
        {"INSERT INTO t VALUES (1) SELECT 2", {"INSERT INTO t VALUES (1)", "SELECT 2"}},
        {"SELECT * FROM t WITH (NOLOCK)", {"SELECT * FROM t WITH (NOLOCK)"}},
        {"SELECT 1; WITH c AS (SELECT 1 a) SELECT * FROM c",
         {"SELECT 1;", "WITH c AS (SELECT 1 a) SELECT * FROM c"}},
        {"CREATE TRIGGER tr ON t AFTER INSERT, UPDATE AS UPDATE t SET a = 1",
         {"CREATE TRIGGER tr ON t AFTER INSERT, UPDATE AS", "UPDATE t SET a = 1"}},
        {"CREATE PROCEDURE p WITH EXECUTE AS OWNER AS SELECT 1",
         {"CREATE PROCEDURE p WITH EXECUTE AS OWNER AS", "SELECT 1"}},
        {"SELECT CASE WHEN a = 1 THEN 2 ELSE 3 END FROM t",
         {"SELECT CASE WHEN a = 1 THEN 2 ELSE 3 END FROM t"}},
        {"BEGIN TRAN UPDATE t SET a = 1", {"BEGIN TRAN", "UPDATE t SET a = 1"}},
        {"BEGIN DISTRIBUTED TRANSACTION", {"BEGIN DISTRIBUTED TRANSACTION"}},
        {"BEGIN SELECT 1 END", {"SELECT 1"}},
        {"ALTER TABLE t SET (LOCK_ESCALATION = AUTO)", {"ALTER TABLE t SET (LOCK_ESCALATION = AUTO)"}},
        {"SELECT 1\nGO\nSELECT 2", {"SELECT 1", "SELECT 2"}},
        // UPDATE() in a trigger is part of the condition and leaves no UPDATE waiting for its SET.
        {"CREATE TRIGGER tr ON t AFTER UPDATE AS IF UPDATE(a) SET @x = 1",
         {"CREATE TRIGGER tr ON t AFTER UPDATE AS", "IF UPDATE(a)", "SET @x = 1"}},
        // The units are the statements Run Statement takes, cut further where one holds others.
        {"ALTER TABLE t ADD c int SET NOCOUNT ON", {"ALTER TABLE t ADD c int", "SET NOCOUNT ON"}},
        {"ALTER TABLE t DROP COLUMN c", {"ALTER TABLE t DROP COLUMN c"}},
        {"ALTER TABLE dbo.t DISABLE TRIGGER ALL\nDELETE FROM dbo.t\nALTER TABLE dbo.t ENABLE TRIGGER ALL",
         {"ALTER TABLE dbo.t DISABLE TRIGGER ALL", "DELETE FROM dbo.t",
          "ALTER TABLE dbo.t ENABLE TRIGGER ALL"}},
        {"RESTORE DATABASE d FROM DISK = N'x' WITH FILE = 2, MOVE N'd' TO N'y', RECOVERY",
         {"RESTORE DATABASE d FROM DISK = N'x' WITH FILE = 2, MOVE N'd' TO N'y', RECOVERY"}},
        {"IF @a = 1 SELECT 1 ELSE IF @a = 2 BEGIN SELECT 2 END ELSE WHILE @i < 3 SET @i += 1",
         {"IF @a = 1", "SELECT 1", "IF @a = 2", "SELECT 2", "WHILE @i < 3", "SET @i += 1"}},
        {"IF @a = 1 IF @b = 1 SELECT 1 ELSE SELECT 2", {"IF @a = 1", "IF @b = 1", "SELECT 1", "SELECT 2"}},
        {"IF @a = 1 SELECT 1; ELSE SELECT 2;", {"IF @a = 1", "SELECT 1;", "SELECT 2;"}},
        {"BEGIN TRY IF @a = 1 THROW 50000, 'x', 1; END TRY BEGIN CATCH ROLLBACK END CATCH;",
         {"IF @a = 1", "THROW 50000, 'x', 1;", "ROLLBACK"}},
        {"CREATE PROCEDURE p @a AS int = 1 AS SELECT @a",
         {"CREATE PROCEDURE p @a AS int = 1 AS", "SELECT @a"}},
        {"SELECT 1\nSHUTDOWN WITH NOWAIT", {"SELECT 1", "SHUTDOWN WITH NOWAIT"}},
        {"UPDATE t SET a = 1 SET @x = 2", {"UPDATE t SET a = 1", "SET @x = 2"}},
        // A privilege list holds statement words; the grantee clause ends it.
        {"GRANT SELECT, UPDATE ON t TO u SELECT 1", {"GRANT SELECT, UPDATE ON t TO u", "SELECT 1"}},
        {"WHILE @i < 3 BEGIN SET @i += 1 END", {"WHILE @i < 3", "SET @i += 1"}},
        // END CONVERSATION is a unit of its own inside the block, which goes on to its own END.
        {"BEGIN SELECT 1 END CONVERSATION @h SELECT 2 END SELECT 3",
         {"SELECT 1", "END CONVERSATION @h", "SELECT 2", "SELECT 3"}},
        {"BEGIN END CONVERSATION @h; END SELECT 1", {"END CONVERSATION @h;", "SELECT 1"}},
    };
    for (const Case& k : cases) {
        const AnalysisContext c(QString::fromUtf8(k.text));
        EXPECT_EQ(unitTexts(c), k.units) << k.text;
    }
}

TEST(AnalysisContext, UnitOfCodeAndBatchIndices) {
    const AnalysisContext c(QStringLiteral("SELECT 1;;SELECT 2\nGO\nPRINT 3"));
    ASSERT_EQ(c.units().size(), 3u);
    EXPECT_EQ(c.units()[2].batch, 1);
    // The first SELECT is token 0, the two semicolons are 2 and 3, the next SELECT is 4. Units
    // leave gaps in the code, which is why the lookup can come back empty.
    EXPECT_EQ(c.unitOfCode(0), c.units()[0]);
    EXPECT_FALSE(c.unitOfCode(3)); // the stray ";"
    EXPECT_EQ(c.unitOfCode(4), c.units()[1]);
    EXPECT_FALSE(c.unitOfCode(-1));
    EXPECT_FALSE(c.unitOfCode(100));
}

TEST(AnalysisContext, MaskedTextKeepsLengthAndLineBreaks) {
    const QString text = QStringLiteral("SELECT 'a\r\nb' -- c\r\nFROM t /* x */");
    const AnalysisContext c(text);
    // Equal length means that an offset found in the masked text also holds in the original.
    // Strings are blanked like comments, but the CR LF inside one stays, so line numbers hold as
    // well.
    EXPECT_EQ(c.masked().size(), text.size());
    EXPECT_EQ(c.masked(), QStringLiteral("SELECT   \r\n       \r\nFROM t        "));
}

TEST(AnalysisContext, LinesCountLineFeedsOnly) {
    const AnalysisContext c(QStringLiteral("a\r\nb\rc"));
    // CR LF sits at 1 and 2, b at 3, the lone CR at 4 and c at 5. Just the LF starts a new line,
    // so the second begins at 3. Lines count from 0, and offsets outside the text clamp to the
    // first or last line.
    EXPECT_EQ(c.lineStarts(), (std::vector<qsizetype>{0, 3}));
    EXPECT_EQ(c.line(0), 0);
    EXPECT_EQ(c.line(2), 0);
    EXPECT_EQ(c.line(3), 1);
    EXPECT_EQ(c.line(5), 1); // after a lone CR, still line 1
    EXPECT_EQ(c.line(99), 1);
    EXPECT_EQ(c.line(-4), 0);
}

TEST(AnalysisContext, DottedNames) {
    struct Case {
        const char* text;
        std::optional<QStringList> parts;
        const char* range;
    };
    // Parts come unquoted, so [My]]Table] gives My]Table, while the range keeps the source
    // spelling. db..t keeps an empty middle part, so the other parts hold their positions. A
    // trailing dot is not taken in, and neither @@ROWCOUNT nor a keyword is a name.
    const Case cases[] = {
        {"[dbo].[My]]Table] x", QStringList{u"dbo"_s, u"My]Table"_s}, "[dbo].[My]]Table]"},
        {"@@ROWCOUNT", std::nullopt, ""},
        {"@t", QStringList{u"@t"_s}, "@t"},
        {"db..t", QStringList{u"db"_s, QString(), u"t"_s}, "db..t"},
        {"dbo.t.", QStringList{u"dbo"_s, u"t"_s}, "dbo.t"},
        {"SELECT", std::nullopt, ""},
    };
    for (const Case& k : cases) {
        const AnalysisContext c(QString::fromUtf8(k.text));
        const auto name = c.dottedName(0);
        ASSERT_EQ(name.has_value(), k.parts.has_value()) << k.text;
        if (!name) continue;
        EXPECT_EQ(name->parts, *k.parts) << k.text;
        EXPECT_EQ(str(c.slice(name->range)), k.range) << k.text;
    }
    const AnalysisContext c(QStringLiteral("a.b.c"));
    // The second argument is an exclusive token limit: with 2, just a and the dot are visible, so
    // the name is a and end is 1, the token after it.
    EXPECT_EQ(c.dottedName(0, 2)->parts, QStringList{u"a"_s});
    EXPECT_EQ(c.dottedName(0, 2)->end, 1);
    EXPECT_FALSE(c.dottedName(-1));
    EXPECT_FALSE(c.dottedName(5));
}

TEST(AnalysisContext, SliceAndSpanClamp) {
    const AnalysisContext c(QStringLiteral("SELECT x"));
    EXPECT_EQ(c.slice({-3, 3}), QStringLiteral("SEL"));
    EXPECT_EQ(c.slice({5, 100}), QStringLiteral("T x"));
    EXPECT_EQ(c.slice({6, 2}), QString());
    EXPECT_EQ(c.span(0, 1), (TextRange{0, 8}));
    EXPECT_EQ(c.span(-2, 9), (TextRange{0, 8}));
    // A reversed pair gives an empty range at the start of its first token; x begins at offset 7.
    EXPECT_EQ(c.span(1, 0), (TextRange{7, 7}));
}

TEST(AnalysisContext, Clauses) {
    const AnalysisContext c(QStringLiteral("UPDATE t SET a = (SELECT b FROM u WHERE c = 1) WHERE d = 2"));
    auto clauseOf = [&](QStringView t) { return str(c.clauseAt(indexOf(c, t))); };
    // Parentheses belong to the clause outside them, and the subquery has clauses of its own: b is
    // in SELECT, c in WHERE. After the closing one SET goes on until the outer WHERE.
    EXPECT_EQ(clauseOf(u"a"), "SET");
    EXPECT_EQ(clauseOf(u"("), "SET");
    EXPECT_EQ(clauseOf(u"b"), "SELECT");
    EXPECT_EQ(clauseOf(u"c"), "WHERE");
    EXPECT_EQ(clauseOf(u")"), "SET");
    EXPECT_EQ(clauseOf(u"d"), "WHERE");

    const AnalysisContext j(QStringLiteral("SELECT a FROM t JOIN u ON x = y WHERE f(z) > 0"));
    EXPECT_EQ(str(j.clauseAt(indexOf(j, u"t"))), "FROM");
    // A joined table still counts as FROM until ON begins, and a call's arguments keep the clause
    // around the call, so z is in WHERE.
    EXPECT_EQ(str(j.clauseAt(indexOf(j, u"u"))), "FROM");
    EXPECT_EQ(str(j.clauseAt(indexOf(j, u"x"))), "ON");
    EXPECT_EQ(str(j.clauseAt(indexOf(j, u"z"))), "WHERE");

    const AnalysisContext k(QStringLiteral("SELECT CASE WHEN 1 = 1 THEN NULL END, b FROM t"));
    EXPECT_EQ(str(k.clauseAt(indexOf(k, u"b"))), "SELECT");
}

TEST(AnalysisContext, CteNamesPerBatch) {
    const AnalysisContext c(QStringLiteral(
        "WITH Totals AS (SELECT 1 a), [Other] AS (SELECT 2 b) SELECT * FROM Totals\nGO\nSELECT 1"));
    ASSERT_EQ(c.cteNames().size(), 2u);
    // One set per batch, so names do not carry past GO. They are stored in lower case without
    // brackets, and a lookup has to use the same form.
    EXPECT_EQ(c.cteNames()[0], (QSet<QString>{u"totals"_s, u"other"_s}));
    EXPECT_TRUE(c.cteNames()[1].isEmpty());
}

TEST(AnalysisContext, SharedOperations) {
    const AnalysisContext c(QStringLiteral("SELECT f(a, g(b))"));
    EXPECT_FALSE(c.enclosingOpen(0));
    EXPECT_EQ(c.enclosingOpen(indexOf(c, u"b")), indexOf(c, u"(", 1));
    EXPECT_FALSE(c.enclosingOpen(-1));

    // Asks about the first unit of a text. alter lets a plain ALTER count as well; CREATE OR ALTER
    // counts without it.
    auto created = [](const char* text, bool alter) {
        const AnalysisContext x(QString::fromUtf8(text));
        return x.units().empty() ? std::nullopt : x.createdObject(x.units()[0], alter);
    };
    // Words between CREATE and the kind are skipped. PROCEDURE is reported as PROC, so callers
    // compare with one spelling.
    EXPECT_EQ(created("CREATE UNIQUE NONCLUSTERED INDEX ix ON t (a)", false)->kind, u"INDEX"_s);
    EXPECT_EQ(created("CREATE OR ALTER PROCEDURE dbo.p AS SELECT 1", false)->name.parts,
              (QStringList{u"dbo"_s, u"p"_s}));
    EXPECT_EQ(created("CREATE OR ALTER PROCEDURE dbo.p AS SELECT 1", false)->kind, u"PROC"_s);
    EXPECT_FALSE(created("ALTER VIEW v AS SELECT 1", false));
    EXPECT_EQ(created("ALTER VIEW v AS SELECT 1", true)->kind, u"VIEW"_s);
    EXPECT_EQ(created("CREATE TABLE #t (a int)", false)->name.parts, QStringList{u"#t"_s});
    EXPECT_FALSE(created("CREATE LOGIN x WITH PASSWORD = 'y'", false));
    EXPECT_FALSE(created("CREATE TABLE", false));

    const AnalysisContext f(
        QStringLiteral("FETCH RELATIVE @n FROM c; DELETE FROM t; FETCH ABSOLUTE -1 FROM c"));
    // The FROM of a FETCH names a cursor, not a table. It must be recognised even with a variable
    // or a signed number in between.
    EXPECT_TRUE(f.isFetchFrom(indexOf(f, u"FROM")));
    EXPECT_FALSE(f.isFetchFrom(indexOf(f, u"FROM", 1)));
    EXPECT_TRUE(f.isFetchFrom(indexOf(f, u"FROM", 2)));
    EXPECT_FALSE(f.isFetchFrom(0));
    // Past the last code token is outside the code, even right after a FETCH.
    EXPECT_FALSE(f.isFetchFrom(f.count()));
    EXPECT_FALSE(f.isFetchFrom(f.count() + 3));
}

TEST(AnalysisContext, TypePositions) {
    struct Case {
        const char* text;
        const char* type;
        std::optional<TypePosition> position;
    };
    // The same word is judged by what surrounds it. Inside DECLARE @t TABLE (...) it is a column
    // type, not a declaration; as a selected name, an entry of an INSERT list or an argument of f
    // it is no type. Where varchar occurs twice, indexOf picks the first.
    const Case cases[] = {
        {"DECLARE @s varchar", "varchar", TypePosition::declaration},
        {"DECLARE @s AS varchar", "varchar", TypePosition::declaration},
        {"CREATE PROCEDURE p @p varchar AS SELECT 1", "varchar", TypePosition::parameter},
        {"SELECT CAST(x AS varchar)", "varchar", TypePosition::cast},
        {"SELECT CONVERT(varchar, x)", "varchar", TypePosition::convert},
        {"CREATE TABLE t (c varchar, d varchar)", "varchar", TypePosition::column},
        {"ALTER TABLE t ADD c varchar", "varchar", TypePosition::column},
        {"ALTER TABLE t ALTER COLUMN c varchar", "varchar", TypePosition::column},
        {"DECLARE @t TABLE (c varchar)", "varchar", TypePosition::column},
        {"SELECT varchar FROM t", "varchar", std::nullopt},
        {"INSERT INTO t (c, varchar) VALUES (1, 2)", "varchar", std::nullopt},
        {"SELECT f(a, varchar)", "varchar", std::nullopt},
    };
    for (const Case& k : cases) {
        const AnalysisContext c(QString::fromUtf8(k.text));
        const qsizetype i = indexOf(c, QString::fromUtf8(k.type));
        EXPECT_EQ(c.typePosition(i), k.position) << k.text;
    }
    const AnalysisContext c(QStringLiteral("varchar"));
    EXPECT_FALSE(c.typePosition(0));
    EXPECT_FALSE(c.typePosition(-3));
}

TEST(AnalysisContext, ColumnLists) {
    struct Case {
        const char* text;
        bool columnList;
    };
    // Tells parentheses that open column definitions from others. The list after INSERT INTO just
    // names columns, and in (a) there is no token before the parenthesis to judge by.
    const Case cases[] = {
        {"CREATE TABLE dbo.t (a int)", true},
        {"DECLARE @t TABLE (a int)", true},
        {"INSERT INTO t (a) VALUES (1)", false},
        {"SELECT f(a)", false},
        {"(a)", false},
    };
    for (const Case& k : cases) {
        const AnalysisContext c(QString::fromUtf8(k.text));
        EXPECT_EQ(c.isColumnList(indexOf(c, u"(")), k.columnList) << k.text;
    }
}

TEST(AnalysisContext, Operands) {
    const AnalysisContext c(QStringLiteral("SELECT 1 FROM t WHERE a.b + 1 = COALESCE(x, 0) * 2"));
    const AnalysisUnit u = c.units()[0];
    const qsizetype eq = indexOf(c, u"=");
    const auto left = c.operand(eq, true, u);
    const auto right = c.operand(eq, false, u);
    ASSERT_TRUE(left && right);
    // first and last are both inclusive. The left operand stops at WHERE, the right one runs to
    // the end of the unit. A call is taken whole, so the comma in COALESCE(x, 0) does not end it.
    EXPECT_EQ(str(c.slice(c.span(left->first, left->last))), "a.b + 1");
    EXPECT_EQ(str(c.slice(c.span(right->first, right->last))), "COALESCE(x, 0) * 2");
    // At the unit's edge nothing is left in the direction asked, so there is no operand.
    EXPECT_FALSE(c.operand(u.code.start, true, u));
    EXPECT_FALSE(c.operand(u.code.end - 1, false, u));
}

TEST(AnalysisContext, ColumnReferences) {
    const AnalysisContext c(QStringLiteral("SELECT DATEADD(day, 1, o.created) AS d, CONVERT(int, x), [q]"));
    std::vector<std::string> refs;
    // A dotted name is reported once, by its first token: o stands for o.created. Function names,
    // the date part day, the type int and the alias d are not columns. The range is inclusive,
    // hence count() - 1.
    for (qsizetype k : c.columnRefs({0, c.count() - 1}))
        refs.push_back(str(c.tokenText(k).toString()));
    EXPECT_EQ(refs, (std::vector<std::string>{"o", "x", "[q]"}));
    // A reversed range, or one wholly before the code, gives nothing.
    EXPECT_TRUE(c.columnRefs({5, 2}).empty());
    EXPECT_TRUE(c.columnRefs({-10, -2}).empty());
}

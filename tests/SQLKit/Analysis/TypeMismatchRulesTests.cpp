/*
 * Runs rule OV020 over short T-SQL texts and compares its findings with expected rows. A row pairs
 * a text with the findings it should give: the flagged source text, the message and, where a fix
 * is expected, the whole text after that fix. Literals assigned to a variable are judged from the
 * text alone, while columns compared with a variable need the snapshot built here to learn the
 * column's type. Type families, string unquoting and declaration lookup are also checked directly,
 * which helps trace a failing row.
 */
#include "SQLKit/Analysis/TypeMismatchRules.h"

#include "AnalysisTestSupport.h"

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

using namespace orvek;
using namespace orvek::test;

namespace {

// One table with a Unicode string, a number, a date and a non-Unicode string column. The expected
// messages and fixes quote these types word for word, so changing a length here breaks rows below.
SchemaSnapshot catalog() {
    SchemaSnapshot s;
    s.defaultSchema = u"dbo"_s;
    SchemaObject t{u"dbo"_s, u"t"_s, SchemaObjectKind::table, {}};
    t.columns = {{u"code"_s, u"nvarchar(20)"_s},
                 {u"id"_s, u"int"_s},
                 {u"created"_s, u"date"_s},
                 {u"name"_s, u"varchar(50)"_s}};
    s.objects.push_back(t);
    return s;
}

} // namespace

TEST(TypeMismatchRules, RuleFacts) {
    const BuiltInRule& r = TypeMismatchRules::ov020();
    EXPECT_EQ(r.id(), u"OV020"_s);
    EXPECT_EQ(r.title(), u"Value doesn't fit its type"_s);
    EXPECT_EQ(r.source(), u"Orvek"_s);
    // False although column checks use a snapshot: the literal checks work without one, so the
    // rule must still run.
    EXPECT_FALSE(r.needsSchema());
    EXPECT_EQ(TypeMismatchRules::all().size(), 1u);
}

TEST(TypeMismatchRules, Families) {
    using F = TypeMismatchRules::Family;
    using K = F::Kind;
    // Case and a space before the parenthesis don't matter. The fields are kind, Unicode, length
    // limit and a last flag that in these rows is set for bit alone.
    EXPECT_EQ(F::of(u"VARCHAR (10)"), (F{K::string, false, 10, false}));
    // With no length written the limit is 1, which is why 'ab' given to a char variable is
    // reported as cut to 1.
    EXPECT_EQ(F::of(u"nchar"), (F{K::string, true, 1, false}));
    // An empty length means no limit, so strings of this type can't be reported as too long.
    EXPECT_EQ(F::of(u"nvarchar(max)"), (F{K::string, true, std::nullopt, false}));
    EXPECT_EQ(F::of(u"ntext"), (F{K::string, true, std::nullopt, false}));
    EXPECT_EQ(F::of(u"bit"), (F{K::number, false, std::nullopt, true}));
    EXPECT_EQ(F::of(u"decimal(18, 2)"), (F{K::number, false, std::nullopt, false}));
    EXPECT_EQ(F::of(u"datetime2(3)").kind, K::date);
    EXPECT_EQ(F::of(u"uniqueidentifier").kind, K::other);
    EXPECT_EQ(F::of(u"").kind, K::other);
    // The N prefix and outer quotes go and the doubled quote folds to one, so this value has 4
    // characters, not 5.
    EXPECT_EQ(TypeMismatchRules::stringValue(u"N'it''s'"), u"it's"_s);
    EXPECT_EQ(TypeMismatchRules::stringValue(u"'"), QString());
}

TEST(TypeMismatchRules, LiteralValues) {
    // Long values are shortened in the message but not in the count: the 52-letter value is shown
    // as its first 40 letters. Whether a string passes as a number depends on the target: '1.5' is
    // an error for int, yet for money it gets a fix. Spaces and tabs around the digits are dropped
    // by the fix, while a sign is kept. The accent literals are split because e is a hex digit, so
    // \x81 followed by e would be read as one longer escape.
    auto rows = std::vector<RuleCase>{
        {"DECLARE @c varchar(3) = 'abcd'",
         {{"'abcd'", "'abcd' is 4 characters but @c is varchar(3): it's silently cut to 3"}}},
        {"DECLARE @c char = 'ab'", {{"'ab'", "'ab' is 2 characters but @c is char: it's silently cut to 1"}}},
        {"DECLARE @c varchar(max) = 'any length'", {}},
        {"DECLARE @t text = 'anything'", {}},
        {"DECLARE @c varchar(10) = 'abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ'",
         {{"'abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ'",
           "'abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMN' is 52 characters but @c is varchar(10): it's silently "
           "cut to 10"}}},
        {"DECLARE @n nvarchar(2) = N'e\xcc\x81"
         "e\xcc\x81"
         "e\xcc\x81'",
         {{"N'e\xcc\x81"
           "e\xcc\x81"
           "e\xcc\x81'",
           "'e\xcc\x81"
           "e\xcc\x81"
           "e\xcc\x81' is 3 characters but @n is nvarchar(2): it's silently cut to 2"}}},
        {"DECLARE @n nvarchar(3) = N'e\xcc\x81"
         "e\xcc\x81"
         "e\xcc\x81'",
         {}},
        {"DECLARE @n nvarchar(10) = 5",
         {{"5",
           "@n is nvarchar(10) but is given the number 5; write N'5'. A number here makes SQL Server compare "
           "as numbers, "
           "so string columns get converted (no index seek) and non-numeric values fail",
           "DECLARE @n nvarchar(10) = N'5'"}}},
        {"DECLARE @v varchar(10) = 5",
         {{"5",
           "@v is varchar(10) but is given the number 5; write '5'. A number here makes SQL Server compare "
           "as numbers, "
           "so string columns get converted (no index seek) and non-numeric values fail",
           "DECLARE @v varchar(10) = '5'"}}},
        {"DECLARE @i int = '12'",
         {{"'12'", "@i is int but is given the string '12'; write 12 without quotes",
           "DECLARE @i int = 12"}}},
        {"DECLARE @i int = ' 12\t'",
         {{"' 12\t'", "@i is int but is given the string ' 12\t'; write 12 without quotes",
           "DECLARE @i int = 12"}}},
        {"DECLARE @i int = '+7'",
         {{"'+7'", "@i is int but is given the string '+7'; write +7 without quotes",
           "DECLARE @i int = +7"}}},
        {"DECLARE @i int = '1.5'",
         {{"'1.5'", "'1.5' isn't a number: setting @i (int) fails with a conversion error"}}},
        {"DECLARE @m money = '1.5'",
         {{"'1.5'", "@m is money but is given the string '1.5'; write 1.5 without quotes",
           "DECLARE @m money = 1.5"}}},
        {"DECLARE @f float = '1e3'",
         {{"'1e3'", "@f is float but is given the string '1e3'; write 1e3 without quotes",
           "DECLARE @f float = 1e3"}}},
        {"DECLARE @d date = 0",
         {{"0", "@d is date but is given the number 0; write the date as a string such as '2026-01-31'"}}},
        {"DECLARE @d datetime2 = 1",
         {{"1",
           "@d is datetime2 but is given the number 1; write the date as a string such as '2026-01-31'"}}},
        {"DECLARE @d date = '2024-01-31'", {}},
        {"DECLARE @i int = -5", {}},
        {"DECLARE @s varchar(5) = 'ab' + 'cd'", {}},
        {"DECLARE @i int = (1)", {}},
        {"DECLARE @a int, @b varchar(2) = 'abc'",
         {{"'abc'", "'abc' is 3 characters but @b is varchar(2): it's silently cut to 2"}}},
        {"DECLARE @Total int; SET @TOTAL = 'x'",
         {{"'x'", "'x' isn't a number: setting @Total (int) fails with a conversion error"}}},
        {"DECLARE @Total int, @Other int; SELECT @Total = 1, @Other = 'x'", {}},
        {"DECLARE @x int\nGO\nSET @x = 'abc'", {}},
        {"SET @x = 'abc'", {}},
        {"DECLARE @a int = 'x'; SET @a = 'y'",
         {{"'x'", "'x' isn't a number: setting @a (int) fails with a conversion error"},
          {"'y'", "'y' isn't a number: setting @a (int) fails with a conversion error"}}},
        {"DECLARE @t TABLE (a int); DECLARE @c CURSOR; DECLARE @i AS int = 'q'",
         {{"'q'", "'q' isn't a number: setting @i (int) fails with a conversion error"}}},
        // A value with a line break is never a number, so no fix writes its second line as code.
        {"DECLARE @i int = '12\nDROP TABLE t'",
         {{"'12\nDROP TABLE t'",
           "'12\nDROP TABLE t' isn't a number: setting @i (int) fails with a conversion error"}}},
        {"DECLARE @m money = '1.5\r\nDROP TABLE t'",
         {{"'1.5\r\nDROP TABLE t'",
           "'1.5\r\nDROP TABLE t' isn't a number: setting @m (money) fails with a conversion error"}}},
        {"DECLARE @i int = '12\n'",
         {{"'12\n'", "'12\n' isn't a number: setting @i (int) fails with a conversion error"}}},
        // Only ASCII digits can be written back as a number.
        {"DECLARE @i int = N'\xd9\xa1\xd9\xa2'",
         {{"N'\xd9\xa1\xd9\xa2'",
           "N'\xd9\xa1\xd9\xa2' isn't a number: setting @i (int) fails with a conversion error"}}},
    };
    // Rows without findings mark the limits of the literal check: 'ab' + 'cd' and (1) aren't
    // single literals, GO ends a variable's life, an undeclared @x has no type, and SELECT
    // assignments aren't judged. SET finds its variable regardless of case, and the message uses
    // the declared spelling, so SET @TOTAL is reported as @Total.
    expectCases(TypeMismatchRules::ov020(), rows);
}

// A string that converts is info, one that can't is an error, and a value that is cut or a number
// given to a date is a warning.
TEST(TypeMismatchRules, LiteralFindingsCarryTheirSeverity) {
    struct Case {
        const char* text;
        AnalysisSeverity severity;
    };
    const Case cases[] = {
        {"DECLARE @i int = '12'", AnalysisSeverity::info},
        {"DECLARE @i int = 'x'", AnalysisSeverity::error},
        {"DECLARE @c char(1) = 'xy'", AnalysisSeverity::warning},
        {"DECLARE @d date = 3", AnalysisSeverity::warning},
    };
    for (const Case& k : cases) {
        const auto found = run(TypeMismatchRules::ov020(), QString::fromUtf8(k.text));
        // Stops the test unless there is exactly one finding, because found[0] would be out of
        // bounds on an empty result.
        ASSERT_EQ(found.size(), 1u) << k.text;
        EXPECT_EQ(found[0].severity, k.severity) << k.text;
    }
    const auto fixed = run(TypeMismatchRules::ov020(), u"DECLARE @n nchar(4) = 12"_s);
    EXPECT_EQ(fixed.at(0).fix->title, u"Write N'12'"_s);
}

TEST(TypeMismatchRules, ColumnComparisonsAgainstSnapshot) {
    // The finding sits on the variable in the comparison, but the fix rewrites the type in its
    // DECLARE. Direction matters for strings: SQL Server converts varchar to nvarchar, so a
    // varchar column against an nvarchar variable is reported, while the reverse converts just the
    // variable and gives nothing. In the BETWEEN row @b is already int, so @a alone is flagged. An
    // unknown column or table or an undeclared variable leaves one side without a type, hence no
    // finding.
    const std::vector<RuleCase> rows{
        {"DECLARE @v int; SELECT code FROM t WHERE code = @v",
         {{"@v",
           "code is nvarchar(20) but @v is int: SQL Server converts every code to a number, so an index on "
           "it can't "
           "seek and any non-numeric value fails the query. Declare @v as nvarchar(20).",
           "DECLARE @v nvarchar(20); SELECT code FROM t WHERE code = @v"}}},
        {"DECLARE @n nvarchar(50); SELECT id FROM t WHERE name = @n",
         {{"@n",
           "name is varchar(50) but @n is nvarchar(50): the column is converted to nvarchar row by row, "
           "which can stop "
           "an index seek. Declare @n as varchar(50).",
           "DECLARE @n varchar(50); SELECT id FROM t WHERE name = @n"}}},
        {"DECLARE @s varchar(20); SELECT id FROM t WHERE code = @s", {}},
        {"DECLARE @i int; SELECT id FROM t WHERE created = @i",
         {{"@i", "created is date but @i is int: these types don't convert cleanly. Declare @i as date.",
           "DECLARE @i date; SELECT id FROM t WHERE created = @i"}}},
        {"DECLARE @s varchar(10); SELECT x.id FROM dbo.t x WHERE @s = x.id",
         {{"@s",
           "x.id is int but @s is varchar(10): the string is converted, and fails if it isn't a number. "
           "Declare @s as "
           "int.",
           "DECLARE @s int; SELECT x.id FROM dbo.t x WHERE @s = x.id"}}},
        {"DECLARE @v int; SELECT id FROM t WHERE code IN ('a', @v)",
         {{"@v",
           "code is nvarchar(20) but @v is int: SQL Server converts every code to a number, so an index on "
           "it can't "
           "seek and any non-numeric value fails the query. Declare @v as nvarchar(20).",
           "DECLARE @v nvarchar(20); SELECT id FROM t WHERE code IN ('a', @v)"}}},
        {"DECLARE @a date, @b int; SELECT id FROM t WHERE id BETWEEN @a AND @b",
         {{"@a", "id is int but @a is date: these types don't convert cleanly. Declare @a as int.",
           "DECLARE @a int, @b int; SELECT id FROM t WHERE id BETWEEN @a AND @b"}}},
        {"DECLARE @v int; SELECT id FROM t WHERE nope = @v", {}},
        {"DECLARE @v int; SELECT id FROM other WHERE code = @v", {}},
        {"SELECT id FROM t WHERE code = @v", {}},
        // Each statement is judged against its own tables, in every batch.
        {"DECLARE @v int; SELECT id FROM other WHERE code = @v; SELECT id FROM t WHERE code = @v",
         {{"@v",
           "code is nvarchar(20) but @v is int: SQL Server converts every code to a number, so an index on "
           "it can't "
           "seek and any non-numeric value fails the query. Declare @v as nvarchar(20).",
           "DECLARE @v nvarchar(20); SELECT id FROM other WHERE code = @v; SELECT id FROM t WHERE code = "
           "@v"}}},
        {"SELECT 1\nGO\n  -- next\nDECLARE @d int\nSELECT id FROM t x WHERE x.created = @d\nSELECT 2",
         {{"@d", "x.created is date but @d is int: these types don't convert cleanly. Declare @d as date.",
           "SELECT 1\nGO\n  -- next\nDECLARE @d date\nSELECT id FROM t x WHERE x.created = @d\nSELECT 2"}}},
    };
    // The GO row shows that fix positions count from the start of the whole text: an offset
    // relative to the second batch would change the wrong place. Messages name the column as the
    // query wrote it, such as x.created.
    expectCases(TypeMismatchRules::ov020(), rows, catalog());
    // Without a snapshot only the literal checks run.
    EXPECT_TRUE(
        run(TypeMismatchRules::ov020(), u"DECLARE @v int; SELECT code FROM t WHERE code = @v"_s).empty());
}

TEST(TypeMismatchRules, Declarations) {
    // The comma inside decimal(18, 2) must not be taken for the one between variables, or the
    // first batch would yield the wrong declarations.
    const AnalysisContext c(
        u"DECLARE @a AS decimal(18, 2) = 1.5, @b varchar(3) = 'x' + 'y', @c int\nGO\nDECLARE @z int"_s);
    const auto d = TypeMismatchRules::declarations(c, 0);
    ASSERT_EQ(d.types.size(), 3);
    EXPECT_EQ(d.types.value(u"@a"_s).type, u"decimal(18, 2)"_s);
    EXPECT_EQ(c.slice(d.types.value(u"@a"_s).typeRange), u"decimal(18, 2)"_s);
    // Just @a counts: 'x' + 'y' isn't a single literal and @c has no value. The assert also guards
    // values[0] below.
    ASSERT_EQ(d.values.size(), 1u);
    EXPECT_EQ(c.tokenText(d.values[0].second), u"1.5");
    EXPECT_EQ(TypeMismatchRules::declarations(c, 1).types.size(), 1);
    EXPECT_TRUE(TypeMismatchRules::declarations(c, 7).types.isEmpty());
    // Reversed bounds and bounds outside the text must give no literal, so the range has to be
    // checked before a token is read.
    EXPECT_FALSE(TypeMismatchRules::literal(c, 5, 2));
    EXPECT_FALSE(TypeMismatchRules::literal(c, -1, 400));
}

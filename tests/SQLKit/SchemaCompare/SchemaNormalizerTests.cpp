/*
 * Fixes the text forms that schema scripts are reduced to before they are shown or compared.
 * display tidies a script but keeps its line layout, comparable goes further and removes layout
 * that carries no meaning, and tableScript builds a table's script in an order independent of the
 * catalog. Each one takes the options, and the tests usually run the same input with a switch on
 * and off. The table tests share one Orders table whose list positions they rely on.
 */
#include "SQLKit/SQLKitTestValues.h"
#include "SQLKit/SchemaCompare/SchemaNormalizer.h"

#include <gtest/gtest.h>

using namespace orvek;
using namespace orvek::testing;
using namespace Qt::Literals::StringLiterals;

namespace {
SchemaCompareOptions defaults() {
    return {};
}
} // namespace

TEST(SchemaNormalizer, SystemNames) {
    struct Case {
        const char16_t* name;
        bool system;
    };
    // A generated name has an upper-case prefix such as DF, PK, UQ or FK, double underscores, and
    // a hexadecimal suffix in either letter case. Suffixes of 8 and 16 digits pass; 7 and 17
    // don't. The match covers the whole name, so a leading blank is enough to refuse it.
    const Case cases[] = {
        {u"DF__Orders__Status__5AEE82B9", true},
        {u"PK__Orders__3214EC07A1B2C3D4", true},
        {u"UQ__a__12345678", true},
        {u"FK__x__y__0123456789abcdef", true},
        {u"PK_Orders", false},
        {u"pk__orders__5aee82b9", false},
        {u"DF__Orders__Status__5AEE82B", false},           // 7 digits
        {u"DF__Orders__Status__5AEE82B95AEE82B95", false}, // 17 digits
        {u"XX__Orders__5AEE82B9", false},
        {u"DF__Or\nders__5AEE82B9", false}, // "." does not cross a line break
        {u" DF__Orders__5AEE82B9", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SchemaNormalizer::isSystemName(QString::fromUtf16(c.name)), c.system)
            << QString::fromUtf16(c.name).toStdString();
}

TEST(SchemaNormalizer, DisplayRewritesOnlyTheLeadingKeyword) {
    struct Case {
        const char* script;
        const char* shown;
        SchemaCompareOptions options;
    };
    SchemaCompareOptions caseKept = optionsWith(&SchemaCompareOptions::ignoreKeywordCase, false);
    // Under the defaults a leading ALTER or CREATE OR ALTER becomes plain CREATE, even with
    // comments or line breaks between its words. Comments in front of it don't matter, but another
    // statement does: after SET NOCOUNT ON the ALTER stays. Runs of blanks shrink to one and
    // trailing ones go, while indentation is kept. With ignoreWhitespace off, blanks stay as
    // written but CRLF and CR still become LF. A generated constraint name turns into [DF__*]
    // whether or not it was bracketed.
    const Case cases[] = {
        {"alter procedure dbo.p as select 1", "CREATE PROCEDURE dbo.p AS SELECT 1", defaults()},
        {"CREATE OR ALTER VIEW v AS SELECT 1", "CREATE VIEW v AS SELECT 1", defaults()},
        {"-- note\n\ncreate  or\n alter view v as select 1", "-- note\n\nCREATE VIEW v AS SELECT 1",
         defaults()},
        {"/* c */ CREATE /* x */ OR ALTER VIEW v AS SELECT 1", "/* c */ CREATE VIEW v AS SELECT 1",
         defaults()},
        {"SET NOCOUNT ON;\nALTER PROCEDURE p AS SELECT 1", "SET NOCOUNT ON;\nALTER PROCEDURE p AS SELECT 1",
         defaults()},
        {"CREATE OR REPLACE VIEW v", "CREATE OR REPLACE VIEW v", defaults()},
        {"alter procedure p as select 1", "alter procedure p as select 1", caseKept},
        {"SELECT   a,\t b  \r\n", "SELECT a, b", defaults()},
        {"  SELECT 1\n\tFROM t", "  SELECT 1\n\tFROM t", defaults()},
        {"SELECT 1\r\nFROM t\rWHERE 1=1  \r\n", "SELECT 1\nFROM t\nWHERE 1=1  \n",
         optionsWith(&SchemaCompareOptions::ignoreWhitespace, false)},
        {"CONSTRAINT [DF__Orders__Status__5AEE82B9] DEFAULT 0", "CONSTRAINT [DF__*] DEFAULT 0", defaults()},
        {"CONSTRAINT DF__Orders__Status__5AEE82B9 DEFAULT 0", "CONSTRAINT [DF__*] DEFAULT 0", defaults()},
        {"CONSTRAINT [PK_Orders] PRIMARY KEY", "CONSTRAINT [PK_Orders] PRIMARY KEY", defaults()},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SchemaNormalizer::display(QString::fromUtf8(c.script), c.options),
                  QString::fromUtf8(c.shown))
            << c.script;
    EXPECT_EQ(SchemaNormalizer::display(u"", defaults()), QString());
}

TEST(SchemaNormalizer, CollationsAndComments) {
    SchemaCompareOptions collation = optionsWith(&SchemaCompareOptions::ignoreCollation, true);
    EXPECT_EQ(
        SchemaNormalizer::display(u"[Name] nvarchar(50) COLLATE Latin1_General_CI_AS NOT NULL", collation),
        u"[Name] nvarchar(50) NOT NULL"_s);
    // Only spaces are trimmed before COLLATE; only trivia after it keeps it as a keyword.
    SchemaCompareOptions exact = collation;
    exact.ignoreWhitespace = false;
    // The space before COLLATE goes with the clause but the tab before that space stays, and the
    // space in front of NULL is what keeps the words apart.
    EXPECT_EQ(SchemaNormalizer::display(u"[a] int\t COLLATE x NULL", exact), u"[a] int\t NULL"_s);
    // No collation name follows, so nothing is removed and the word is just upper-cased like other
    // keywords.
    EXPECT_EQ(SchemaNormalizer::display(u"SELECT 1 collate  ", exact), u"SELECT 1 COLLATE  "_s);

    SchemaCompareOptions comments = optionsWith(&SchemaCompareOptions::ignoreComments, true);
    // A line comment leaves its line break behind, and the block comment leaves one space, so that
    // the tokens on either side of a comment can't run together.
    EXPECT_EQ(SchemaNormalizer::display(u"-- only a comment\nSELECT a/* x */+b", comments),
              u"\nSELECT a +b"_s);
}

TEST(SchemaNormalizer, ComparableTexts) {
    // Blanks and line breaks next to a comma carry no meaning, so all three spellings end as
    // "SELECT a,b".
    EXPECT_EQ(SchemaNormalizer::comparable(u"SELECT a,b", defaults()), u"SELECT a,b"_s);
    EXPECT_EQ(SchemaNormalizer::comparable(u"SELECT  a , b", defaults()), u"SELECT a,b"_s);
    EXPECT_EQ(SchemaNormalizer::comparable(u"select\n  a\n, b\n", defaults()), u"SELECT a,b"_s);
    // The line break after a line comment has to survive. Folded to a space, it would pull SELECT
    // 2 into the comment.
    EXPECT_EQ(SchemaNormalizer::comparable(u"SELECT 1 -- note\nSELECT 2", defaults()),
              u"SELECT 1 -- note\nSELECT 2"_s);
    EXPECT_NE(SchemaNormalizer::comparable(u"SELECT 1 -- note\nSELECT 2", defaults()),
              SchemaNormalizer::comparable(u"SELECT 1 -- other\nSELECT 2", defaults()));
    const auto off = optionsWith(&SchemaCompareOptions::ignoreWhitespace, false);
    EXPECT_EQ(SchemaNormalizer::comparable(u"SELECT  a", off), u"SELECT  a"_s);
}

namespace {
// Mixes chosen names with generated ones, since the two are sorted and compared differently. Later
// tests address entries by position: columns[2] is Status, which carries the generated default
// name, and checks[1] is the check with the generated name. Reordering these lists would change
// what those tests edit.
TableDetail ordersCatalogTable() {
    TableDetail t{.schema = u"dbo"_s, .name = u"Orders"_s};
    t.columns = {
        ColumnDetail{.name = u"Id"_s, .type = u"int"_s, .isNullable = false},
        ColumnDetail{.name = u"Code"_s, .type = u"nvarchar(20)"_s, .isNullable = false},
        ColumnDetail{.name = u"Status"_s,
                     .type = u"int"_s,
                     .isNullable = false,
                     .defaultName = u"DF__Orders__Status__5AEE82B9"_s,
                     .defaultDefinition = u"((0))"_s},
        ColumnDetail{.name = u"CustomerId"_s, .type = u"int"_s},
    };
    t.primaryKey = KeyDetail{u"PK_Orders"_s, KeyDetail::Kind::primaryKey, true, {{u"Id"_s, false}}};
    t.uniques = {
        KeyDetail{u"UQ_Orders_Code"_s, KeyDetail::Kind::unique, false, {{u"Code"_s, false}}},
        KeyDetail{u"UQ__Orders__A25C5AA7DEADBEEF"_s, KeyDetail::Kind::unique, false, {{u"Status"_s, false}}}};
    t.checks = {CheckDetail{u"CK_Orders_Status"_s, u"([Status]>=(0))"_s},
                CheckDetail{u"CK__Orders__Code__12345678"_s, u"(len([Code])>(0))"_s}};
    t.indexes = {IndexDetail{.name = u"IX_Orders_Status"_s, .columns = {{u"Status"_s, false}}},
                 IndexDetail{.name = u"IX_Orders_Customer"_s, .columns = {{u"CustomerId"_s, false}}}};
    t.foreignKeys = {ForeignKeyDetail{u"FK_Orders_Customer"_s,
                                      {u"CustomerId"_s},
                                      u"dbo"_s,
                                      u"Customer"_s,
                                      {u"Id"_s},
                                      u"NO_ACTION"_s,
                                      u"NO_ACTION"_s},
                     ForeignKeyDetail{u"FK_Orders_Code"_s,
                                      {u"Code"_s},
                                      u"dbo"_s,
                                      u"Codes"_s,
                                      {u"Code"_s},
                                      u"CASCADE"_s,
                                      u"NO_ACTION"_s}};
    return t;
}
template <typename T>
void reverse(std::vector<T>& v) {
    std::reverse(v.begin(), v.end());
}
} // namespace

TEST(SchemaNormalizer, TableScriptIgnoresCatalogOrder) {
    const TableDetail a = ordersCatalogTable();
    // Only the four constraint and index lists are reversed. Column order has a switch of its own
    // and is tested separately below.
    TableDetail b = a;
    reverse(b.uniques);
    reverse(b.checks);
    reverse(b.indexes);
    reverse(b.foreignKeys);
    EXPECT_EQ(SchemaNormalizer::tableScript(a, defaults()), SchemaNormalizer::tableScript(b, defaults()));
    // Generated names sort first.
    const QString script = SchemaNormalizer::tableScript(a, defaults());
    EXPECT_LT(script.indexOf(u"UQ__Orders"_s), script.indexOf(u"UQ_Orders_Code"_s));
    EXPECT_LT(script.indexOf(u"CK__Orders"_s), script.indexOf(u"CK_Orders_Status"_s));

    TableDetail moved = a;
    // Swaps Id with CustomerId. The script ignores this under the defaults and reflects it once
    // ignoreColumnOrder is off.
    std::swap(moved.columns[0], moved.columns[3]);
    EXPECT_EQ(SchemaNormalizer::tableScript(a, defaults()), SchemaNormalizer::tableScript(moved, defaults()));
    const auto kept = optionsWith(&SchemaCompareOptions::ignoreColumnOrder, false);
    EXPECT_NE(SchemaNormalizer::tableScript(a, kept), SchemaNormalizer::tableScript(moved, kept));
}

TEST(SchemaNormalizer, GeneratedCheckNamesSortByTheirDefinition) {
    // Two checks with server-made names: their names say nothing under the default options, so
    // their definitions decide the order, whatever order the catalog lists them in.
    TableDetail a = ordersCatalogTable();
    // The new check is listed after the one on Code but has to come out before it, so a script
    // that merely kept catalog order would fail.
    a.checks.push_back(CheckDetail{u"CK__Orders__Id__0F1E2D3C"_s, u"([Id]>(0))"_s});
    TableDetail b = a;
    reverse(b.checks);
    const QString script = SchemaNormalizer::tableScript(a, defaults());
    EXPECT_EQ(script, SchemaNormalizer::tableScript(b, defaults()));
    const qsizetype id = script.indexOf(u"([Id]>(0))"_s);
    const qsizetype code = script.indexOf(u"(len([Code])>(0))"_s);
    // indexOf gives -1 for text that isn't found, and -1 would pass the less-than checks below.
    // These assertions rule that out first.
    ASSERT_GE(id, 0);
    ASSERT_GE(code, 0);
    EXPECT_LT(id, code);                                    // "([" before "(l" in code-point order
    EXPECT_LT(code, script.indexOf(u"CK_Orders_Status"_s)); // both before the named one
}

TEST(SchemaNormalizer, GeneratedConstraintNamesCompareEqual) {
    const TableDetail a = ordersCatalogTable();
    TableDetail b = a;
    // The new suffixes are again eight hexadecimal digits, so both names still count as generated
    // and nothing else about the table changes.
    b.columns[2].defaultName = u"DF__Orders__Status__0AB1C2D3"_s;
    b.checks[1].name = u"CK__Orders__Code__ABCDEF01"_s;
    // Runs both steps, text and then comparable, with the same options, so a switch acts on the
    // table's script as well as on its reduced form.
    const auto textOf = [](const TableDetail& t, const SchemaCompareOptions& o) {
        return SchemaNormalizer::comparable(SchemaNormalizer::text(CompareObject::fromTable(t), o), o);
    };
    EXPECT_EQ(textOf(a, defaults()), textOf(b, defaults()));
    const auto named = optionsWith(&SchemaCompareOptions::ignoreSystemNames, false);
    EXPECT_NE(textOf(a, named), textOf(b, named));
}

/*
 * Runs the editing helpers for SQL text on short literal scripts: finding the occurrences of a
 * name, renaming variables and aliases, resolving the object at the caret, and commands on whole
 * lines. Where a case marks the caret with a bar, caret() splits it into the plain text and an
 * offset. The helpers take text with an offset or a selection, and the tests compare the ranges
 * found, the edited text, or the edit itself with the selection it leaves. Offsets count UTF-16
 * units from 0, and the end of a range is exclusive.
 */
#include "SQLKit/Editing/LineEdits.h"
#include "SQLKit/Editing/LocalRename.h"
#include "SQLKit/Editing/ObjectNameAtCaret.h"
#include "SQLKit/Editing/Occurrences.h"
#include "SQLKit/SQLKitTestValues.h"

#include <QStringList>
#include <gtest/gtest.h>

using namespace orvek;
using namespace orvek::testing;
using namespace Qt::Literals::StringLiterals;

namespace {

// Shows ranges as the text they cover, so an expectation pins spelling and order as well as the
// number.
QStringList texts(const QString& text, const std::vector<TextRange>& ranges) {
    QStringList out;
    for (const TextRange& r : ranges)
        out << text.mid(r.start, r.length());
    return out;
}

} // namespace

TEST(Occurrences, Ranges) {
    struct Case {
        const char* marked;
        QStringList expected;
    };
    // Names are compared as whole tokens, without regard to case or brackets, so @id doesn't match
    // inside @identity. Strings and comments don't count. A caret directly before or after a name
    // belongs to it. GO is no border here, so the T of the second batch is found, whereas a rename
    // stops there.
    const Case cases[] = {
        {"SELECT 'o' FROM Orders o|-- o\nWHERE o.id = 1", {u"o"_s, u"o"_s}},
        {"SELECT [Orders].id FROM ORDERS|", {u"[Orders]"_s, u"ORDERS"_s}},
        {"DECLARE @id int, @identity int; SELECT @ID|", {u"@id"_s, u"@ID"_s}},
        {"SELECT @@ROW|COUNT, @@ROWCOUNT", {}},
        {"SELECT a|, a FROM t", {u"a"_s, u"a"_s}},
        {"SELECT x |a FROM t", {u"a"_s}},
        {"SELECT t|.a FROM t\nGO\nSELECT * FROM T", {u"t"_s, u"t"_s, u"T"_s}},
        {"SELECT | FROM t", {}},
        {"SELECT 1|", {}},
    };
    for (const Case& c : cases) {
        const Caret k = caret(QString::fromUtf8(c.marked));
        EXPECT_EQ(texts(k.text, Occurrences::ranges(k.text, k.offset)), c.expected) << c.marked;
    }
    // An offset outside the text gives an empty result.
    EXPECT_TRUE(Occurrences::ranges(u"a"_s, 5).empty());
    EXPECT_TRUE(Occurrences::ranges(u"a"_s, -1).empty());
}

TEST(Occurrences, NameAtOffset) {
    const QString text = u"SELECT * FROM dbo.Orders o WHERE o.[Order Date] > 0 AND x.\ny = 1"_s;
    EXPECT_EQ(Occurrences::name(text.indexOf(u"Orders"_s) + 2, text), u"dbo.Orders"_s);
    EXPECT_EQ(Occurrences::name(text.indexOf(u"[Order"_s) + 2, text), u"o.[Order Date]"_s);
    // A name isn't joined across a line break, so the x and its dot on the line before are left
    // out.
    EXPECT_EQ(Occurrences::name(text.indexOf(u"\ny"_s) + 1, text), u"y"_s);
    EXPECT_EQ(Occurrences::name(text.indexOf(u"x."_s), text), u"x"_s);
    EXPECT_FALSE(Occurrences::name(2, text));
    EXPECT_FALSE(Occurrences::name(0, u""_s));
}

TEST(LocalRename, Variables) {
    const QString text = u"DECLARE @Total int; SET @total = 1; SELECT @TOTAL\nGO\nSELECT @total"_s;
    // The search is case-sensitive and skips @Total, so the caret lands in the @total of the SET.
    const qsizetype at = text.indexOf(u"@total"_s) + 2;
    const auto target = LocalRename::target(text, at);
    ASSERT_TRUE(target);
    EXPECT_EQ(target->name, u"@total"_s);
    EXPECT_EQ(target->kind, LocalRename::Kind::variable);
    // The fourth @total is in the next batch, where it would be another variable.
    EXPECT_EQ(target->ranges.size(), 3u);
    struct Case {
        const char* name;
        std::optional<QString> result;
    };
    const QString tail = u"\nGO\nSELECT @total"_s;
    // Surrounding blanks are cut off and a missing @ is put in front, which is also why 1x is
    // accepted. A variable can't be quoted with brackets, so a name with a blank, a line break or
    // a semicolon is refused, as is one that is empty apart from the @.
    const Case cases[] = {
        {"Sum", u"DECLARE @Sum int; SET @Sum = 1; SELECT @Sum"_s + tail},
        {" @sum2\t", u"DECLARE @sum2 int; SET @sum2 = 1; SELECT @sum2"_s + tail},
        {"1x", u"DECLARE @1x int; SET @1x = 1; SELECT @1x"_s + tail},
        {"my var", std::nullopt},
        {"", std::nullopt},
        {"@", std::nullopt},
        {"x\nDROP TABLE t", std::nullopt},
        {"x;", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LocalRename::rename(text, at, QString::fromUtf8(c.name)), c.result) << c.name;
    EXPECT_FALSE(LocalRename::target(u"SELECT @@ROWCOUNT"_s, 10));
}

TEST(LocalRename, AliasAcrossTheStatementsOfItsBatchOnly) {
    const QString text = u"SELECT o.Id FROM dbo.Orders o;\n"
                         u"UPDATE o SET o.Total = 0 FROM dbo.Orders AS o WHERE o.Id = 1;\n"
                         u"DELETE o FROM dbo.Orders o\n"
                         u"GO\n"
                         u"SELECT o.Id FROM dbo.Orders o;"_s;
    // Offset 8 is right after the first o. The targets of UPDATE and DELETE are aliases too, and
    // leaving them as they were would part them from the renamed FROM clause.
    EXPECT_EQ(LocalRename::rename(text, 8, u"ord"),
              u"SELECT ord.Id FROM dbo.Orders ord;\n"
              u"UPDATE ord SET ord.Total = 0 FROM dbo.Orders AS ord WHERE ord.Id = 1;\n"
              u"DELETE ord FROM dbo.Orders ord\n"
              u"GO\n"
              u"SELECT o.Id FROM dbo.Orders o;"_s);
}

TEST(LocalRename, Aliases) {
    const QString text = u"SELECT o.OrderID FROM dbo.Orders o WHERE o.Total > 0"_s;
    // The alias as a qualifier, at its definition and in the WHERE clause: from each of them the
    // same three places are found.
    for (qsizetype at : {7, 33, 41}) {
        const auto target = LocalRename::target(text, at);
        ASSERT_TRUE(target) << at;
        EXPECT_EQ(target->ranges.size(), 3u);
        EXPECT_EQ(target->kind, LocalRename::Kind::alias);
    }
    struct Case {
        const char* name;
        const char* alias;
    };
    // Unlike a variable, an alias can be quoted, so a difficult name is put in brackets instead of
    // being refused. A closing bracket inside is doubled: a]b becomes [a]]b]. Even a line break
    // with a statement after it then remains part of one name.
    const Case cases[] = {{"ord", "ord"},    {"order", "[order]"}, {"x y", "[x y]"},
                          {"a]b", "[a]]b]"}, {"#t", "#t"},         {"x\nDROP TABLE t", "[x\nDROP TABLE t]"}};
    for (const Case& c : cases) {
        const QString a = QString::fromUtf8(c.alias);
        EXPECT_EQ(LocalRename::rename(text, 7, QString::fromUtf8(c.name)),
                  u"SELECT "_s + a + u".OrderID FROM dbo.Orders "_s + a + u" WHERE "_s + a + u".Total > 0"_s);
    }
    // The table, the schema and the column are names from the database, which a local rename must
    // leave alone.
    for (const char* name : {"Orders", "dbo", "OrderID"})
        EXPECT_FALSE(LocalRename::target(text, text.indexOf(QString::fromUtf8(name)) + 1)) << name;
    // Offset 6 is right after SELECT and 0 right before it, so both touch the keyword only.
    for (qsizetype at : {6, 0})
        EXPECT_FALSE(LocalRename::target(text, at)) << at;
    EXPECT_TRUE(LocalRename::target(text, 8)); // right after the alias

    const QString quoted = u"SELECT [o].x FROM t AS [o]"_s;
    const auto q = LocalRename::target(quoted, 8);
    ASSERT_TRUE(q);
    // The name comes without brackets but the ranges include them, so a replacement overwrites the
    // brackets as well.
    EXPECT_EQ(q->name, u"o"_s);
    EXPECT_EQ(texts(quoted, q->ranges), (QStringList{u"[o]"_s, u"[o]"_s}));

    const QString del = u"DELETE o FROM dbo.Orders o WHERE o.id = 1"_s;
    EXPECT_EQ(LocalRename::target(del, 7)->ranges.size(), 3u);

    const QString two = u"SELECT a.x FROM t a; SELECT a.y FROM u a"_s;
    // Each statement defines its own a, for different tables, and both are renamed because the
    // whole batch is searched.
    EXPECT_EQ(LocalRename::rename(two, 7, u"b"_s), u"SELECT b.x FROM t b; SELECT b.y FROM u b"_s);
    EXPECT_FALSE(LocalRename::target(u"SELECT 'o' -- o\n"_s, 8));
}

TEST(ObjectNameAtCaret, Resolve) {
    struct Case {
        const char* marked;
        std::optional<ObjectReference> expected;
    };
    const auto ref = [](std::optional<QString> db, QString schema, QString name,
                        std::optional<QString> column = {}) {
        return std::optional(
            ObjectReference{std::move(db), std::move(schema), std::move(name), std::move(column)});
    };
    // A missing or empty schema, as in db..t, takes the default passed to resolve, and a server
    // name in front is dropped. An alias leads to its table: with the caret on the alias the
    // column is left out, with the caret on the column it is added. Common table expressions and
    // derived tables are no database objects, so names that lead to them give nothing, also
    // through a further alias.
    const Case cases[] = {
        {"SELECT * FROM Sa|les.Orders", ref({}, u"Sales"_s, u"Orders"_s)},
        {"SELECT * FROM Sales|.Orders", ref({}, u"Sales"_s, u"Orders"_s)},
        {"SELECT * FROM Sales.Ord|ers", ref({}, u"Sales"_s, u"Orders"_s)},
        {"SELECT * FROM Orders|", ref({}, u"dbo"_s, u"Orders"_s)},
        {"SELECT * FROM [My DB].[dbo].[Order| Items]", ref(u"My DB"_s, u"dbo"_s, u"Order Items"_s)},
        {"SELECT * FROM srv.db.dbo.t|", ref(u"db"_s, u"dbo"_s, u"t"_s)},
        {"SELECT * FROM db..t|", ref(u"db"_s, u"dbo"_s, u"t"_s)},
        {"SELECT o.Order|ID FROM Sales.Orders AS o", ref({}, u"Sales"_s, u"Orders"_s, u"OrderID"_s)},
        {"SELECT o|.OrderID FROM Sales.Orders AS o", ref({}, u"Sales"_s, u"Orders"_s)},
        {"SELECT o.OrderID FROM Sales.Orders AS o|", ref({}, u"Sales"_s, u"Orders"_s)},
        {"SELECT Orders.I|d FROM dbo.Orders", ref({}, u"dbo"_s, u"Orders"_s, u"Id"_s)},
        {"SELECT dbo.Orders.I|d FROM dbo.Orders", ref(u"dbo"_s, u"Orders"_s, u"Id"_s)},
        {"WITH c AS (SELECT 1 AS x) SELECT * FROM c|", std::nullopt},
        {"WITH c AS (SELECT 1 AS x) SELECT * FROM c AS y|", std::nullopt},
        {"SELECT d|.a FROM (SELECT 1 AS a) d", std::nullopt},
        {"SELECT Orders|(1)", ref({}, u"dbo"_s, u"Orders"_s)},
        {"SELECT 'ab|c'", std::nullopt},
        {"SEL|ECT 1", std::nullopt},
        {"SELECT 1 |  ", std::nullopt},
        {"SELECT dbo.|", ref({}, u"dbo"_s, u"dbo"_s)},
        {"SELECT [|]", std::nullopt},
    };
    for (const Case& c : cases) {
        const Caret k = caret(QString::fromUtf8(c.marked));
        EXPECT_EQ(ObjectNameAtCaret::resolve(k.text, k.offset, u"dbo"_s), c.expected) << c.marked;
    }
    // The name is returned as the text spells it, brackets included, for an offset in any of its
    // parts.
    EXPECT_EQ(ObjectNameAtCaret::identifier(u"SELECT * FROM [Sales].[Order Items]"_s, 16),
              u"[Sales].[Order Items]"_s);
    // The caret is at the end, behind the dot, and the dot isn't part of the result.
    EXPECT_EQ(ObjectNameAtCaret::identifier(u"SELECT dbo."_s, 11), u"dbo"_s);
    const ObjectReference r{std::nullopt, u"dbo"_s, u"a]b"_s, std::nullopt};
    EXPECT_EQ(r.displayName(), u"dbo.a]b"_s);
    // Inside brackets a closing bracket must be doubled, or the quoted name would end after the a.
    EXPECT_EQ(r.quotedName(), u"[dbo].[a]]b]"_s);
}

TEST(LineEdits, Commands) {
    const QString abc = u"a\nb\nc"_s;
    // A TextEdit gives the range to replace, the new text and the selection afterwards. The copy
    // goes below, at offset 4, and the caret moves into it at the same column.
    EXPECT_EQ(LineEdits::duplicate(abc, {2, 2}, LineEnding::lf), (TextEdit{{4, 4}, u"b\n"_s, {4, 4}}));
    // The last line has no break after it, so the copy brings one in front, and the caret goes
    // from 4 to 6.
    EXPECT_EQ(LineEdits::duplicate(abc, {4, 4}, LineEnding::lf), (TextEdit{{5, 5}, u"\nc"_s, {6, 6}}));
    // A selection within a line is copied right behind itself, without a break, and the copy is
    // selected.
    EXPECT_EQ(LineEdits::duplicate(u"xaby"_s, {1, 3}, LineEnding::lf), (TextEdit{{3, 3}, u"ab"_s, {3, 5}}));

    // Deleting the last line takes the break before it, or an empty line would remain; the first
    // line takes the break after it.
    EXPECT_EQ(LineEdits::deleteLines(u"a\nb"_s, {2, 2}).applied(u"a\nb"_s), u"a"_s);
    EXPECT_EQ(LineEdits::deleteLines(u"a\nb"_s, {0, 0}).applied(u"a\nb"_s), u"b"_s);
    EXPECT_EQ(LineEdits::deleteLines(u"a"_s, {0, 0}).applied(u"a"_s), u""_s);
    // A selection ending at the start of line 2 touches only line 1.
    EXPECT_EQ(LineEdits::deleteLines(abc, {0, 2}).applied(abc), u"b\nc"_s);

    // The first line can't go up nor the last one down, and then there is no edit.
    EXPECT_FALSE(LineEdits::moveLines(abc, {0, 0}, true));
    EXPECT_FALSE(LineEdits::moveLines(abc, {4, 4}, false));
    const auto up = LineEdits::moveLines(u"a\nb"_s, {2, 2}, true);
    ASSERT_TRUE(up);
    // The last line has no break of its own, so the break has to stay between the two lines
    // instead of moving along with a.
    EXPECT_EQ(up->applied(u"a\nb"_s), u"b\na"_s);
    EXPECT_EQ(up->selection, (TextRange{0, 0}));
    EXPECT_EQ(LineEdits::moveLines(abc, {2, 2}, false)->applied(abc), u"a\nc\nb"_s);

    const QString join = u"  select\n    1\n"_s;
    // The break and the indentation of the next line shrink to one blank, while the first line
    // keeps its indentation.
    EXPECT_EQ(LineEdits::joinLines(join, {3, 3})->applied(join), u"  select 1\n"_s);
    EXPECT_FALSE(LineEdits::joinLines(u"a\nb"_s, {2, 2}));
    const QString three = u"a\n\nb\nc\n"_s;
    // The selection ends at the start of c, so c isn't joined. The empty line between a and b adds
    // no second blank.
    EXPECT_EQ(LineEdits::joinLines(three, {0, 5})->applied(three), u"a b\nc\n"_s);

    struct Comment {
        const char* selected;
        std::optional<QString> replacement;
    };
    // The command toggles. Taking a comment away also removes a blank just inside each mark and
    // the white space around the comment. In the last case one star would have to serve both the
    // opening and the closing mark, so the text counts as no comment and is wrapped.
    const Comment comments[] = {{"x", u"/* x */"_s},
                                {"/* x */", u"x"_s},
                                {"/*x*/", u"x"_s},
                                {" /**/\n", u""_s},
                                {"/*/", u"/* /*/ */"_s}};
    for (const Comment& c : comments) {
        const QString s = QString::fromUtf8(c.selected);
        const auto edit = LineEdits::blockComment(s, {0, s.size()});
        ASSERT_TRUE(edit) << c.selected;
        EXPECT_EQ(edit->text, c.replacement) << c.selected;
        // The new text is selected whole, so running the command again undoes it.
        EXPECT_EQ(edit->selection, (TextRange{0, edit->text.size()}));
    }
    EXPECT_FALSE(LineEdits::blockComment(u"x"_s, {0, 0}));
}

TEST(LineEdits, ExpandSelection) {
    const QString text = u"SELECT 3\nGO\nSELECT OrderId FROM t; SELECT 2"_s;
    TextRange sel{text.indexOf(u"derId"_s), text.indexOf(u"derId"_s)};
    QStringList steps;
    // The selection grows from the word to the statement with its semicolon, then to the batch and
    // to the whole text. The fifth round shows that it stays there.
    for (int i = 0; i < 5; ++i) {
        sel = LineEdits::expanded(text, sel);
        steps << text.mid(sel.start, sel.length());
    }
    EXPECT_EQ(steps.join(u"|"_s).toStdString(),
              (QStringList{u"OrderId"_s, u"SELECT OrderId FROM t;"_s, u"SELECT OrderId FROM t; SELECT 2"_s,
                           text, text})
                  .join(u"|"_s)
                  .toStdString());
    for (const char* word : {"@p", "#t", "a_b"}) {
        const QString t = QString::fromUtf8(word);
        // A leading @ or # and an underscore belong to the word, so a caret at 1 selects from 0.
        // The dollar sign in the check below ends it.
        EXPECT_EQ(LineEdits::expanded(t, {1, 1}), (TextRange{0, t.size()})) << word;
    }
    EXPECT_EQ(LineEdits::expanded(u"x$y"_s, {0, 0}), (TextRange{0, 1}));
}

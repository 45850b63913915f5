/*
 * Checks which quick fixes are offered at a caret and what text each one produces. A test marks
 * the caret with a bar in its SQL; fixes() splits that into text and offset and asks
 * QuickFixes::available, find() picks a fix by title, and appliedFix() carries out its edit.
 * Titles therefore serve as keys and must match exactly. A fix can be missing, offered, or offered
 * but disabled with a reason, and the tests keep these three outcomes apart.
 */
#include "SQLKit/Diagnostics/QuickFixes.h"

#include "SQLKit/Diagnostics/SQLDiagnostics.h"
#include "SQLKit/SQLKitTestValues.h"

#include <gtest/gtest.h>

using namespace orvek;
using namespace orvek::testing;
using namespace Qt::Literals::StringLiterals;

namespace {

// The names are chosen for the tests: Customers and Customerz differ by one letter, Orders exists
// outside the default schema, Order Date needs brackets, and Empty has no known columns.
SchemaSnapshot fixSnapshot() {
    SchemaSnapshot s;
    s.schemas = {u"dbo"_s, u"Sales"_s};
    s.defaultSchema = u"dbo"_s;
    s.objects = {
        {u"dbo"_s, u"Customers"_s, SchemaObjectKind::table, {schemaColumn(u"id"_s), schemaColumn(u"Name"_s)}},
        {u"dbo"_s, u"Customerz"_s, SchemaObjectKind::table, {schemaColumn(u"id"_s)}},
        {u"Sales"_s,
         u"Orders"_s,
         SchemaObjectKind::table,
         {schemaColumn(u"id"_s), schemaColumn(u"Order Date"_s)}},
        {u"dbo"_s, u"Empty"_s, SchemaObjectKind::table, {}},
    };
    return s;
}

// The schema defaults to the snapshot above, and passing std::nullopt means that none is loaded.
std::vector<QuickFix> fixes(const QString& marked, const std::optional<SchemaSnapshot>& s = fixSnapshot(),
                            std::vector<SQLDiagnostic> diagnostics = {},
                            std::optional<TextRange> selection = {}) {
    const Caret c = caret(marked);
    return QuickFixes::available(c.text, c.offset, selection, s, diagnostics, {});
}

// Returns a pointer into the list, or null if no title matches. With a temporary list the pointer
// lasts until the end of that full expression, so tests that keep it store the list in a variable
// first.
const QuickFix* find(const std::vector<QuickFix>& list, const QString& title) {
    for (const QuickFix& f : list)
        if (f.title == title) return &f;
    return nullptr;
}

QStringList fixTitles(const std::vector<QuickFix>& list) {
    QStringList out;
    for (const QuickFix& f : list)
        out << f.title;
    return out;
}

// Edit ranges refer to the text without the caret mark, so the mark is removed before the edit is
// applied.
QString appliedFix(const QString& marked, const QuickFix& f) {
    QString text = caret(marked).text;
    return text.replace(f.edit.range.start, f.edit.range.length(), f.edit.replacement);
}

} // namespace

TEST(QuickFixes, OrderAndUniqueTitles) {
    const QString marked = u"SELECT * FROM Custmers|"_s;
    const Caret c = caret(marked);
    const auto diagnostics = SQLDiagnostics::local(c.text, fixSnapshot());
    ASSERT_EQ(diagnostics.size(), 1u);
    const auto list = fixes(marked, fixSnapshot(), diagnostics);
    QSet<QString> used;
    // The alias comes from the same function the fix uses, so this test is about the order of the
    // fixes and not about how aliases are formed.
    const QString alias = TableAliasing::alias(u"Custmers"_s, AliasConfig{}, used);
    EXPECT_EQ(fixTitles(list).join(u" | "_s),
              (QStringList{u"Expand * into columns"_s, u"Change to Customers"_s,
                           u"Add alias \u2018"_s + alias + u"\u2019"_s, QuickFixes::wrapTitle(),
                           u"Convert to UPDATE"_s, u"Convert to DELETE"_s})
                  .join(u" | "_s));
    // The unknown table name is reported as a diagnostic at the caret, and that is what lights the
    // bulb for this fix.
    EXPECT_TRUE(list[1].lightsBulb);
    EXPECT_EQ(appliedFix(marked, list[1]), u"SELECT * FROM Customers"_s);
    // Without a diagnostic at the caret the same fix does not light the bulb.
    EXPECT_FALSE(find(fixes(marked), u"Change to Customers"_s)->lightsBulb);
}

TEST(QuickFixes, TableNameFixes) {
    // Custmrs lacks two letters of Customers and is matched. Custom lacks three, which is too far.
    EXPECT_TRUE(find(fixes(u"SELECT * FROM Custmrs|"_s), u"Change to Customers"_s));
    EXPECT_FALSE(find(fixes(u"SELECT * FROM Custom|"_s), u"Change to Customers"_s));
    // Equal distance: the first in snapshot order.
    EXPECT_TRUE(find(fixes(u"SELECT * FROM Customerx|"_s), u"Change to Customers"_s));
    // A schema that was typed stays in the suggestion, and the search finds the table in that
    // schema.
    EXPECT_TRUE(find(fixes(u"SELECT * FROM Sales.Ordrs|"_s), u"Change to Sales.Orders"_s));

    // Distance counts user-perceived characters: two flags changed are two edits, not four.
    SchemaSnapshot flags = fixSnapshot();
    flags.objects.push_back(
        {u"dbo"_s, u"T\U0001F1E9\U0001F1EA\U0001F1EB\U0001F1F7"_s, SchemaObjectKind::table, {}});
    EXPECT_TRUE(find(fixes(u"SELECT * FROM [T\U0001F1EE\U0001F1F9\U0001F1EA\U0001F1F8]|"_s, flags),
                     u"Change to T\U0001F1E9\U0001F1EA\U0001F1EB\U0001F1F7"_s));

    // A temporary table isn't qualified with a schema, but it can still be given an alias.
    const auto tmp = fixes(u"SELECT * FROM #tmp|"_s);
    EXPECT_FALSE(find(tmp, u"Qualify with schema (dbo.#tmp)"_s));
    ASSERT_TRUE(std::any_of(tmp.begin(), tmp.end(),
                            [](const QuickFix& f) { return f.title.startsWith(u"Add alias"); }));

    // Orders exists in Sales alone, so that schema is proposed and not the default dbo. Without a
    // snapshot, dbo is assumed.
    const auto qualify = fixes(u"SELECT * FROM Orders|"_s);
    const QuickFix* q = find(qualify, u"Qualify with schema (Sales.Orders)"_s);
    ASSERT_TRUE(q);
    EXPECT_FALSE(q->lightsBulb);
    EXPECT_EQ(appliedFix(u"SELECT * FROM Orders|"_s, *q), u"SELECT * FROM Sales.Orders"_s);
    EXPECT_TRUE(
        find(fixes(u"SELECT * FROM Whatever|"_s, std::nullopt), u"Qualify with schema (dbo.Whatever)"_s));

    // No alias is offered where one is present, with or without AS, or for the target of an
    // UPDATE.
    for (const char* text :
         {"SELECT * FROM dbo.Customers c|", "SELECT * FROM Customers| AS c", "UPDATE Customers| SET a = 1"})
        for (const QuickFix& f : fixes(QString::fromUtf8(text)))
            EXPECT_FALSE(f.title.startsWith(u"Add alias")) << text;
    const auto call = fixTitles(fixes(u"SELECT * FROM dbo.fnX|(1)"_s));
    for (const QString& t : call)
        EXPECT_FALSE(t.startsWith(u"Add alias") || t.startsWith(u"Qualify")) << t.toStdString();
}

TEST(QuickFixes, StarExpansion) {
    const QString title = u"Expand * into columns"_s;
    // With two tables each column is prefixed by its alias, since id occurs in both. Just Order
    // Date gets brackets, because of its space.
    const QString two = u"SELECT *| FROM Customers c JOIN Sales.Orders o ON c.id = o.id"_s;
    EXPECT_EQ(
        appliedFix(two, *find(fixes(two), title)),
        u"SELECT c.id, c.Name, o.id, o.[Order Date] FROM Customers c JOIN Sales.Orders o ON c.id = o.id"_s);
    // With one table the columns need no prefix. The caret may stand before the star, and the two
    // spaces in the result are those around the removed mark.
    EXPECT_EQ(appliedFix(u"SELECT | * FROM Customers"_s, *find(fixes(u"SELECT | * FROM Customers"_s), title)),
              u"SELECT  id, Name FROM Customers"_s);
    // This star is an argument of COUNT and not a select list. After TOP 5 the star must not be
    // taken for a multiplication.
    EXPECT_FALSE(find(fixes(u"SELECT COUNT(*|) FROM Customers"_s), title));
    EXPECT_TRUE(find(fixes(u"SELECT TOP 5 *| FROM Customers"_s), title));
    EXPECT_TRUE(find(fixes(u"SELECT TOP (5) *| FROM Customers"_s), title));
    // The qualifier is repeated as typed, brackets included, in front of each column.
    EXPECT_EQ(appliedFix(u"SELECT [c].*| FROM Customers c"_s,
                         *find(fixes(u"SELECT [c].*| FROM Customers c"_s), title)),
              u"SELECT [c].id, [c].Name FROM Customers c"_s);

    // Without a schema the fix is still listed, even with the caret away from the star, but
    // disabled with a reason and an empty edit at the start.
    const auto noSchemaList = fixes(u"SELECT * FROM Customers WHERE| 1 = 1"_s, std::nullopt);
    const QuickFix* noSchema = find(noSchemaList, title);
    ASSERT_TRUE(noSchema);
    EXPECT_EQ(noSchema->disabledReason,
              u"The schema isn\u2019t loaded yet \u2014 connect, or press \u21BB to load it"_s);
    EXPECT_EQ(noSchema->edit.range, (TextRange{0, 0}));
    // The table is in the snapshot but has no columns, so the reason given differs from the one
    // for a schema that isn't loaded.
    const auto unknownList = fixes(u"SELECT *| FROM Empty"_s);
    const QuickFix* unknown = find(unknownList, title);
    ASSERT_TRUE(unknown);
    EXPECT_EQ(unknown->disabledReason, u"The columns of Empty aren\u2019t known"_s);
}

TEST(QuickFixes, ParenthesesAndEnds) {
    const QString paren = u"Insert missing \u2018)\u2019"_s;
    EXPECT_FALSE(find(fixes(u"SELECT COUNT(x)|"_s), paren));
    // All missing parentheses go in with one edit: two are open here, so two are added.
    EXPECT_EQ(appliedFix(u"SELECT (1 + (2|"_s, *find(fixes(u"SELECT (1 + (2|"_s), paren)),
              u"SELECT (1 + (2))"_s);
    // The parenthesis goes before the semicolon, as after it the statement would already be over.
    EXPECT_EQ(appliedFix(u"SELECT (1;|"_s, *find(fixes(u"SELECT (1;|"_s), paren)), u"SELECT (1);"_s);
    // The counts are equal here, one of each, but the order is wrong and a further parenthesis at
    // the end wouldn't mend it. In the next check the parentheses sit in a string and a comment
    // and don't count.
    EXPECT_FALSE(find(fixes(u"SELECT 1) + (2|"_s), paren));
    EXPECT_FALSE(find(fixes(u"SELECT '(' -- (\n|"_s), paren));

    const QString end = u"Insert missing END"_s;
    // BEGIN TRAN starts a transaction and not a block, so no END is due.
    EXPECT_FALSE(find(fixes(u"BEGIN TRAN; SELECT 1|"_s), end));
    // The keyword must fit the block: the TRY is closed already, so the open CATCH takes END
    // CATCH.
    EXPECT_EQ(appliedFix(u"BEGIN TRY SELECT 1 END TRY BEGIN CATCH SELECT 2|"_s,
                         *find(fixes(u"BEGIN TRY SELECT 1 END TRY BEGIN CATCH SELECT 2|"_s), end)),
              u"BEGIN TRY SELECT 1 END TRY BEGIN CATCH SELECT 2\nEND CATCH"_s);
    // Open blocks are closed from the inside out, so the CASE gets its END before END TRY.
    EXPECT_EQ(find(fixes(u"BEGIN TRY SELECT CASE WHEN 1 = 1 THEN 1|"_s), end)->edit.replacement,
              u"\nEND\nEND TRY"_s);
    // Blocks are counted within the batch that holds the caret. GO ends a batch, so the same open
    // BEGIN matters in the first and not in the second.
    EXPECT_TRUE(find(fixes(u"BEGIN SELECT 1|\nGO\nSELECT 2"_s), end));
    EXPECT_FALSE(find(fixes(u"BEGIN SELECT 1\nGO\nSELECT 2|"_s), end));
    // END CONVERSATION closes no block; BEGIN DIALOG opens none.
    const std::vector<QuickFix> brokerFixes = fixes(u"IF @h > 0 BEGIN END CONVERSATION @h;|"_s);
    const QuickFix* broker = find(brokerFixes, end);
    ASSERT_TRUE(broker);
    EXPECT_EQ(appliedFix(u"IF @h > 0 BEGIN END CONVERSATION @h;|"_s, *broker),
              u"IF @h > 0 BEGIN END CONVERSATION @h;\nEND"_s);
    EXPECT_FALSE(find(
        fixes(u"BEGIN BEGIN DIALOG @h FROM SERVICE a TO SERVICE 'b'; END CONVERSATION @h; END|"_s), end));
}

TEST(QuickFixes, Wrap) {
    // The caret is in the second statement, so SELECT 1 stays outside. The statement's indent of 4
    // is carried to each added line, a missing semicolon is supplied, and the spaces after the
    // statement remain.
    const QString marked = u"SELECT 1;\n    UPDATE t\n    SET a = 1|  \n"_s;
    const auto list = fixes(marked, std::nullopt);
    const QuickFix* w = find(list, QuickFixes::wrapTitle());
    ASSERT_TRUE(w);
    EXPECT_FALSE(w->lightsBulb);
    EXPECT_EQ(appliedFix(marked, *w),
              u"SELECT 1;\n    BEGIN TRY\n        BEGIN TRANSACTION;\n        UPDATE t\n        SET a = 1;\n"
              u"        COMMIT TRANSACTION;\n    END TRY\n    BEGIN CATCH\n"
              u"        IF @@TRANCOUNT > 0 ROLLBACK TRANSACTION;\n        THROW;\n    END CATCH  \n"_s);
    // A selection is wrapped instead; text before it on its line leaves no indent.
    const QString sel = u"SELECT 1; SELECT 2;|"_s;
    // Offsets 10 to 19 cover exactly "SELECT 2;". The caret mark is at the end of the text and
    // doesn't affect them.
    const auto s = fixes(sel, std::nullopt, {}, TextRange{10, 19});
    EXPECT_EQ(
        find(s, QuickFixes::wrapTitle())->edit.replacement,
        u"BEGIN TRY\n    BEGIN TRANSACTION;\n    SELECT 2;\n    COMMIT TRANSACTION;\nEND TRY\nBEGIN CATCH\n"
        u"    IF @@TRANCOUNT > 0 ROLLBACK TRANSACTION;\n    THROW;\nEND CATCH"_s);
}

TEST(QuickFixes, ConvertSelect) {
    const QString marked =
        u"SELECT o.Id FROM dbo.Orders o JOIN dbo.Lines l ON l.OrderId = o.Id WHERE o.Id = 5 ORDER BY o.Id;|"_s;
    const auto list = fixes(marked, std::nullopt);
    // The alias o becomes the target, while the joins and the WHERE are kept. The select list and
    // the ORDER BY are dropped, and "column = value" is left for the user to fill in.
    EXPECT_EQ(
        appliedFix(marked, *find(list, u"Convert to UPDATE"_s)),
        u"UPDATE o\nSET column = value\nFROM dbo.Orders o JOIN dbo.Lines l ON l.OrderId = o.Id WHERE o.Id = 5;"_s);
    EXPECT_EQ(appliedFix(marked, *find(list, u"Convert to DELETE"_s)),
              u"DELETE o\nFROM dbo.Orders o JOIN dbo.Lines l ON l.OrderId = o.Id WHERE o.Id = 5;"_s);
    // No conversion is offered for SELECT INTO, for a statement with no FROM, or where the FROM
    // belongs to a subquery.
    for (const char* text : {"SELECT a INTO #t FROM b|", "SELECT 1|", "SELECT (SELECT 1 FROM t)|"}) {
        EXPECT_FALSE(find(fixes(QString::fromUtf8(text), std::nullopt), u"Convert to DELETE"_s)) << text;
    }
    // Row-limiting or combining parts cannot be carried over: the fix is offered disabled.
    for (const char* text :
         {"SELECT TOP 10 * FROM t WHERE a = 1|", "SELECT DISTINCT a FROM t|",
          "SELECT a FROM t ORDER BY a OFFSET 5 ROWS|", "SELECT a FROM t UNION SELECT a FROM u|"}) {
        for (const char* title : {"Convert to UPDATE", "Convert to DELETE"}) {
            const auto list = fixes(QString::fromUtf8(text), std::nullopt);
            const QuickFix* f = find(list, QString::fromUtf8(title));
            ASSERT_TRUE(f) << text;
            EXPECT_TRUE(f->disabledReason.has_value()) << text;
            // The disabled fix carries an empty edit, so applying it by mistake would change
            // nothing.
            EXPECT_TRUE(f->edit.replacement.isEmpty());
            EXPECT_EQ(f->edit.range, (TextRange{0, 0}));
        }
    }
    // INTO rules the conversion out before TOP is considered, so the fix is absent here and not
    // disabled.
    EXPECT_FALSE(find(fixes(u"SELECT TOP 1 a INTO #t FROM t|"_s, std::nullopt), u"Convert to DELETE"_s));
    // TOP and DISTINCT inside subqueries don't limit the rows of the outer statement, so the fix
    // stays enabled.
    EXPECT_FALSE(find(fixes(u"SELECT (SELECT TOP 1 x FROM u) FROM t WHERE a IN (SELECT DISTINCT b FROM v)|"_s,
                            std::nullopt),
                      u"Convert to DELETE"_s)
                     ->disabledReason);
}

TEST(QuickFixes, SuggestionsDeclaresAndNoStatement) {
    // The suggested name comes from the diagnostic itself, so no schema is needed. The caret at
    // offset 15 lies within its range, which is why the fix lights the bulb.
    SQLDiagnostic d{{14, 17},
                    SQLDiagnostic::Severity::warning,
                    u"Unknown column"_s,
                    SQLDiagnostic::Source::local,
                    u"Order Date"_s,
                    std::nullopt,
                    std::nullopt,
                    std::nullopt};
    const auto list = fixes(u"SELECT x FROM y|z"_s, std::nullopt, {d});
    const QuickFix* change = find(list, u"Change to Order Date"_s);
    ASSERT_TRUE(change);
    // The title shows the plain name, but the inserted text has the brackets that the space calls
    // for.
    EXPECT_EQ(change->edit.replacement, u"[Order Date]"_s);
    EXPECT_TRUE(change->lightsBulb);

    const auto declared = fixes(u"SELECT @v|"_s, std::nullopt);
    EXPECT_EQ(declared.back().title, u"Declare @v nvarchar(4000)"_s);
    // This fix also sets a caret position, beyond the edit itself.
    EXPECT_TRUE(declared.back().caret.has_value());

    // Blank lines separate the caret from the statement, so it belongs to none and the list must
    // be empty.
    const auto below = fixTitles(fixes(u"SELECT 1\n\n\n|"_s, std::nullopt));
    EXPECT_TRUE(below.isEmpty()) << below.join(u", ").toStdString();
}

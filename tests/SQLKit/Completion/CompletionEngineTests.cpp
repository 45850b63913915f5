/*
 * Drives the completion engine with short SQL texts and checks what it offers, in which order and
 * what it would insert. A bar in the text marks the caret; complete cuts it out and passes text,
 * offset and the shared sample schema to CompletionEngine::items, and inserts reduces the answer
 * to its insert texts. Passing no snapshot shows what can be offered from the text alone, such as
 * keywords, CTEs and derived columns. The cached entry point, CompletionEngine::list, is held
 * against the same expected columns as the plain one.
 */
#include "SQLKit/Completion/CompletionEngine.h"

#include "SQLKit/Lexing/Keywords.h"
#include "SQLKit/Lexing/LineLexCache.h"
#include "SQLKit/SQLKitTestValues.h"
#include "SQLKit/Scope/ScopeAnalyzer.h"
#include "SQLKit/Scope/ScopeCache.h"

#include <gtest/gtest.h>

using namespace orvek;
using namespace orvek::testing;
using namespace Qt::Literals::StringLiterals;

namespace {

// The identity flag matters to the INSERT completions, which leave such a column out of the full
// column list.
SchemaColumn col(const QString& name, const QString& type = u"int"_s, bool identity = false) {
    return {name, type, true, identity, false};
}

// The objects are chosen for their differences: a view outside the default schema with a blank in
// its name, a function and two procedures, one of them without parameters, a table with column
// names that need brackets, and a table that refers to itself. The order counts, because several
// tests expect names in the order of this list.
SchemaSnapshot snapshot() {
    SchemaSnapshot s;
    s.schemas = {u"dbo"_s, u"Sales"_s};
    s.defaultSchema = u"dbo"_s;
    s.objects = {
        {u"dbo"_s,
         u"Orders"_s,
         SchemaObjectKind::table,
         {col(u"id"_s, u"int"_s, true), col(u"Total"_s, u"money"_s)}},
        {u"dbo"_s,
         u"Lines"_s,
         SchemaObjectKind::table,
         {col(u"id"_s, u"int"_s, true), col(u"OrderId"_s), col(u"Qty"_s)}},
        {u"Sales"_s, u"Order Details"_s, SchemaObjectKind::view, {col(u"x"_s)}},
        {u"dbo"_s, u"fnOrders"_s, SchemaObjectKind::tableFunction, {}},
        {u"dbo"_s, u"pOrder"_s, SchemaObjectKind::procedure, {col(u"@Id"_s), col(u"@Name"_s, u"nvarchar"_s)}},
        {u"dbo"_s, u"pNone"_s, SchemaObjectKind::procedure, {}},
        {u"dbo"_s,
         u"Weird"_s,
         SchemaObjectKind::table,
         {col(u"Id"_s, u"int"_s, true), col(u"Name"_s), col(u"Order Date"_s), col(u"select"_s)}},
        {u"dbo"_s, u"Employees"_s, SchemaObjectKind::table, {col(u"Id"_s), col(u"ManagerId"_s)}},
    };
    // The second key is uneven on purpose, with two referencing columns and one referenced column.
    // The join test relies on that.
    s.foreignKeys = {
        {u"FK_Lines_Orders"_s, u"dbo"_s, u"Lines"_s, {u"OrderId"_s}, u"dbo"_s, u"Orders"_s, {u"id"_s}},
        {u"FK_Emp_Mgr"_s,
         u"dbo"_s,
         u"Employees"_s,
         {u"ManagerId"_s, u"X"_s},
         u"dbo"_s,
         u"Employees"_s,
         {u"Id"_s}},
    };
    return s;
}

// The default schema is the sample one. Pass std::nullopt for the state without a snapshot; an
// empty SchemaSnapshot would be a different case.
std::vector<CompletionItem> complete(const QString& marked,
                                     const std::optional<SchemaSnapshot>& s = snapshot(),
                                     AliasConfig aliases = {}, const std::vector<Snippet>& snippets = {}) {
    const Caret c = caret(marked);
    return CompletionEngine::items(c.text, c.offset, s, snippets, aliases);
}

// Keeps the order of the items, so comparing with a list also checks the ranking. With a kind
// given, the other items are skipped.
QStringList inserts(const std::vector<CompletionItem>& items,
                    std::optional<CompletionKind> only = std::nullopt) {
    QStringList out;
    for (const CompletionItem& it : items)
        if (!only || it.kind == *only) out << it.insertText;
    return out;
}

// Asks the aliasing code itself, so the tests below keep to the alias rules without spelling out
// an alias. The set holds the aliases already taken in the statement.
QString aliasFor(const QString& table, QSet<QString> used = {}) {
    AliasConfig config;
    return TableAliasing::alias(table, config, used);
}

} // namespace

// The last text has its caret right before the line feed, which still belongs to the line comment.
TEST(CompletionEngine, NothingInsideStringsCommentsAndQuotedNames) {
    for (const char* text :
         {"SELECT 'ab|c' FROM Orders", "SELECT /* a| */ 1", "SELECT [Ord|er] FROM t", "SELECT 1 -- note|\n"})
        EXPECT_TRUE(complete(QString::fromUtf8(text)).empty()) << text;
}

TEST(CompletionEngine, EmptyTextOffersSnippetsKeywordsFunctions) {
    const std::vector<Snippet> snippets{{u"sel"_s, u"SELECT ${1:x}"_s, u"select"_s, true}};
    const auto items = complete(u"|"_s, std::nullopt, {}, snippets);
    const size_t keywords = size_t(Keywords::reserved().size() + Keywords::contextual().size());
    // The count is exact: one snippet, the reserved and contextual keywords, and the functions.
    // With no snapshot and no declared variable nothing else may slip in.
    ASSERT_EQ(items.size(), 1 + keywords + size_t(Keywords::functions().size()));
    EXPECT_EQ(items[0].kind, CompletionKind::snippet);
    EXPECT_TRUE(items[0].isSnippet);
    EXPECT_EQ(items[0].detail, u"select"_s);
    EXPECT_EQ(items[1].kind, CompletionKind::keyword);
    // Reserved and contextual keywords form one sorted run, not two runs one after the other. It
    // starts at index 1, behind the snippet.
    EXPECT_TRUE(std::is_sorted(items.begin() + 1, items.begin() + 1 + keywords,
                               [](const auto& a, const auto& b) { return a.label < b.label; }));
    const CompletionItem& fn = items[1 + keywords];
    EXPECT_EQ(fn.kind, CompletionKind::function);
    EXPECT_EQ(fn.detail, u"function"_s);
    // The opening parenthesis is inserted with the name, while the label stays without it.
    EXPECT_EQ(fn.insertText, fn.label + u'(');
}

TEST(CompletionEngine, Ranking) {
    auto items = complete(u"sel|"_s);
    ASSERT_FALSE(items.empty());
    EXPECT_EQ(items[0].label, u"SELECT"_s);
    // The typed letters at offsets 0 to 3 are replaced, not added to; otherwise accepting the item
    // would give "selSELECT".
    EXPECT_EQ(items[0].replaces, (TextRange{0, 3}));
    for (const auto& it : items)
        EXPECT_TRUE(it.label.contains(u"sel"_s, Qt::CaseInsensitive));
    // A word typed to its end is still offered, and comes first.
    EXPECT_EQ(complete(u"SELECT|"_s)[0].label, u"SELECT"_s);

    auto make = [](const char* label) {
        return CompletionItem{CompletionKind::keyword, QString::fromUtf8(label), {}, {}, {}, false};
    };
    // The filter "Ab" ignores case. The full match "ab" comes first, then the names that start
    // with it, then "xab", which only contains it; "zz" does not match and is dropped.
    const auto ranked =
        CompletionEngine::rank({make("xab"), make("abc"), make("ab"), make("zz"), make("ABd")}, u"Ab");
    QStringList labels;
    for (const auto& it : ranked)
        labels << it.label;
    EXPECT_EQ(labels, (QStringList{u"ab"_s, u"abc"_s, u"ABd"_s, u"xab"_s}));
}

TEST(CompletionEngine, ColumnsOfAliasAndInScope) {
    EXPECT_EQ(inserts(complete(u"SELECT id FROM Orders o JOIN Lines l ON o.|"_s)),
              (QStringList{u"id"_s, u"Total"_s}));
    const auto items = complete(u"SELECT | FROM Orders o JOIN Lines l"_s);
    // Orders and Lines both have an id, so that name is offered with its alias in front. Total,
    // OrderId and Qty occur once and stay bare.
    EXPECT_EQ(inserts(items, CompletionKind::column),
              (QStringList{u"o.id"_s, u"Total"_s, u"l.id"_s, u"OrderId"_s, u"Qty"_s}));
    EXPECT_EQ(items[1].detail, u"money \u00B7 o"_s);
    // Then variables, functions and keywords.
    EXPECT_EQ(items[5].kind, CompletionKind::variable);
    EXPECT_EQ(items.back().kind, CompletionKind::keyword);
    // A derived table answers with its listed columns, also without a snapshot.
    const auto derived = complete(u"SELECT d.| FROM (SELECT a, b FROM t) AS d"_s, std::nullopt);
    EXPECT_EQ(inserts(derived), (QStringList{u"a"_s, u"b"_s}));
    // The columns of a derived table are known by name only, so there is no type to show.
    EXPECT_EQ(derived[0].detail, u""_s);
}

TEST(CompletionEngine, ColumnsInScopeAreEachTablesColumnsInScopeOrder) {
    // The column list is made a block per table and alias; it must equal the plain list of every
    // table in scope in turn: its columns, the handle in the detail, and the handle before the name
    // where another table in scope has a column of that name. The same table is named here plainly,
    // in another case, quoted, qualified, under its own name as alias and under other aliases, with
    // derived tables and unknown names between, in short statements and in one naming more tables
    // than completion keeps items for between requests.
    QString many = u"SELECT  FROM Orders"_s;
    const QString names[] = {u"Orders"_s, u"orders"_s, u"[Orders]"_s, u"dbo.Orders"_s,
                             u"Lines"_s,  u"#work"_s,  u"Missing"_s,  u"dbo.Lines"_s};
    const QString aliasOf[] = {u""_s, u" AS Orders"_s, u" o"_s, u" AS l"_s, u" AS Lines"_s, u" x"_s};
    // The index arithmetic pairs each of the 8 names with each of the 6 aliases exactly once in 48
    // steps. Orders comes up at i = 0, 8, 16, 24, 32 and 40, where (i * 5 / 8) % 6 gives 0, 5, 4,
    // 3, 2 and 1. Changing the length of either array breaks this pattern.
    for (int i = 0; i < 48; ++i)
        many += u" JOIN "_s + names[i % 8] + aliasOf[(i * 5 / 8) % 6] + u" ON 1 = 1"_s;
    many += u" JOIN (SELECT id, Total FROM Orders) AS d ON 1 = 1"_s;
    const QString texts[] = {
        u"SELECT  FROM Orders JOIN Orders AS Orders ON 1 = 1 JOIN Orders AS o ON 1 = 1 JOIN dbo.Orders "
        u"ON 1 = 1 JOIN [Orders] ON 1 = 1 JOIN orders ON 1 = 1 JOIN Orders o ON 1 = 1"_s,
        u"SELECT  FROM (SELECT id, Total FROM Orders) AS d JOIN Lines l ON l.OrderId = d.id JOIN Lines "
        u"ON 1 = 1 JOIN Lines AS l ON 1 = 1 JOIN (SELECT Qty FROM Lines) AS Lines ON 1 = 1"_s,
        u"SELECT  FROM Lines AS Orders JOIN Orders ON 1 = 1 JOIN Orders AS Lines ON 1 = 1"_s,
        // Unknown tables first, under the handles of known ones named after them.
        u"SELECT  FROM #work AS Orders JOIN Missing Lines ON 1 = 1 JOIN Orders ON 1 = 1 JOIN #work "
        u"ON 1 = 1 JOIN Lines ON 1 = 1 JOIN Missing AS Orders ON 1 = 1"_s,
        many,
    };
    const std::optional<SchemaSnapshot> schema = snapshot();
    for (const QString& text : texts) {
        SCOPED_TRACE(text.toStdString());
        // Offset 7 lies between the two blanks after SELECT, so each text must start with "SELECT"
        // and two blanks.
        const qsizetype caret = 7;
        const AnalysisResult a = ScopeAnalyzer::analyze(text, caret);
        // The expected list is built from the analyzed scope, so the comparison means something
        // only if the caret is in a column position.
        ASSERT_EQ(a.context.kind, CompletionContext::Kind::columnInScope);
        std::vector<std::pair<QString, std::vector<SchemaColumn>>> tables; // handle, columns
        // Counts each column name over the whole scope without regard to case. A table named twice
        // counts twice, since its columns are then ambiguous as well.
        QHash<QString, int> counts;
        for (const TableRef& r : a.scope) {
            std::vector<SchemaColumn> cols;
            // Derived tables bring their own names without types. A table that the schema does not
            // know gets an empty list: it adds no items and raises no count.
            if (r.derivedColumns) {
                for (const QString& c : *r.derivedColumns)
                    cols.push_back({c, QString()});
            } else if (const auto o = schema->object(r.name)) {
                cols = o->columns;
            }
            for (const SchemaColumn& c : cols)
                ++counts[c.name.toLower()];
            tables.emplace_back(r.handle(), std::move(cols));
        }
        std::vector<std::array<QString, 3>> expected; // label, detail, insert
        for (const auto& [handle, cols] : tables)
            for (const SchemaColumn& c : cols) {
                // The separator appears only between two parts that exist, so a derived column
                // shows its handle alone.
                QStringList detail;
                if (!c.type.isEmpty()) detail << c.type;
                if (!handle.isEmpty()) detail << handle;
                const QString name = CompletionEngine::quoteIfNeeded(c.name);
                // The handle is quoted separately from the column name, so a handle that needs
                // brackets does not pull the dot inside them.
                expected.push_back({c.name, detail.join(u" \u00B7 "),
                                    counts.value(c.name.toLower()) >= 2
                                        ? CompletionEngine::quoteIfNeeded(handle) + u'.' + name
                                        : name});
            }
        const auto columnsOf = [](const std::vector<CompletionItem>& items) {
            std::vector<std::array<QString, 3>> out;
            for (const CompletionItem& it : items)
                if (it.kind == CompletionKind::column) out.push_back({it.label, it.detail, it.insertText});
            return out;
        };
        EXPECT_EQ(columnsOf(CompletionEngine::items(text, caret, schema, {}, {})), expected);
        const LineLexCache lines(text);
        // The cache lives through both rounds. The first request starts with it empty and the
        // second finds what the first left there, and both must give the list that the plain call
        // gives.
        ScopeCache cache;
        for (int again = 0; again < 2; ++again)
            EXPECT_EQ(columnsOf(CompletionEngine::list(text, lines, caret, schema, {}, {}, cache).toVector()),
                      expected);
    }
}

TEST(CompletionEngine, TableNames) {
    // The default schema's names are bare, others qualified, keywords and spaces bracketed.
    EXPECT_EQ(inserts(complete(u"SELECT * FROM |"_s)),
              (QStringList{u"Orders"_s, u"Lines"_s, u"Sales.[Order Details]"_s, u"fnOrders"_s, u"Weird"_s,
                           u"Employees"_s, u"dbo."_s, u"Sales."_s}));
    AliasConfig on;
    on.aliasOnCompletion = true;
    const QString o = aliasFor(u"Orders"_s);
    // The alias is part of the inserted text, after a blank, so accepting the item completes the
    // table reference.
    EXPECT_EQ(inserts(complete(u"SELECT * FROM Ord|"_s, snapshot(), on)).first(), u"Orders "_s + o);
    // Table-valued functions get no alias.
    EXPECT_TRUE(inserts(complete(u"SELECT * FROM fnOrd|"_s, snapshot(), on)).contains(u"fnOrders"_s));
    // Not after FROM a, ... or UPDATE; always after JOIN.
    EXPECT_EQ(inserts(complete(u"SELECT * FROM Lines l, Ord|"_s, snapshot(), on)).first(), u"Orders"_s);
    EXPECT_EQ(inserts(complete(u"UPDATE Ord|"_s, snapshot(), on)).first(), u"Orders"_s);
    EXPECT_TRUE(
        inserts(complete(u"SELECT * FROM Lines l JOIN Ord|"_s, snapshot(), on)).contains(u"Orders "_s + o));
    // Schema qualifier.
    EXPECT_EQ(inserts(complete(u"SELECT * FROM Sales.|"_s)), QStringList{u"[Order Details]"_s});
    const auto dbo = inserts(complete(u"SELECT * FROM dbo.|"_s, snapshot(), on));
    EXPECT_TRUE(dbo.contains(u"Orders "_s + o));
    // Behind a schema qualifier procedures are offered too, although the bare list after FROM has
    // none.
    EXPECT_TRUE(dbo.contains(u"pOrder"_s));
    // In a SELECT list the table after "dbo." stays without an alias, even with the option on.
    EXPECT_TRUE(inserts(complete(u"SELECT dbo.|"_s, snapshot(), on)).contains(u"Orders"_s));
    // CTEs, also without a snapshot.
    const auto ctes = complete(u"WITH c AS (SELECT 1 AS x) SELECT * FROM |"_s, std::nullopt);
    // The common table expression comes from the text itself, so it is the single item when no
    // schema is loaded.
    ASSERT_EQ(ctes.size(), 1u);
    EXPECT_EQ(ctes[0].detail, u"CTE"_s);
}

TEST(CompletionEngine, ProceduresVariablesAndTemplates) {
    EXPECT_EQ(inserts(complete(u"EXEC |"_s)), (QStringList{u"pOrder"_s, u"pNone"_s}));
    const auto vars = complete(u"DECLARE @a int; SELECT @|"_s);
    // The variable declared in the text comes first, then ten more that begin with @@ROWCOUNT.
    ASSERT_EQ(vars.size(), 11u);
    EXPECT_EQ(vars[0].insertText, u"@a"_s);
    EXPECT_EQ(vars[0].detail, u"int"_s);
    EXPECT_EQ(vars[1].insertText, u"@@ROWCOUNT"_s);
    EXPECT_EQ(vars[1].detail, u"system"_s);

    const auto cols = complete(u"INSERT INTO Weird (|"_s);
    // One item for the full list and one for each of the four columns. The full list counts three
    // because the identity column Id is left out, yet Id can still be picked by itself.
    ASSERT_EQ(cols.size(), 5u);
    EXPECT_EQ(cols[0].label, u"All columns"_s);
    EXPECT_EQ(cols[0].detail, u"3 columns"_s);
    EXPECT_EQ(cols[0].insertText, u"Name, [Order Date], [select]"_s);
    EXPECT_EQ(cols[1].insertText, u"Id"_s);

    // Without the parenthesis the whole rest of the statement is offered as one snippet.
    const auto tmpl = complete(u"INSERT INTO Weird |"_s);
    ASSERT_EQ(tmpl.size(), 1u);
    EXPECT_EQ(tmpl[0].label, u"(columns) VALUES (\u2026)"_s);
    EXPECT_EQ(tmpl[0].detail, u"dbo.Weird"_s);
    EXPECT_TRUE(tmpl[0].isSnippet);
    // The column list uses quoted names, but the placeholders show the plain ones, as they are
    // only text to type over.
    EXPECT_EQ(tmpl[0].insertText,
              u"(Name, [Order Date], [select])\nVALUES (${1:Name}, ${2:Order Date}, ${3:select});"_s);

    const auto params = complete(u"EXEC pOrder |"_s);
    ASSERT_EQ(params.size(), 1u);
    // Parameters are passed by name, and each placeholder shows the type that is expected.
    EXPECT_EQ(params[0].insertText, u"@Id = ${1:int}, @Name = ${2:nvarchar}"_s);
    // A procedure without parameters leaves nothing to fill in, so there is no item at all instead
    // of an empty snippet.
    EXPECT_TRUE(complete(u"EXEC pNone |"_s).empty());
    // These completions draw on the schema alone and must stay silent without one.
    for (const char* t : {"EXEC pOrder |", "INSERT INTO Weird |", "INSERT INTO Weird (|", "EXEC |"})
        EXPECT_TRUE(complete(QString::fromUtf8(t), std::nullopt).empty()) << t;
}

TEST(CompletionEngine, StarExpansion) {
    const Caret one = caret(u"SELECT *| FROM Orders"_s);
    const auto a = CompletionEngine::items(one.text, one.offset, snapshot(), {}, {});
    ASSERT_EQ(a.size(), 1u);
    EXPECT_EQ(a[0].insertText, u"id, Total"_s);
    EXPECT_EQ(a[0].detail, u"2 columns"_s);
    // Only the star itself, from 7 to 8, is replaced.
    EXPECT_EQ(a[0].replaces, (TextRange{7, 8}));
    // With more than one table each column gets its alias, even Total, which occurs once. The
    // columns in scope above are treated differently: there only repeated names are qualified.
    EXPECT_EQ(inserts(complete(u"SELECT *| FROM Orders o JOIN Lines l ON l.OrderId = o.id"_s)),
              QStringList{u"o.id, o.Total, l.id, l.OrderId, l.Qty"_s});
}

TEST(CompletionEngine, JoinSuggestions) {
    const auto items = complete(u"SELECT * FROM dbo.Orders o JOIN |"_s);
    ASSERT_FALSE(items.empty());
    const QString l = aliasFor(u"Lines"_s, {u"o"_s});
    EXPECT_EQ(items[0].kind, CompletionKind::join);
    // The label shows the bare table name, but the inserted text names the schema as well. The
    // alias is chosen with "o" already taken.
    EXPECT_EQ(items[0].label, u"Lines "_s + l + u" ON "_s + l + u".OrderId = o.id"_s);
    EXPECT_EQ(items[0].detail, u"FK_Lines_Orders"_s);
    EXPECT_EQ(items[0].insertText, u"dbo.Lines "_s + l + u" ON "_s + l + u".OrderId = o.id"_s);

    // Self reference, composite key cut to the common prefix: the new alias differs from e.
    std::vector<TableRef> scope{{u"Employees"_s, u"e"_s, false, std::nullopt}};
    // The key pairs ManagerId with Id; the second referencing column X has no partner and drops
    // out of the condition. Both ends of the key are the same table, and it must still be offered
    // only once.
    const auto self = CompletionEngine::joinItems(scope, snapshot(), {}, {});
    ASSERT_EQ(self.size(), 1u); // the referencing side only
    const QString first = aliasFor(u"Employees"_s, {u"e"_s});
    EXPECT_EQ(self[0].insertText, u"dbo.Employees "_s + first + u" ON "_s + first + u".Id = e.ManagerId"_s);
    EXPECT_NE(first, u"e"_s);
    // Foreign keys come from the snapshot, so without one there is nothing to suggest.
    EXPECT_TRUE(CompletionEngine::joinItems(scope, std::nullopt, {}, {}).empty());
}

TEST(CompletionEngine, QuotingAndWordBeforeOffset) {
    struct Case {
        QString name, quoted;
    };
    // Keywords are bracketed in any case, and so are names that start with a digit or hold a
    // blank, a bracket or a line break. A leading "#" is allowed bare, so temporary tables stay as
    // typed.
    const Case cases[] = {{u"Orders"_s, u"Orders"_s},   {u"Order Details"_s, u"[Order Details]"_s},
                          {u"select"_s, u"[select]"_s}, {u"Merge"_s, u"[Merge]"_s},
                          {u"a]b"_s, u"[a]]b]"_s},      {u"#temp"_s, u"#temp"_s},
                          {u"1abc"_s, u"[1abc]"_s},     {u""_s, u"[]"_s},
                          {u"a\nb"_s, u"[a\nb]"_s}};
    for (const Case& c : cases)
        EXPECT_EQ(CompletionEngine::quoteIfNeeded(c.name), c.quoted);
    // Looks at the last word before the offset and skips blanks and line breaks on the way. An
    // offset past the end counts as the end, and a negative one, as in the last check, finds no
    // word.
    EXPECT_TRUE(CompletionEngine::afterFromOrJoin(u"select * from \n "_s, 999));
    // Offset 7 is just before "x", so the word in front of it is JOIN. In the next check a comma
    // stands there, and the answer is no.
    EXPECT_TRUE(CompletionEngine::afterFromOrJoin(u"a JOIN x"_s, 7));
    EXPECT_FALSE(CompletionEngine::afterFromOrJoin(u"a, x"_s, 3));
    EXPECT_FALSE(CompletionEngine::afterFromOrJoin(u""_s, -4));
    EXPECT_EQ(rawValue(CompletionKind::expansion), u"expansion"_s);
}

/*
 * Runs SQL snippets through SQLDiagnostics and compares each reported problem with the expected
 * message and marked text. Without a schema snapshot the local checks yield structural errors;
 * with the one built by diagnosticsSnapshot, unknown tables and columns are reported too. The
 * helper marks flattens a result into strings such as "Unknown table 'Ordrs'@Ordrs", so one
 * comparison pins wording, range and order. The later tests cover spelling suggestions, turning
 * line numbers into text ranges, and stepping from the caret to a neighbouring problem.
 */
#include "SQLKit/Diagnostics/SQLDiagnostics.h"
#include "SQLKit/SQLKitTestValues.h"

#include <gtest/gtest.h>

using namespace orvek;
using namespace orvek::testing;
using namespace Qt::Literals::StringLiterals;

namespace {

// "message@marked text" for each diagnostic, in order.
QStringList marks(const QString& text, const std::vector<SQLDiagnostic>& list) {
    QStringList out;
    // Slicing the text by the reported range makes a wrong start or length show up as wrong marked
    // text. When a word such as BEGIN occurs twice, the string does not tell which occurrence was
    // marked.
    for (const SQLDiagnostic& d : list)
        out << d.message + u'@' + text.mid(d.range.start, d.range.length());
    return out;
}

SchemaSnapshot diagnosticsSnapshot() {
    SchemaSnapshot s;
    s.schemas = {u"dbo"_s, u"Sales"_s};
    // Unqualified names resolve here, so "FROM Syn" is accepted just like "FROM dbo.Syn", while
    // the view in Sales is addressed with its schema.
    s.defaultSchema = u"dbo"_s;
    s.database = u"Shop"_s;
    // The schema cases depend on these exact names. Archive and Archivf differ in their last
    // letter alone, so "Archivx" is one edit from both and their order in this list decides which
    // one is suggested.
    s.objects = {
        {u"dbo"_s,
         u"Orders"_s,
         SchemaObjectKind::table,
         {schemaColumn(u"Id"_s), schemaColumn(u"Total"_s, u"money"_s)}},
        {u"dbo"_s, u"Customers"_s, SchemaObjectKind::table, {schemaColumn(u"Id"_s), schemaColumn(u"Name"_s)}},
        {u"Sales"_s, u"Invoices"_s, SchemaObjectKind::view, {schemaColumn(u"Id"_s)}},
        {u"dbo"_s, u"fnItems"_s, SchemaObjectKind::tableFunction, {schemaColumn(u"Id"_s)}},
        {u"dbo"_s, u"Archive"_s, SchemaObjectKind::table, {schemaColumn(u"Id"_s)}},
        {u"dbo"_s, u"Archivf"_s, SchemaObjectKind::table, {schemaColumn(u"Id"_s)}},
    };
    // Synonyms are given as one bracketed, qualified string, unlike the objects above, which keep
    // schema and name apart.
    s.synonyms = QStringList{u"[dbo].[Syn]"_s};
    return s;
}

} // namespace

TEST(SQLDiagnostics, StructureChecks) {
    struct Case {
        const char* text;
        QStringList expected;
    };
    const Case cases[] = {
        {"BEGIN TRAN; UPDATE t SET a = 1; COMMIT", {}},
        {"BEGIN DISTRIBUTED TRANSACTION; BEGIN DIALOG CONVERSATION @h; END CONVERSATION @h", {}},
        {"BEGIN /* c */\n TRAN", {}},
        {"BEGIN TRY SELECT 1 END TRY BEGIN CATCH SELECT 2 END CATCH", {}},
        {"BEGIN TRY SELECT CASE WHEN a = 1 THEN 1 FROM t END TRY", {u"CASE without END@CASE"_s}},
        {"SELECT (CASE WHEN a = 1 THEN 1) FROM t", {u"CASE without END@CASE"_s}},
        {"SELECT CASE WHEN (a = 1) THEN 1 END", {}},
        {"SELECT CASE WHEN a = 1 THEN 1; SELECT 2", {u"CASE without END@CASE"_s}},
        {"SELECT 1\n)", {u"Unmatched ')'@)"_s}},
        {"SELECT (1", {u"Missing ')'@("_s}},
        {"BEGIN SELECT 1\nGO\nSELECT 2", {u"BEGIN without END@BEGIN"_s}},
        {"SELECT 1\nGO\nEND", {u"END without BEGIN@END"_s}},
        {"BEGIN\nGO\nBEGIN SELECT 1 /* open\nmore",
         {u"BEGIN without END@BEGIN"_s, u"Unterminated comment@/* open"_s}},
        {"SELECT 'abc", {u"Unterminated string@'abc"_s}},
        {"SELECT [a\nb", {u"Unterminated identifier@[a"_s}},
        {"SELECT [END]", {}},
        {"SELECT 'BEGIN (' -- CASE\n", {}},
        // Diagnostics that start at one offset keep the order they were produced in.
        {"(CASE", {u"Missing ')'@("_s, u"CASE without END@CASE"_s}},
    };
    for (const Case& c : cases) {
        const QString text = QString::fromUtf8(c.text);
        // With no snapshot, names are not looked up, so "UPDATE t" and "FROM t" in the cases above
        // give no unknown-table report.
        const auto list = SQLDiagnostics::local(text, std::nullopt);
        EXPECT_EQ(marks(text, list), c.expected) << c.text;
        // Structural findings are errors; the misspelt table in SuggestionsAndDistance is a
        // warning.
        for (const SQLDiagnostic& d : list) {
            EXPECT_EQ(d.severity, SQLDiagnostic::Severity::error);
            EXPECT_EQ(d.source, SQLDiagnostic::Source::local);
        }
    }
}

TEST(SQLDiagnostics, SchemaChecks) {
    struct Case {
        const char* text;
        QStringList expected;
    };
    // An empty list is as strict as a filled one: the snippet must give no report at all. A CTE
    // name ends with its batch, so x is unknown after GO, whereas a table made by CREATE TABLE or
    // SELECT INTO stays known; INSERT INTO creates nothing. USE of another database suspends the
    // lookup until USE [Shop] returns to the snapshot's database. Names with three or four parts
    // are not judged, and an alias given to two tables leaves its columns unchecked.
    const Case cases[] = {
        {"SELECT * FROM Ordrs", {u"Unknown table 'Ordrs'@Ordrs"_s}},
        {"SELECT * FROM #tmp; SELECT * FROM @t; SELECT * FROM otherdb.dbo.T; SELECT * FROM srv.db.dbo.T", {}},
        {"SELECT * FROM sys.objects JOIN INFORMATION_SCHEMA.TABLES t ON 1 = 1", {}},
        {"WITH x AS (SELECT 1 AS a) SELECT * FROM x", {}},
        {"WITH x (a) AS (SELECT 1) SELECT * FROM x", {}},
        {"WITH x AS (SELECT 1 AS a) SELECT * FROM x\nGO\nSELECT * FROM x", {u"Unknown table 'x'@x"_s}},
        {"CREATE TABLE dbo.NewT (a int)\nGO\nSELECT * FROM NewT", {}},
        {"SELECT Id INTO NewT2 FROM dbo.Orders; SELECT * FROM NewT2", {}},
        {"INSERT INTO NewT3 VALUES (1)", {u"Unknown table 'NewT3'@NewT3"_s}},
        {"USE OtherDb\nGO\nSELECT * FROM Nope\nGO\nUSE [Shop]\nSELECT * FROM Nope2",
         {u"Unknown table 'Nope2'@Nope2"_s}},
        {"SELECT o.Totl FROM dbo.Orders AS o", {u"Unknown column 'Totl' in 'dbo.Orders'@Totl"_s}},
        {"SELECT o.* FROM dbo.Orders o", {}},
        {"SELECT o.Zzz FROM dbo.Orders o JOIN dbo.Customers o ON 1 = 1", {}},
        {"UPDATE a SET x = 1 FROM dbo.Orders a", {}},
        {"UPDATE a SET x = 1 FROM dbo.Ordrs a", {u"Unknown table 'dbo.Ordrs'@dbo.Ordrs"_s}},
        {"DECLARE c CURSOR FOR SELECT 1; FETCH NEXT FROM c; FETCH ABSOLUTE -3 FROM c", {}},
        {"DELETE FROM dbo.T", {u"Unknown table 'dbo.T'@dbo.T"_s}},
        {"GRANT SELECT ON dbo.T TO r", {}},
        {"SELECT * FROM t CROSS APPLY OPENJSON(@j)", {u"Unknown table 't'@t"_s}},
        {"SELECT * FROM dbo.Orders CROSS APPLY dbo.fnX(1)", {u"Unknown table 'dbo.fnX'@dbo.fnX"_s}},
        {"SELECT * FROM dbo.fnItems(1) f WHERE f.Id = 1", {}},
        {"SELECT * FROM Syn; SELECT * FROM dbo.Syn", {}},
        {"SELECT Invoices.Id FROM Sales.Invoices", {}},
        // Working idioms: a table variable's alias, an xml method on a column, FOR XML options.
        {"DECLARE @t TABLE (Id int, Done bit);\nUPDATE t SET Done = 1 FROM @t AS t WHERE t.Id = 1", {}},
        {"UPDATE t SET Done = 1 FROM @t t JOIN dbo.Orders o ON o.Id = t.Id", {}},
        {"DELETE t FROM @t AS t WHERE t.Id = 2", {}},
        {"SELECT r.c.value('@id', 'int') FROM dbo.Orders o CROSS APPLY o.Note.nodes('/a') r(c)", {}},
        {"SELECT r.c.value('.', 'int') FROM (SELECT CAST(N'<a/>' AS xml) AS x) d CROSS APPLY x.nodes('/a') "
         "r(c)",
         {}},
        {"SELECT x = (SELECT Id FROM dbo.Orders FOR XML RAW('o'), ELEMENTS, TYPE)", {}},
        {"SELECT * FROM (SELECT Id FROM dbo.Orders FOR XML RAW('x'), ELEMENTS) AS d(x)", {}},
        {"SELECT Id FROM dbo.Orders FOR XML PATH(''), ROOT('r')", {}},
        // The same shapes still catch a misspelt table.
        {"UPDATE t SET Done = 1 FROM @t AS t JOIN dbo.Ordrs o ON o.Id = t.Id",
         {u"Unknown table 'dbo.Ordrs'@dbo.Ordrs"_s}},
        {"SELECT * FROM dbo.Orders o CROSS APPLY dbo.Nodez(o.Id)",
         {u"Unknown table 'dbo.Nodez'@dbo.Nodez"_s}},
        {"SELECT * FROM dbo.Orders FOR SYSTEM_TIME ALL AS o, Ordrs", {u"Unknown table 'Ordrs'@Ordrs"_s}},
        // A backup or a restore names devices, files and options after FROM and its commas.
        {"RESTORE DATABASE [Shop] FROM DISK = N'/b/Shop.bak' WITH FILE = 1, MOVE N'Shop' TO N'/d/Shop.mdf', "
         "MOVE N'Shop_log' TO N'/d/Shop_log.ldf', REPLACE, RECOVERY, NOUNLOAD, STATS = 5",
         {}},
        {"restore log Shop from disk = 'l.trn', disk = 'm.trn' with norecovery, replace", {}},
        {"RESTORE FILELISTONLY FROM DISK = N'/b/Shop.bak' WITH FILE = 1", {}},
        {"BACKUP DATABASE Shop TO DISK = N'/b/Shop.bak', URL = N'https://x/b' WITH COPY_ONLY, COMPRESSION, "
         "STATS = 10",
         {}},
        {"IF DB_ID(N'Shop') IS NOT NULL RESTORE DATABASE Shop FROM DISK = N'/b/s.bak' WITH REPLACE", {}},
        {"BACKUP LOG Shop TO DISK = N'l.trn'; SELECT * FROM Ordrs", {u"Unknown table 'Ordrs'@Ordrs"_s}},
    };
    const SchemaSnapshot s = diagnosticsSnapshot();
    // The same string must go to both calls, because the ranges returned by local are offsets into
    // it.
    for (const Case& c : cases) {
        const QString text = QString::fromUtf8(c.text);
        EXPECT_EQ(marks(text, SQLDiagnostics::local(text, s)), c.expected) << c.text;
    }
}

TEST(SQLDiagnostics, SuggestionsAndDistance) {
    const SchemaSnapshot s = diagnosticsSnapshot();
    // The lambda returns by value, so the diagnostic outlives the temporary list it is taken from.
    // Calling at(0) on an empty list throws and fails the test.
    auto first = [&](const QString& text) { return SQLDiagnostics::local(text, s).at(0); };
    const auto one = first(u"SELECT * FROM Ordrs"_s);
    EXPECT_EQ(one.severity, SQLDiagnostic::Severity::warning);
    EXPECT_EQ(one.suggestion, u"Orders"_s);
    EXPECT_EQ(one.suggestionParts, QStringList{u"Orders"_s});
    // The suggestion keeps the qualifier the user typed, and the parts hold schema and name
    // separately; the unqualified name above gives a single part.
    const auto two = first(u"SELECT * FROM dbo.Ordrs"_s);
    EXPECT_EQ(two.suggestion, u"dbo.Orders"_s);
    EXPECT_EQ(two.suggestionParts, (QStringList{u"dbo"_s, u"Orders"_s}));
    // Equal distance: the first in snapshot order wins.
    EXPECT_EQ(first(u"SELECT * FROM Archivx"_s).suggestion, u"Archive"_s);
    // For a column the candidates come from the table behind the alias: "Totl" is one insertion
    // away from Total in dbo.Orders.
    EXPECT_EQ(first(u"SELECT o.Totl FROM dbo.Orders o"_s).suggestion, u"Total"_s);
    // With no name close enough, both fields stay unset rather than holding an empty string or
    // list.
    EXPECT_FALSE(first(u"SELECT * FROM Zebra"_s).suggestion.has_value());
    EXPECT_FALSE(first(u"SELECT * FROM Zebra"_s).suggestionParts.has_value());

    struct Near {
        QString name;
        QStringList candidates;
        std::optional<QString> expected;
    };
    // The allowed distance grows with the length of the name. Replacing "ghi" by "xyz" costs 3
    // edits, which nine characters permit; "fgh" to "xyz" also costs 3, but eight characters
    // permit 2. Case is ignored, and a closer candidate beats an earlier one, so "ab" wins over
    // "abcd". Removing one emoji costs 2 edits and passes; removing two costs 4 and fails.
    const Near cases[] = {
        {u"abcdefghi"_s, {u"abcdefxyz"_s}, u"abcdefxyz"_s}, // 9 characters: up to 3 edits
        {u"abcdefgh"_s, {u"abcdexyz"_s}, std::nullopt},     // 8 characters: only 2
        {u"ORDERS"_s, {u"orders"_s}, u"orders"_s},
        {u"ab"_s, {u"abcd"_s, u"ab"_s}, u"ab"_s},
        // Five user-perceived characters (threshold 2) of seven UTF-16 units: the flags are two
        // units each and count as two edits each in the distance.
        {u"a\U0001F600bcd"_s, {u"abcd"_s}, u"abcd"_s},
        {u"a\U0001F600\U0001F600bcd"_s, {u"abcd"_s}, std::nullopt},
    };
    for (const Near& c : cases)
        EXPECT_EQ(SQLDiagnostics::nearest(c.name, c.candidates), c.expected) << c.name.toStdString();
    // Three edits: k to s, e to i, and an added g. The differing case costs nothing.
    EXPECT_EQ(SQLDiagnostics::distance(u"kitten"_s, u"SITTING"_s), 3);
    // Against an empty string the distance is the length of the other one.
    EXPECT_EQ(SQLDiagnostics::distance(u""_s, u"abc"_s), 3);
}

TEST(SQLDiagnostics, LineErrors) {
    using Source = SQLDiagnostic::Source;
    const QString text = u"SELECT 1\n  FROM t  \r\n\n"_s;
    // Returns the marked text for each line error in the order the marks were passed, and checks
    // on the way that source and severity are carried through.
    auto marked = [&](const QString& t, std::vector<LineErrorMark> marks, Source source) {
        QStringList out;
        for (const SQLDiagnostic& d : SQLDiagnostics::lineErrors(t, marks, source)) {
            EXPECT_EQ(d.source, source);
            EXPECT_EQ(d.severity, SQLDiagnostic::Severity::error);
            out << t.mid(d.range.start, d.range.length());
        }
        return out;
    };
    EXPECT_EQ(marked(text, {{2, u"x"_s}, {-5, u"y"_s}, {1000, u"z"_s}}, Source::server),
              (QStringList{u"FROM t"_s, u"SELECT 1"_s, u"FROM t"_s}));
    EXPECT_TRUE(SQLDiagnostics::lineErrors(text, {}, Source::server).empty());
    // Empty text has no line to mark, yet the error is still reported, with an empty range at the
    // start.
    EXPECT_EQ(SQLDiagnostics::lineErrors(u""_s, {{3, u"x"_s}}, Source::server).at(0).range,
              (TextRange{0, 0}));

    // A run error marks the line the server named, not the whole statement around it.
    const QString five = u"SELECT a,\n b,\n c,\n d\nFROM t;\n-- note\nSELECT 2"_s;
    EXPECT_EQ(marked(five, {{1, u"x"_s}}, Source::run), QStringList{u"b,"_s});
    EXPECT_EQ(marked(five, {{0, u"x"_s}, {4, u"y"_s}}, Source::run),
              (QStringList{u"SELECT a,"_s, u"FROM t;"_s}));
    // A comment line has text of its own, so there is no fallback to a neighbouring statement.
    EXPECT_EQ(marked(five, {{5, u"x"_s}}, Source::run), QStringList{u"-- note"_s});
    QString thirteen = u"SELECT a"_s;
    for (int i = 0; i < 12; ++i)
        thirteen += u",\n x"_s;
    EXPECT_EQ(marked(thirteen, {{3, u"x"_s}}, Source::run), QStringList{u"x,"_s});
}

TEST(SQLDiagnostics, NextProblem) {
    auto at = [](qsizetype start, const char* m) {
        return SQLDiagnostic{{start, start + 1},
                             SQLDiagnostic::Severity::error,
                             QString::fromUtf8(m),
                             SQLDiagnostic::Source::local,
                             {},
                             {},
                             {},
                             {}};
    };
    // The list is deliberately out of order by position, so next cannot rely on the caller having
    // sorted it. Two entries share offset 10 to pin how ties are resolved.
    const std::vector<SQLDiagnostic> list{at(20, "c"), at(5, "a"), at(10, "b1"), at(10, "b2")};
    struct Case {
        qsizetype caret;
        bool forward;
        const char* expected;
    };
    // The search is strict: a caret at 5 skips "a" and goes to "b1". Forward takes the first entry
    // of a tie, backward the last, so going back from 20 gives "b2". Past either end it wraps:
    // forward from 25 gives "a", backward from 5 gives "c".
    const Case cases[] = {
        {0, true, "a"},   {5, true, "b1"},   {10, true, "c"}, {25, true, "a"},
        {25, false, "c"}, {20, false, "b2"}, {5, false, "c"}, {0, false, "c"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SQLDiagnostics::next(c.caret, list, c.forward)->message, QString::fromUtf8(c.expected))
            << c.caret;
    // With nothing to visit, the result is empty, so callers must check it before dereferencing.
    EXPECT_FALSE(SQLDiagnostics::next(0, {}, true));
}

#include "SQLKit/Completion/CompletionEngine.h"
#include "SQLKit/Lexing/LineLexCache.h"
#include "SQLKit/Scope/BatchWindow.h"
#include "SQLKit/Scope/ScopeAnalyzer.h"
#include "SQLKit/Scope/ScopeCache.h"

#include <gtest/gtest.h>

#include <functional>

using namespace orvek;
using namespace Qt::Literals::StringLiterals;

namespace {

// Scripts with the shapes the cache must read alike: GO lines (with counts, comments, at the very
// start and end), procedures with parameters, declarations whose types span parentheses and lines,
// comments and strings holding GO, and a caret inside a declaration still being typed.
const QString cachedScopeScripts[] = {
    u""_s,
    u"SELECT 1"_s,
    u"GO\nGO\n"_s,
    u"-- header\n\nGO\nSELECT o.Id FROM dbo.Orders o JOIN dbo.Customers c ON c.Id = o.CustomerId\nGO 2\n"_s,
    u"DECLARE @a int, @b decimal(18,\n 2) = 0, @c AS nvarchar(max);\nSELECT @a, @b FROM t WHERE x = @c\n"
    u"GO\n/* GO\nGO */\nDECLARE @a varchar(10); SELECT * FROM s.T t, u WHERE t.x = '\nGO\n'\nGO\n"_s,
    u"CREATE OR ALTER PROCEDURE sales.P\n    @Id int,\n    @Since datetime2 = NULL\nAS\nBEGIN\n"
    u"    DECLARE @n int = 0;\n    WITH c AS (SELECT a, b FROM T1) SELECT c.a FROM c JOIN T2 x ON x.a = "
    u"c.a;\n"
    u"    UPDATE t SET t.a = 1 FROM T3 AS t WHERE t.b = @Id;\n    INSERT INTO T4 (a, b) VALUES (1, @n);\n"
    u"    EXEC dbo.Q @p = 1;\n    SELECT * FROM T5 WHERE a IN (SELECT b FROM T6 WHERE c > (1 + \nEND\nGO\n"
    u"SELECT @Id\n"_s,
    u"SELECT 1\nGO\n\n-- only a comment\nGO\nSELECT a FROM b\nGO -- trailing\n\n"_s,
};

// Every offset, both ends and one past them.
std::vector<qsizetype> everyCaret(const QString& text) {
    std::vector<qsizetype> out;
    for (qsizetype i = -1; i <= text.size() + 1; ++i)
        out.push_back(i);
    return out;
}

SchemaSnapshot cachedScopeSchema() {
    SchemaSnapshot s;
    s.schemas = {u"dbo"_s, u"s"_s};
    s.defaultSchema = u"dbo"_s;
    for (int i = 0; i < 40; ++i) {
        SchemaObject o{i % 2 ? u"s"_s : u"dbo"_s, u"T%1"_s.arg(i), SchemaObjectKind::table, {}};
        o.columns = {{u"Id"_s, u"int"_s, false, true, false},
                     {u"a"_s, u"int"_s, true, false, false},
                     {u"Name%1"_s.arg(i), u"nvarchar(20)"_s, true, false, false}};
        s.objects.push_back(std::move(o));
        if (i > 0)
            s.foreignKeys.push_back({u"FK_%1"_s.arg(i),
                                     s.objects.back().schema,
                                     u"T%1"_s.arg(i),
                                     {u"a"_s},
                                     s.objects[size_t(i - 1)].schema,
                                     u"T%1"_s.arg(i - 1),
                                     {u"Id"_s}});
    }
    // A name only case-insensitive comparison matches (the long s folds to s).
    s.objects.push_back({u"dbo"_s, u"\u017Fpecial"_s, SchemaObjectKind::table, {{u"z"_s, u"int"_s}}});
    return s;
}

} // namespace

TEST(ScopeCache, WindowsAreTheBatchWindows) {
    for (const QString& text : cachedScopeScripts) {
        SCOPED_TRACE(text.toStdString());
        const LineLexCache lines(text);
        ScopeCache cache;
        for (qsizetype caret : everyCaret(text)) {
            SCOPED_TRACE(caret);
            EXPECT_EQ(cache.window(text, lines, caret), BatchWindow::around(text, lines, caret));
        }
    }
}

TEST(ScopeCache, CachedAnalysisEqualsFreshAtEveryCaret) {
    for (const QString& text : cachedScopeScripts) {
        SCOPED_TRACE(text.toStdString());
        const LineLexCache lines(text);
        ScopeCache cache;
        // Forwards, then backwards, so that kept batches are met from both sides.
        std::vector<qsizetype> carets = everyCaret(text);
        carets.insert(carets.end(), carets.rbegin(), carets.rend());
        for (qsizetype caret : carets) {
            SCOPED_TRACE(caret);
            ASSERT_EQ(cache.analyze(text, lines, caret), ScopeAnalyzer::analyze(text, lines, caret));
        }
    }
}

TEST(ScopeCache, AnalysisOfOnlyTheNeededPartsEqualsFreshInThoseParts) {
    // Each caret asks for a different share of the parts, so that a statement's tables and a
    // batch's variables are first read by a request at some caret, after others skipped them; a
    // caret asking for everything afterwards gets the whole analysis.
    using K = CompletionContext::Kind;
    const AnalysisNeedsOf byCaret[] = {
        [](K) {
            return AnalysisNeeds{false, false};
        },
        [](K) {
            return AnalysisNeeds{false, true};
        },
        [](K) {
            return AnalysisNeeds{true, false};
        },
        [](K k) {
            return k == K::keywordOrAny ? AnalysisNeeds{false, false} : AnalysisNeeds{};
        },
    };
    for (const QString& text : cachedScopeScripts) {
        SCOPED_TRACE(text.toStdString());
        const LineLexCache lines(text);
        ScopeCache cache;
        std::vector<qsizetype> carets = everyCaret(text);
        carets.insert(carets.end(), carets.rbegin(), carets.rend());
        for (size_t i = 0; i < carets.size(); ++i) {
            const qsizetype caret = carets[i];
            SCOPED_TRACE(caret);
            const AnalysisResult fresh = ScopeAnalyzer::analyze(text, lines, caret);
            const AnalysisNeeds need = byCaret[i % 4](fresh.context.kind);
            AnalysisResult expected = fresh;
            if (!need.tables) {
                expected.scope.clear();
                expected.ctes.clear();
            }
            if (!need.variables) expected.variables.clear();
            ASSERT_EQ(cache.analyze(text, lines, caret, byCaret[i % 4]), expected);
            if (i % 3 == 0) {
                ASSERT_EQ(cache.analyze(text, lines, caret), fresh);
            }
        }
    }
}

TEST(ScopeCache, EditsAreSeenAndNeverReadStale) {
    // Each step edits the text the cache last read: a new string, an equal copy, or the same string
    // changed in place (which must not be read through the data the cache shares).
    QString text = u"DECLARE @a int;\nSELECT @a FROM T1 x WHERE x.\nGO\nSELECT * FROM T2\n"_s;
    struct Step {
        const char* name;
        void (*edit)(QString&);
    };
    const Step steps[] = {
        {"nothing", [](QString&) {}},
        {"a column typed", [](QString& t) { t.insert(t.indexOf(u"x.") + 2, u"Id, x."_s); }},
        {"a GO removed", [](QString& t) { t.remove(t.indexOf(u"GO\n"), 3); }},
        {"a GO added at the start", [](QString& t) { t.prepend(u"SELECT 0\nGO\n"_s); }},
        {"a declaration renamed", [](QString& t) { t.replace(u"@a"_s, u"@longer"_s); }},
        {"a string opened", [](QString& t) { t.insert(t.indexOf(u"FROM T1"), u"'"_s); }},
        {"everything removed", [](QString& t) { t.clear(); }},
        {"a procedure", [](QString& t) { t = cachedScopeScripts[5]; }},
    };
    ScopeCache cache;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        step.edit(text); // in place: detaches from the cache's shared copy
        for (int copy = 0; copy < 2; ++copy) {
            const QString current = copy == 0 ? text : QString(text.constData(), text.size());
            const LineLexCache lines(current);
            for (qsizetype caret = 0; caret <= current.size(); caret += 3)
                ASSERT_EQ(cache.analyze(current, lines, caret), ScopeAnalyzer::analyze(current, lines, caret))
                    << caret;
        }
    }
}

TEST(ScopeCache, CompletionWithTheCacheEqualsWithout) {
    // One statement naming many tables (the look-ups are indexed), then joins and table names.
    QString text = u"SELECT * FROM T0 a0"_s;
    for (int i = 1; i < 30; ++i)
        text += u"\n  JOIN s.T%1 a%1 ON a%1.a = a%2.Id"_s.arg(i).arg(i - 1);
    text += u"\n  JOIN \u017Fpecial sp ON sp.z = a0.a\n  JOIN #tmp w ON w.Id = a0.Id\nWHERE a3.  AND \nGO\n"
            u"SELECT x.  FROM T5 x JOIN \nGO\nUPDATE T7 SET a = 1 FROM \nINSERT INTO T8 \nEXEC "_s;
    const std::optional<SchemaSnapshot> schema = cachedScopeSchema();
    AliasConfig aliases;
    aliases.aliasOnCompletion = true;
    const LineLexCache lines(text);
    ScopeCache cache;
    for (qsizetype caret = 0; caret <= text.size(); ++caret) {
        SCOPED_TRACE(caret);
        const auto cached = CompletionEngine::items(text, lines, caret, schema, {}, aliases, cache);
        const auto fresh = CompletionEngine::items(text, lines, caret, schema, {}, aliases);
        ASSERT_EQ(cached, fresh);
    }
    // Past the first look-ups the names are found through the index, as the snapshot finds them:
    // the columns of a table named late in the statement, and of a name equal only without case.
    const auto labels = [&](const QString& after) {
        QStringList out;
        const qsizetype caret = text.indexOf(after) + after.size();
        for (const CompletionItem& item :
             CompletionEngine::items(text, lines, caret, schema, {}, aliases, cache))
            out << item.label;
        return out;
    };
    EXPECT_EQ(labels(u"WHERE a3."_s), (QStringList{u"Id"_s, u"a"_s, u"Name3"_s}));
    text.replace(u"WHERE a3."_s, u"WHERE sp."_s);
    const LineLexCache edited(text);
    const qsizetype sp = text.indexOf(u"WHERE sp.") + 9;
    const auto items = CompletionEngine::items(text, edited, sp, schema, {}, aliases, cache);
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].label, u"z"_s);
}

TEST(ScopeCache, EditsMadeInPlaceEqualAFreshReadAfterEachEdit) {
    // Edits as typing and pasting make them, at spread positions of each script, one after another
    // on the same cache: what the cache keeps after each must equal reading the edited text afresh.
    struct EditKind {
        const char* name;
        qsizetype removed; // units removed at the position
        QString inserted;
    };
    const EditKind kinds[] = {
        {"a letter typed", 0, u"x"_s},
        {"a unit deleted", 1, {}},
        {"a GO line added", 0, u"\nGO\n"_s},
        {"a comment opened", 0, u"/*"_s},
        {"a comment closed", 0, u"*/"_s},
        {"a string quote", 0, u"'"_s},
        {"a line joined", 1, u" "_s},
        {"lines pasted over a stretch", 6, u"DECLARE @z int;\nSELECT @z FROM T9 q\nGO\nSELECT q."_s},
        {"a stretch deleted", 9, {}},
    };
    for (const QString& script : cachedScopeScripts) {
        SCOPED_TRACE(script.toStdString());
        QString text = script;
        LineLexCache lines(text);
        ScopeCache cache;
        for (qsizetype caret = 0; caret <= text.size(); caret += 11)
            (void)cache.analyze(text, lines, caret);
        quint32 seed = 7;
        for (int step = 0; step < 36; ++step) {
            seed = seed * 1103515245u + 12345u;
            const EditKind& kind = kinds[(seed >> 8) % std::size(kinds)];
            const qsizetype at = text.isEmpty() ? 0 : qsizetype((seed >> 12) % quint32(text.size() + 1));
            const qsizetype removed = std::min(kind.removed, text.size() - at);
            SCOPED_TRACE(std::string(kind.name) + " at " + std::to_string(at));
            ASSERT_TRUE(cache.edit(lines, at, at + removed, kind.inserted));
            text.replace(at, removed, kind.inserted);
            ASSERT_EQ(cache.text(), text);
            const LineLexCache fresh(text);
            ASSERT_EQ(lines, fresh);
            for (qsizetype caret = 0; caret <= text.size(); ++caret)
                ASSERT_EQ(cache.window(cache.text(), lines, caret), BatchWindow::around(text, fresh, caret))
                    << caret;
            for (qsizetype caret = qsizetype(step % 5); caret <= text.size(); caret += 5)
                ASSERT_EQ(cache.analyze(cache.text(), lines, caret),
                          ScopeAnalyzer::analyze(text, fresh, caret))
                    << caret;
        }
    }
}

TEST(ScopeCache, AnEditOutsideTheTextChangesNothingAndACopyStartsOver) {
    QString text = cachedScopeScripts[3];
    LineLexCache lines(text);
    ScopeCache cache;
    (void)cache.analyze(text, lines, 5);
    EXPECT_FALSE(cache.edit(lines, text.size() + 1, text.size() + 1, u"x"_s));
    EXPECT_FALSE(cache.edit(lines, 4, 2, u"x"_s));
    EXPECT_FALSE(cache.edit(lines, -1, 0, u"x"_s));
    EXPECT_EQ(cache.text(), text);
    // The caller's own copy edited and passed in: read afresh, never through the kept stretches.
    text.insert(text.indexOf(u"SELECT o.Id"), u"SELECT 1\nGO\n"_s);
    const LineLexCache edited(text);
    for (qsizetype caret = 0; caret <= text.size(); caret += 2)
        ASSERT_EQ(cache.analyze(text, edited, caret), ScopeAnalyzer::analyze(text, edited, caret)) << caret;
}

namespace {

// A stored procedure as a deployment script has them: a header, parameters, steps that gather rows
// into temporary tables and update from them under aliases used again and again, dynamic SQL, a
// cursor and error handling, then a second batch.
QString typedWordProcedure() {
    QString s = u"-- sales.Recalculate: nightly totals\nCREATE OR ALTER PROCEDURE sales.Recalculate\n"
                u"    @CustomerId int,\n    @Since datetime2 = NULL\nAS\nBEGIN\n    SET NOCOUNT ON;\n"
                u"    DECLARE @Count int = 0, @Sql nvarchar(max);\n"_s;
    for (int step = 0; step < 4; ++step) {
        const QString a = u"T%1"_s.arg(step), b = u"T%1"_s.arg(step + 7), k = QString::number(step);
        s += u"    /* Step "_s + k + u" */\n    SELECT x.Id, x.a, y.Name"_s + QString::number(step + 7) +
             u", SUM(z.a) AS Amount\n    INTO #work"_s + k + u"\n    FROM "_s + a + u" AS x\n    JOIN s."_s +
             b +
             u" y ON y.a = x.Id\n    LEFT JOIN (SELECT Id, a AS Total FROM T20) AS z ON z.Id = y.Id\n"
             u"    WHERE x.a = @CustomerId AND (y.Id > 0 OR y.a IS NULL)\n    GROUP BY x.Id, x.a;\n"
             u"    UPDATE t SET t.a = w.Amount\n    FROM "_s +
             a + u" AS t\n    JOIN #work"_s + k + u" AS w ON w.Id = t.Id;\n    SET @Count += @@ROWCOUNT;\n"_s;
    }
    s +=
        u"    SET @Sql = N'SELECT COUNT(*) FROM T3 WHERE a = @cid';\n"
        u"    BEGIN TRY\n        INSERT INTO T30 (a, Name30) VALUES (@Count, N'done');\n    END TRY\n"
        u"    BEGIN CATCH\n        THROW;\n    END CATCH;\nEND\nGO\nSELECT q.Id, q.Name5 FROM T5 q WHERE q.a > 1\n"_s;
    return s;
}

} // namespace

TEST(ScopeCache, ItemsForATypedWordAreTheRankedItemsOfTheWordsStart) {
    // Where a word is being typed among the columns in scope, the items are those offered before
    // the word, ranked by it: the columns it rules out are never made, and none it keeps is lost.
    const QString text = typedWordProcedure();
    const std::optional<SchemaSnapshot> schema = cachedScopeSchema();
    AliasConfig aliases;
    aliases.aliasOnCompletion = true;
    const LineLexCache lines(text);
    ScopeCache cache;
    int compared = 0;
    for (qsizetype end = 1; end <= text.size(); ++end) {
        const AnalysisResult typed = ScopeAnalyzer::analyze(text, lines, end);
        if (typed.prefix.isEmpty() || typed.context.kind != CompletionContext::Kind::columnInScope) continue;
        const qsizetype start = typed.prefixRange.start;
        if (ScopeAnalyzer::analyze(text, lines, start).context != typed.context) continue;
        SCOPED_TRACE(text.mid(start, end - start).toStdString() + " at " + std::to_string(end));
        std::vector<CompletionItem> before = CompletionEngine::items(text, lines, start, schema, {}, aliases);
        for (CompletionItem& item : before)
            if (item.replaces == TextRange{start, start}) item.replaces = typed.prefixRange;
        const auto expected = CompletionEngine::rank(std::move(before), typed.prefix);
        ASSERT_EQ(CompletionEngine::items(text, lines, end, schema, {}, aliases, cache), expected);
        ++compared;
    }
    EXPECT_GT(compared, 50);
}

namespace {

// A deployment script whose middle batch is one long procedure naming the same few tables under
// the same aliases again and again (enough of them that completion keeps what it derives from
// them between requests), with a CTE, derived tables, temporary tables and a cursor.
QString longProcedureScript() {
    QString s =
        u"/* Deployment: nightly jobs. */\nUSE Shop;\nGO\n-- sales.Nightly\n"
        u"CREATE OR ALTER PROCEDURE sales.Nightly\n    @CustomerId int,\n    @Since datetime2 = NULL\n"
        u"AS\nBEGIN\n    SET NOCOUNT ON;\n    DECLARE @Count int = 0, @Total decimal(18,\n        2) = 0;\n"
        u"    WITH recent (Id, a) AS (SELECT Id, a FROM T1 WHERE a > 0)\n"
        u"    SELECT r.Id, r.a FROM recent r JOIN T2 q ON q.a = r.Id;\n"_s;
    for (int step = 0; step < 8; ++step) {
        const QString k = QString::number(step), a = u"T%1"_s.arg(step % 5), b = u"T%1"_s.arg(step % 5 + 7);
        s += u"    /* Step "_s + k + u": gather. */\n    SELECT x.Id, x.a, y.a AS Amount\n    INTO #work"_s +
             k + u"\n    FROM "_s + a + u" AS x\n    JOIN s."_s + b +
             u" y ON y.a = x.Id\r\n    LEFT JOIN (SELECT Id, a AS Total FROM T20) AS z ON z.Id = y.Id\n"
             u"    WHERE x.a = @CustomerId AND y.Id > 0; -- only real rows\n"
             u"    UPDATE t SET t.a = w.Amount\n    FROM "_s +
             a + u" AS t\n    JOIN #work"_s + k + u" AS w ON w.Id = t.Id;\n    SET @Count += @@ROWCOUNT;\n"_s;
    }
    s += u"    DECLARE c CURSOR LOCAL FOR SELECT Id FROM T9 WHERE a = @CustomerId;\n"
         u"    PRINT N'GO on: ' + CAST(@Count AS nvarchar(20));\nEND\nGO\n"
         u"SELECT q.Id, q.Name5 FROM T5 q WHERE q.a > 1\nGO\n"_s;
    return s;
}

} // namespace

TEST(ScopeCache, CompletionWithTheCacheEqualsTheWholeAnalysisWhileAProcedureIsEdited) {
    // Edits one after another in the same text, as typing and pasting make them, each taken in by
    // the cache: after each, completion through the cache (its kept batches edited in place, its
    // kept items reused) offers what reading the whole edited text offers, around the edit and
    // across the script.
    struct ProcedureEdit {
        const char* name;
        QString after; // the edit is made right after the first occurrence of this text
        qsizetype removed;
        QString inserted;
    };
    const ProcedureEdit edits[] = {
        {"a column typed after an alias", u"WHERE x."_s, 0, u"Na"_s},
        {"a letter typed in a name", u"SELECT x.Id"_s, 0, u"e"_s},
        {"a line break typed", u"SET @Count += @@ROWCOUNT;"_s, 0, u"\n    "_s},
        {"an alias renamed", u"FROM T1 AS x"_s, -1, u"xy"_s},
        {"a table joined", u"AS w ON w.Id = t.Id"_s, 0, u"\n    JOIN T30 AS v ON v.Id = t.Id"_s},
        {"a table's name changed", u"JOIN s.T8"_s, -1, u"9"_s},
        {"a comment left open", u"/* Step 3: gather."_s, 3, {}},
        {"the comment closed again", u"/* Step 3: gather."_s, 0, u" */"_s},
        {"a line commented out", u"SET @Count += @@ROWCOUNT;\n"_s, 0, u"--"_s},
        {"a string opened", u"PRINT N'GO on: '"_s, -1, {}},
        {"the string closed", u"PRINT N'GO on: "_s, 0, u"'"_s},
        {"a GO line typed", u"SET NOCOUNT ON;"_s, 0, u"\nGO"_s},
        {"the GO line deleted", u"SET NOCOUNT ON;"_s, 3, {}},
        {"a CR before a line feed", u"y ON y.a = x.Id"_s, 0, u"\r"_s},
        {"a statement pasted", u"DECLARE @Count int = 0"_s, 0,
         u";\n    SELECT n.Id FROM T11 n JOIN T12 m ON m.a = n.Id WHERE n."_s},
        {"a declaration deleted", u"DECLARE @Count int = 0"_s, -22, {}},
    };
    QString text = longProcedureScript();
    const std::optional<SchemaSnapshot> schema = cachedScopeSchema();
    AliasConfig aliases;
    aliases.aliasOnCompletion = true;
    LineLexCache lines(text);
    ScopeCache cache;
    const auto compareAt = [&](qsizetype caret) {
        SCOPED_TRACE(caret);
        const auto cached = CompletionEngine::items(cache.text(), lines, caret, schema, {}, aliases, cache);
        ASSERT_EQ(cached, CompletionEngine::items(text, caret, schema, {}, aliases));
    };
    (void)cache.window(QString(text.constData(), text.size()), lines, 0);
    // The procedure names tables enough for completion to keep what it derives from them.
    ASSERT_GE(ScopeAnalyzer::analyze(text, text.indexOf(u"WHERE x.")).scope.size(), 40u);
    for (qsizetype caret = 0; caret <= text.size(); caret += 53)
        compareAt(caret);
    ASSERT_FALSE(HasFatalFailure());
    for (const ProcedureEdit& edit : edits) {
        SCOPED_TRACE(edit.name);
        const qsizetype found = text.indexOf(edit.after);
        ASSERT_GE(found, 0);
        // A negative count removes that many units before the position instead.
        qsizetype at = found + edit.after.size();
        qsizetype removed = edit.removed;
        if (removed < 0) {
            at += removed;
            removed = -removed;
        }
        ASSERT_TRUE(cache.edit(lines, at, at + removed, edit.inserted));
        text.replace(at, removed, edit.inserted);
        ASSERT_EQ(cache.text(), text);
        for (qsizetype caret = std::max<qsizetype>(0, at - 12); caret <= std::min(text.size(), at + 30);
             ++caret)
            compareAt(caret);
        for (qsizetype caret = 0; caret <= text.size(); caret += 211)
            compareAt(caret);
        ASSERT_FALSE(HasFatalFailure());
    }
}

TEST(ScopeCache, SharedTablesAreTheStatementsOwnAndOutliveEdits) {
    // Completion takes a long statement's tables as the cache keeps them instead of a copy per
    // request. At every caret they equal the tables of the analysis that copies them; carets in one
    // statement get the one kept list; and a list taken before an edit that reads the statement
    // again still holds what it held, while the next request gets the edited statement's tables.
    QString text = longProcedureScript();
    LineLexCache lines(text);
    ScopeCache cache;
    ScopeCache copying;
    (void)cache.window(QString(text.constData(), text.size()), lines, 0);
    size_t shares = 0;
    for (qsizetype caret = 0; caret <= text.size(); caret += 7) {
        SCOPED_TRACE(caret);
        std::shared_ptr<const std::vector<TableRef>> shared;
        AnalysisResult a = cache.analyze(cache.text(), lines, caret, nullptr, shared);
        const AnalysisResult copied = copying.analyze(text, lines, caret);
        ASSERT_TRUE(a.scope.empty());
        if (shared) a.scope = *shared;
        shares += shared && !shared->empty();
        ASSERT_EQ(a, copied);
    }
    EXPECT_GT(shares, size_t(text.size() / 7 / 2));
    const qsizetype first = text.indexOf(u"WHERE x.a = @CustomerId") + 6;
    const qsizetype second = text.indexOf(u"UPDATE t SET t.a = w.Amount") + 7;
    std::shared_ptr<const std::vector<TableRef>> before, again;
    (void)cache.analyze(cache.text(), lines, first, nullptr, before);
    (void)cache.analyze(cache.text(), lines, second, nullptr, again);
    ASSERT_TRUE(before);
    ASSERT_GE(before->size(), 40u);
    EXPECT_EQ(before.get(), again.get());
    const std::vector<TableRef> held = *before;

    const qsizetype at = text.indexOf(u"JOIN #work3") + 5;
    ASSERT_TRUE(cache.edit(lines, at, at + 6, u"T33"_s));
    text.replace(at, 6, u"T33"_s);
    std::shared_ptr<const std::vector<TableRef>> after;
    AnalysisResult edited = cache.analyze(cache.text(), lines, first, nullptr, after);
    EXPECT_EQ(*before, held);
    ASSERT_TRUE(after);
    EXPECT_NE(*after, held);
    edited.scope = *after;
    EXPECT_EQ(edited, ScopeAnalyzer::analyze(text, LineLexCache(text), first));
}

namespace {

// Two long procedures in one script, each naming enough tables for completion to keep what it
// derives from them, over different tables.
QString twoKeptProcedures() {
    QString s = u"USE Shop;\nGO\n"_s;
    for (int p = 0; p < 2; ++p) {
        s += u"CREATE PROCEDURE dbo.Job"_s + QString::number(p) + u"\n    @Id int\nAS\nBEGIN\n"_s;
        for (int step = 0; step < 12; ++step) {
            const QString a = u"T%1"_s.arg(p * 10 + step % 5), b = u"T%1"_s.arg(p * 10 + step % 5 + 5);
            s += u"    SELECT x.Id, y.a FROM "_s + a + u" AS x JOIN s."_s + b +
                 u" y ON y.a = x.Id WHERE x.a = @Id;\n    UPDATE t SET t.a = 1 FROM "_s + a +
                 u" AS t WHERE t.Id = @Id;\n"_s;
        }
        s += u"END\nGO\n"_s;
    }
    return s;
}

} // namespace

TEST(ScopeCache, CompletionKeepsNothingStaleAcrossStatementsAndSchemas) {
    // Requests move between two long statements while the schema changes under them (a column
    // renamed, a table dropped, the schema gone) and comes back: each answer through one cache
    // equals the answer without it.
    const QString text = twoKeptProcedures();
    const LineLexCache lines(text);
    const SchemaSnapshot first = cachedScopeSchema();
    SchemaSnapshot renamed = first;
    renamed.objects[3].columns[1].name = u"Renamed"_s;
    renamed.objects[13].columns[1].name = u"Renamed"_s;
    SchemaSnapshot dropped = first;
    dropped.objects.erase(dropped.objects.begin() + 12);
    const std::optional<SchemaSnapshot> schemas[] = {first, renamed, dropped, std::nullopt};
    const qsizetype inFirst = text.indexOf(u"WHERE x.a") + 6;
    const qsizetype inSecond = text.indexOf(u"WHERE x.a", text.indexOf(u"dbo.Job1")) + 6;
    ASSERT_GE(ScopeAnalyzer::analyze(text, inFirst).scope.size(), 32u);
    ASSERT_GE(ScopeAnalyzer::analyze(text, inSecond).scope.size(), 32u);
    const struct {
        qsizetype caret;
        int schema;
    } requests[] = {{inFirst, 0},  {inSecond, 0},    {inFirst, 0},     {inFirst, 1},  {inSecond, 1},
                    {inSecond, 2}, {inFirst, 2},     {inFirst, 3},     {inSecond, 3}, {inSecond, 0},
                    {inFirst, 1},  {inFirst - 2, 1}, {inSecond - 2, 0}};
    AliasConfig aliases;
    aliases.aliasOnCompletion = true;
    ScopeCache cache;
    for (const auto& r : requests) {
        SCOPED_TRACE(std::to_string(r.caret) + " with schema " + std::to_string(r.schema));
        const auto& schema = schemas[r.schema];
        const auto cached = CompletionEngine::items(text, lines, r.caret, schema, {}, aliases, cache);
        ASSERT_EQ(cached, CompletionEngine::items(text, r.caret, schema, {}, aliases));
        if (schema) {
            ASSERT_FALSE(cached.empty());
        }
    }
}

TEST(ScopeCache, CompletionSeesEachChangeOfTheSchemaItsItemsWereMadeFor) {
    // The kept items are used again only for an equal schema. Each change below, made in a copy
    // (which shares every other name with the schema it was copied from), and an equal schema built
    // afresh, comes between requests at a column list and a JOIN of one long statement: each answer
    // through one cache equals the answer without it.
    const QString text = twoKeptProcedures();
    const LineLexCache lines(text);
    const SchemaSnapshot first = cachedScopeSchema();
    const std::function<void(SchemaSnapshot&)> changes[] = {
        [](SchemaSnapshot&) {},
        [](SchemaSnapshot& s) { s.objects[3].columns[2].name = u"Nome3"_s; }, // same length
        [](SchemaSnapshot& s) { s.objects[3].columns[1].type = u"bigint"_s; },
        [](SchemaSnapshot& s) { s.objects[3].columns[1].isNullable = false; },
        [](SchemaSnapshot& s) { s.objects[3].columns[0].isIdentity = false; },
        [](SchemaSnapshot& s) { s.objects[3].columns[1].hasDefault = true; },
        [](SchemaSnapshot& s) { s.objects[3].columns.pop_back(); },
        [](SchemaSnapshot& s) { s.objects[5].schema = u"dbo"_s; },
        [](SchemaSnapshot& s) { s.objects[2].name = u"T9"_s; },
        [](SchemaSnapshot& s) { s.objects[3].kind = SchemaObjectKind::view; },
        [](SchemaSnapshot& s) { s.foreignKeys[4].fromColumns = {u"Id"_s}; },
        [](SchemaSnapshot& s) { s.foreignKeys[6].toTable = u"T1"_s; },
        [](SchemaSnapshot& s) { s.foreignKeys.pop_back(); },
        [](SchemaSnapshot& s) { s.defaultSchema = u"s"_s; },
        [](SchemaSnapshot& s) { s.schemas.append(u"x"_s); },
        [](SchemaSnapshot& s) { s.databases = {u"Shop"_s}; },
        [](SchemaSnapshot& s) { s.synonyms = QStringList{u"dbo.Syn"_s}; },
        [](SchemaSnapshot& s) { s.database = u"Shop"_s; },
    };
    const qsizetype column = text.indexOf(u"WHERE x.a") + 6;
    const qsizetype join = text.indexOf(u"AS x JOIN ") + 10;
    ASSERT_GE(ScopeAnalyzer::analyze(text, column).scope.size(), 32u);
    AliasConfig aliases;
    aliases.aliasOnCompletion = true;
    ScopeCache cache;
    for (size_t i = 0; i < std::size(changes); ++i) {
        std::optional<SchemaSnapshot> changed = first;
        changes[i](*changed);
        // An equal schema built afresh shares no names with the kept one.
        std::optional<SchemaSnapshot> afresh = cachedScopeSchema();
        for (const std::optional<SchemaSnapshot>* schema : {&changed, &afresh, &changed})
            for (qsizetype caret : {column, join}) {
                SCOPED_TRACE(std::to_string(i) + " at " + std::to_string(caret));
                const auto cached = CompletionEngine::items(text, lines, caret, *schema, {}, aliases, cache);
                ASSERT_EQ(cached, CompletionEngine::items(text, caret, *schema, {}, aliases));
            }
    }
}

TEST(ScopeCache, KeptBatchesReadTheTextAfterEditsThatMoveIt) {
    // The kept analyses read the cache's text where it lies: edits that make the text grow well
    // past its room (so that it moves) before, inside and after kept batches leave every kept
    // batch answering as a fresh read does.
    QString text = longProcedureScript() + twoKeptProcedures();
    LineLexCache lines(text);
    ScopeCache cache;
    (void)cache.window(QString(text.constData(), text.size()), lines, 0);
    const auto compareAll = [&] {
        const LineLexCache fresh(text);
        for (qsizetype caret = 0; caret <= text.size(); caret += 37)
            ASSERT_EQ(cache.analyze(cache.text(), lines, caret), ScopeAnalyzer::analyze(text, fresh, caret))
                << caret;
    };
    compareAll();
    ASSERT_FALSE(HasFatalFailure());
    const QString pasted = u"\n    SELECT q.a FROM T7 q WHERE q.Id = 1; -- pasted\n"_s.repeated(200);
    // Where: after the first of these texts, the last one standing for the text's end.
    const QString places[] = {u"USE Shop;"_s, u"SET NOCOUNT ON;"_s, u"dbo.Job1"_s, QString()};
    for (const QString& place : places) {
        SCOPED_TRACE(place.toStdString());
        const qsizetype at = place.isEmpty() ? text.size() : text.indexOf(place) + place.size();
        ASSERT_GE(at, place.size());
        const qsizetype to = std::min(text.size(), at + 1);
        const QString inserted = at < text.size() ? pasted + text.mid(at, to - at) : pasted;
        ASSERT_TRUE(cache.edit(lines, at, to, inserted));
        text.replace(at, to - at, inserted);
        ASSERT_EQ(cache.text(), text);
        compareAll();
        ASSERT_FALSE(HasFatalFailure());
    }
}

namespace {

// A long procedure as deployment scripts have them: temporary tables filled and joined step after
// step (enough tables for completion to keep what it derives), JOINs still being typed, column lists
// with no word typed yet, and declarations after the caret.
QString longListedProcedure() {
    QString s =
        u"USE Shop;\nGO\nCREATE OR ALTER PROCEDURE s.Nightly\n    @Id int,\n    @Since datetime2 = NULL\n"
        u"AS\nBEGIN\n    DECLARE @Count int = 0;\n"_s;
    for (int step = 0; step < 14; ++step) {
        const QString k = QString::number(step), a = u"T%1"_s.arg(step % 6), b = u"s.T%1"_s.arg(step % 6 + 1);
        s += u"    SELECT x.Id, y.a, SUM(y.Id) AS Amount\n    INTO #work"_s + k + u"\n    FROM "_s + a +
             u" AS x\n    JOIN "_s + b +
             u" y ON y.a = x.Id\n    WHERE x.a = @Id AND \n    GROUP BY x.Id, y.a;\n"
             u"    UPDATE t SET t.a = w.Amount FROM "_s +
             a + u" AS t JOIN #work"_s + k + u" AS w ON w.Id = t.Id JOIN \n    WHERE t.Id = @Id;\n"_s;
        if (step % 5 == 2) s += u"    DECLARE @Step"_s + k + u" int = "_s + k + u";\n"_s;
    }
    s += u"    SELECT  FROM #work3 w JOIN T2 x ON x.Id = w.Id;\nEND\nGO\n"_s;
    return s;
}

} // namespace

TEST(ScopeCache, CompletionListsOverALongProcedureEqualTheWholeTextsItems) {
    // What the editor takes from a list made through the cache (all of it, or the pop-up's share of
    // the kinds an automatic request keeps) equals the whole text's items without a cache: across
    // the procedure, at column lists with no typed word, JOINs, temporary tables and words typed.
    const QString text = longListedProcedure();
    const LineLexCache lines(text);
    const std::optional<SchemaSnapshot> schema = cachedScopeSchema();
    AliasConfig aliases;
    aliases.aliasOnCompletion = true;
    const qsizetype inProcedure = text.indexOf(u"WHERE x.a = @Id AND ") + 20;
    ASSERT_GE(ScopeAnalyzer::analyze(text, inProcedure).scope.size(), 32u);
    std::vector<qsizetype> carets;
    for (qsizetype caret = 0; caret <= text.size(); caret += 5)
        carets.push_back(caret);
    for (const QString& after : {u"WHERE x.a = @Id AND "_s, u"w.Id = t.Id JOIN "_s, u"    SELECT "_s,
                                 u"#wor"_s, u"JOIN s.T"_s, u"SUM(y."_s, u"@Co"_s})
        for (qsizetype at = text.indexOf(after); at >= 0; at = text.indexOf(after, at + 1))
            carets.push_back(at + after.size());
    const auto tablesAndJoins = [](CompletionKind k) {
        return k == CompletionKind::table || k == CompletionKind::view || k == CompletionKind::join ||
               k == CompletionKind::procedure || k == CompletionKind::expansion ||
               k == CompletionKind::schema;
    };
    ScopeCache cache;
    size_t columnLists = 0, joinLists = 0;
    for (qsizetype caret : carets) {
        SCOPED_TRACE(caret);
        const CompletionList list = CompletionEngine::list(text, lines, caret, schema, {}, aliases, cache);
        const std::vector<CompletionItem> whole = CompletionEngine::items(text, caret, schema, {}, aliases);
        ASSERT_EQ(list.toVector(), whole);
        std::vector<CompletionItem> shown;
        for (const CompletionItem& item : whole)
            if (shown.size() < 200 && tablesAndJoins(item.kind)) shown.push_back(item);
        ASSERT_EQ(list.first(200, tablesAndJoins), shown);
        columnLists += std::count_if(whole.begin(), whole.end(), [](const CompletionItem& item) {
                           return item.kind == CompletionKind::column;
                       }) >= 100;
        joinLists += !whole.empty() && whole.front().kind == CompletionKind::join;
    }
    // The carets met what they are here for.
    EXPECT_GT(columnLists, 10u);
    EXPECT_GT(joinLists, 10u);
}

namespace {

// Procedures enough that the caret comes back to statements whose items were derived and then put
// aside, each naming its tables in every way a name may be written: plain, in another case,
// qualified, bracketed, temporary, unknown, and spelled with a letter only case folding matches.
QString manyKeptProcedures(int count) {
    const QString names[] = {u"T%1"_s,     u"t%1"_s,       u"dbo.T%1"_s, u"[T%1]"_s,       u"s.T%1"_s,
                             u"#work%1"_s, u"Missing%1"_s, u"SPECIAL"_s, u"\u017Fpecial"_s};
    QString s = u"USE Shop;\nGO\n"_s;
    for (int p = 0; p < count; ++p) {
        s += u"CREATE PROCEDURE dbo.Job"_s + QString::number(p) + u"\n    @Id int\nAS\nBEGIN\n"_s;
        for (int step = 0; step < 18; ++step) {
            const auto name = [&](int kind, int table) {
                const QString& n = names[size_t(kind % 9)];
                return n.contains(u'%') ? n.arg(table % 40) : n;
            };
            const QString a = name(p + step, p + step), b = name(p * 3 + step, p * 7 + step);
            s += u"    SELECT x.Id FROM "_s + a + u" AS x JOIN "_s + b +
                 u" y ON y.a = x.Id WHERE x.a = @Id AND \n    UPDATE t SET t.a = 1 FROM "_s + a +
                 u" AS t JOIN \n    WHERE t.Id = @Id;\n"_s;
        }
        s += u"END\nGO\n"_s;
    }
    return s;
}

} // namespace

TEST(ScopeCache, CompletionOverManyKeptProceduresEqualsTheWholeTextsItems) {
    // The caret goes through more long procedures than are kept, back and forth, at column lists
    // with no word typed and JOINs, and the schema changes and comes back in between: every list
    // made through one cache (whose name look-ups are shared by the procedures over one schema)
    // equals the whole text's items.
    const QString text = manyKeptProcedures(20);
    const LineLexCache lines(text);
    const SchemaSnapshot first = cachedScopeSchema();
    SchemaSnapshot changed = first;
    std::swap(changed.objects[3], changed.objects[5]);
    changed.objects.erase(changed.objects.begin() + 7);
    const std::optional<SchemaSnapshot> schemas[] = {first, changed};
    std::vector<qsizetype> columnCarets, joinCarets;
    for (qsizetype at = text.indexOf(u"@Id AND "); at >= 0; at = text.indexOf(u"@Id AND ", at + 1))
        columnCarets.push_back(at + 8);
    for (qsizetype at = text.indexOf(u"AS t JOIN "); at >= 0; at = text.indexOf(u"AS t JOIN ", at + 1))
        joinCarets.push_back(at + 10);
    ASSERT_EQ(columnCarets.size(), 20u * 18u);
    ASSERT_GE(ScopeAnalyzer::analyze(text, columnCarets.front()).scope.size(), 32u);
    AliasConfig aliases;
    aliases.aliasOnCompletion = true;
    ScopeCache cache;
    // Procedure by procedure forward, then back with the schema changed, then forward again.
    const int order[] = {0,  1,  2,  3,  4,  5,  6,  7, 8, 9,  10, 11, 12, 13, 14,
                         15, 16, 17, 18, 19, 19, 12, 3, 0, 17, 1,  0,  19, 2,  18};
    int visit = 0;
    for (int p : order) {
        const auto& schema = schemas[size_t(visit >= 20 && visit < 25)];
        ++visit;
        for (const auto* carets : {&columnCarets, &joinCarets}) {
            const qsizetype caret = (*carets)[size_t(p * 18 + visit % 18)];
            SCOPED_TRACE(std::to_string(p) + " at " + std::to_string(caret));
            const CompletionList list =
                CompletionEngine::list(text, lines, caret, schema, {}, aliases, cache);
            const std::vector<CompletionItem> whole =
                CompletionEngine::items(text, caret, schema, {}, aliases);
            ASSERT_FALSE(whole.empty());
            ASSERT_EQ(list.toVector(), whole);
        }
    }
}

// Completion and local diagnostics speed on a large catalog and script. A snapshot of 680 tables
// with 14,831 columns in all and 2,000 routines; completion at 1,000 caret positions of a
// 5,000-line script, and full local diagnostics (structure and schema checks) over that script.
// Prints the median and 99th-percentile microseconds per completion and the median milliseconds
// per diagnostics pass. Then completion at 200 caret positions of a 2 MB script of procedures
// (long bodies, comments, dynamic SQL, one batch each), with the editor's per-line lexer states:
// "completion 2MB median us" (goal < 5,000) and "completion 2MB p99 us" (goal < 16,000). Then the
// same on a 2 MB script of a few long procedures, batches of 200-400 KB, with the caret moving as a
// user moves it and the editor's scope cache, each request taking what the editor takes (the list
// and the first 200 items, the most the pop-up shows): "completion 2MB procedures median us" (goal
// < 1,000) and "completion 2MB procedures p99 us" (goal < 8,000), with the slowest requests and
// what they were; "procedures" as the argument runs this part alone, for profiling. Then typing there, each
// request after an edit the cache takes in, as the editor's requests go, beside the same edits answered by
// reading the caret's batch again. The last line is "completion median us: X". Goals: completion median <
// 5,000 µs, diagnostics < 50 ms.
#include "SQLKit/Completion/CompletionEngine.h"
#include "SQLKit/Diagnostics/SQLDiagnostics.h"
#include "SQLKit/Lexing/Lexer.h"
#include "SQLKit/Lexing/LineLexCache.h"
#include "SQLKit/Scope/ScopeAnalyzer.h"
#include "SQLKit/Scope/ScopeCache.h"

#include <QRandomGenerator>
#include <QString>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

using namespace orvek;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int tableCount = 680;
constexpr int columnCount = 14831;
constexpr int routineCount = 2000;

QString tableName(int i) {
    return QStringLiteral("Table%1").arg(i, 3, 10, QLatin1Char('0'));
}

SchemaSnapshot snapshot() {
    SchemaSnapshot s;
    s.databases = {QStringLiteral("Shop")};
    s.schemas = {QStringLiteral("dbo"), QStringLiteral("sales"), QStringLiteral("audit")};
    s.defaultSchema = QStringLiteral("dbo");
    s.database = QStringLiteral("Shop");
    const QString schemas[] = {QStringLiteral("dbo"), QStringLiteral("sales"), QStringLiteral("audit")};
    const QString types[] = {QStringLiteral("int"), QStringLiteral("nvarchar(50)"),
                             QStringLiteral("datetime2"), QStringLiteral("decimal(18,2)")};
    int columnsLeft = columnCount;
    for (int t = 0; t < tableCount; ++t) {
        SchemaObject o{
            schemas[t % 3], tableName(t), t % 9 == 8 ? SchemaObjectKind::view : SchemaObjectKind::table, {}};
        const int n = columnsLeft / (tableCount - t); // spreads the total evenly
        columnsLeft -= n;
        o.columns.push_back({QStringLiteral("Id"), QStringLiteral("int"), false, true, false});
        for (int c = 1; c < n; ++c)
            o.columns.push_back(
                {QStringLiteral("Column%1").arg(c), types[c % 4], c % 2 == 0, false, c % 5 == 0});
        s.objects.push_back(std::move(o));
        if (t > 0)
            s.foreignKeys.push_back({QStringLiteral("FK_%1_%2").arg(t).arg(t - 1),
                                     schemas[t % 3],
                                     tableName(t),
                                     {QStringLiteral("Column1")},
                                     schemas[(t - 1) % 3],
                                     tableName(t - 1),
                                     {QStringLiteral("Id")}});
    }
    for (int r = 0; r < routineCount; ++r) {
        const SchemaObjectKind kind = r % 4 == 0   ? SchemaObjectKind::scalarFunction
                                      : r % 4 == 1 ? SchemaObjectKind::tableFunction
                                                   : SchemaObjectKind::procedure;
        SchemaObject o{schemas[r % 3], QStringLiteral("Routine%1").arg(r, 4, 10, QLatin1Char('0')), kind, {}};
        for (int p = 0; p < 3; ++p)
            o.columns.push_back({QStringLiteral("@p%1").arg(p), types[p], true, false, false});
        s.objects.push_back(std::move(o));
    }
    return s;
}

// A script of the statements completion meets, with a GO every few dozen lines.
QString script(int minLines) {
    QString s;
    int lines = 0;
    for (int i = 0; lines < minLines; ++i) {
        const QString a = tableName(i % tableCount), b = tableName((i + 1) % tableCount);
        const QString n = QString::number(i);
        QString chunk;
        switch (i % 6) {
        case 0:
            chunk = QStringLiteral("DECLARE @from DATE = '2024-01-01', @limit INT = ") + n +
                    QStringLiteral(";\n");
            break;
        case 1:
            chunk = QStringLiteral("SELECT x.Id, x.Column1, y.Column2\nFROM ") + a +
                    QStringLiteral(" AS x\nJOIN ") + b +
                    QStringLiteral(
                        " y ON y.Column1 = x.Id\nWHERE x.Column3 = @limit AND y.Id IN (SELECT z.Id FROM ") +
                    a + QStringLiteral(" z)\nORDER BY x.Id;\n");
            break;
        case 2:
            chunk = QStringLiteral("INSERT INTO ") + a + QStringLiteral(" (Column1, Column2) VALUES (") + n +
                    QStringLiteral(", N'it''s');\nUPDATE t SET Column2 = Column2 + 1 FROM ") + b +
                    QStringLiteral(" AS t WHERE t.Id = @limit;\n");
            break;
        case 3:
            chunk = QStringLiteral(
                "IF @limit > 0\nBEGIN\n    DELETE FROM #work WHERE Id < @limit;\n    SELECT CASE WHEN "
                "@limit > 1 THEN 1 ELSE 0 END;\nEND\n");
            break;
        case 4:
            chunk = QStringLiteral("/* report ") + n +
                    QStringLiteral(" */\nEXEC dbo.Routine0002 @p0 = 1;\nSELECT * FROM ") + a +
                    QStringLiteral(" WHERE Column1 > 0;\n");
            break;
        case 5:
            chunk = QStringLiteral("GO\n");
            break;
        }
        s += chunk;
        lines += int(chunk.count(u'\n'));
    }
    return s;
}

// A deployment script of stored procedures as a real database has them: a header comment, a long
// body of declarations, joins, temporary tables, a cursor, dynamic SQL and error handling, then GO.
// Each body repeats its gathering step `steps(p)` times for procedure p.
template <typename Steps>
QString procedures(qsizetype minUnits, Steps steps) {
    QString s;
    s.reserve(minUnits + 65536);
    s += QStringLiteral("/* Deployment script: stored procedures of the Shop database.\n"
                        "   Generated for release 2026.12; run as a whole. */\nUSE Shop;\nGO\n");
    for (int p = 0; s.size() < minUnits; ++p) {
        const QString n = QString::number(p);
        const QString a = tableName(p % tableCount), b = tableName((p + 7) % tableCount),
                      c = tableName((p + 13) % tableCount);
        s += QStringLiteral("-- =============================================\n-- sales.Process") + n +
             QStringLiteral(": nightly recalculation, step ") + n +
             QStringLiteral("\n-- =============================================\nCREATE OR ALTER PROCEDURE "
                            "sales.Process") +
             n +
             QStringLiteral(
                 "\n    @CustomerId int,\n    @Since datetime2 = NULL,\n    @DryRun bit = 0\nAS\nBEGIN\n"
                 "    SET NOCOUNT ON;\n    SET XACT_ABORT ON;\n"
                 "    DECLARE @Total decimal(18,2) = 0, @Count int = 0, @Sql nvarchar(max),\n"
                 "            @Params nvarchar(400) = N'@cid int, @since datetime2',\n"
                 "            @Now datetime2 = SYSUTCDATETIME();\n");
        const int stepCount = steps(p);
        for (int step = 0; step < stepCount; ++step) {
            const QString k = QString::number(step);
            s += QStringLiteral("    /* Step ") + k +
                 QStringLiteral(": gather the rows of the customer.\n       Keeps the totals per day. */\n"
                                "    SELECT x.Id, x.Column1, y.Column2, SUM(z.Column3) AS Amount\n"
                                "    INTO #work") +
                 k + QStringLiteral("\n    FROM ") + a + QStringLiteral(" AS x\n    JOIN ") + b +
                 QStringLiteral(" y ON y.Column1 = x.Id\n    LEFT JOIN ") + c +
                 QStringLiteral(" AS z ON z.Column1 = y.Id AND z.Column2 >= @Since\n"
                                "    WHERE x.Column1 = @CustomerId AND (y.Column3 > 0 OR y.Column4 IS NULL)\n"
                                "    GROUP BY x.Id, x.Column1, y.Column2\n    HAVING COUNT(*) > ") +
                 k + QStringLiteral(";\n    UPDATE t SET t.Column2 = w.Amount, t.Column3 = @Now\n    FROM ") +
                 a + QStringLiteral(" AS t\n    JOIN #work") + k +
                 QStringLiteral(" AS w ON w.Id = t.Id\n    WHERE @DryRun = 0; -- only for real runs\n"
                                "    SET @Count += @@ROWCOUNT;\n");
        }
        s += QStringLiteral("    SET @Sql = N'SELECT @cnt = COUNT(*) FROM ") + a +
             QStringLiteral(" WHERE Column1 = @cid AND Column2 >= @since'\n"
                            "             + CASE WHEN @DryRun = 1 THEN N' OPTION (RECOMPILE)' ELSE N'' END;\n"
                            "    EXEC sys.sp_executesql @Sql, @Params, @cid = @CustomerId, @since = @Since;\n"
                            "    DECLARE c CURSOR LOCAL FAST_FORWARD FOR SELECT Id FROM ") +
             b +
             QStringLiteral(
                 " WHERE Column1 = @CustomerId;\n    OPEN c;\n    FETCH NEXT FROM c INTO @Count;\n"
                 "    WHILE @@FETCH_STATUS = 0\n    BEGIN\n"
                 "        IF @Count % 100 = 0 PRINT N'progress: ' + CAST(@Count AS nvarchar(20));\n"
                 "        FETCH NEXT FROM c INTO @Count;\n    END;\n    CLOSE c;\n    DEALLOCATE c;\n"
                 "    BEGIN TRY\n        INSERT INTO audit.Log (Source, Rows, LoggedAt) VALUES (N'Process") +
             n +
             QStringLiteral("', @Count, @Now);\n    END TRY\n    BEGIN CATCH\n"
                            "        THROW;\n    END CATCH;\nEND\nGO\n\n");
    }
    return s;
}

// The most items the editor's completion pop-up shows.
constexpr size_t popupItems = 200;

double percentile(std::vector<double> v, double p) {
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, size_t(p * double(v.size() - 1) + 0.5))];
}

const char* kindName(CompletionContext::Kind kind) {
    using K = CompletionContext::Kind;
    switch (kind) {
    case K::columnOf:
        return "column of";
    case K::insertColumns:
        return "insert columns";
    case K::insertTemplate:
        return "insert template";
    case K::execParams:
        return "exec parameters";
    case K::afterStar:
        return "after star";
    case K::none:
        return "none";
    case K::tableName:
        return "table name";
    case K::columnInScope:
        return "column in scope";
    case K::keywordOrAny:
        return "keyword or any";
    case K::procedure:
        return "procedure";
    case K::variable:
        return "variable";
    case K::joinTarget:
        return "join target";
    }
    return "?";
}

} // namespace

int main(int argc, char** argv) {
    // "procedures": only the 2 MB script of long procedures, for profiling its requests alone.
    const bool proceduresOnly = argc > 1 && QByteArrayView(argv[1]) == "procedures";
    const SchemaSnapshot schema = snapshot();
    const std::optional<SchemaSnapshot> optionalSchema = schema;
    const QString text = script(5000);
    std::printf("snapshot: %zu objects, %d columns; script: %lld lines, %lld UTF-16 units\n",
                schema.objects.size(), columnCount, (long long)text.count(u'\n'), (long long)text.size());

    // Caret positions: after words, dots and spaces, as typing leaves them.
    std::vector<qsizetype> carets;
    std::vector<qsizetype> candidates;
    for (qsizetype i = 1; i < text.size(); ++i)
        if (text[i] == u' ' || text[i] == u'.' || text[i] == u'\n' || text[i] == u',')
            candidates.push_back(i);
    QRandomGenerator random(42);
    for (int i = 0; i < 1000; ++i)
        carets.push_back(candidates[random.bounded(int(candidates.size()))]);

    AliasConfig aliases;
    aliases.aliasOnCompletion = true;
    std::vector<double> micros;
    size_t offered = 0;
    for (qsizetype caret : proceduresOnly ? std::vector<qsizetype>{} : carets) {
        const auto start = Clock::now();
        const auto items = CompletionEngine::items(text, caret, optionalSchema, {}, aliases);
        micros.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
        offered += items.size();
    }
    std::printf("completion: %zu items offered over %zu requests\n", offered, carets.size());
    if (!proceduresOnly) std::printf("completion p99 us: %.0f\n", percentile(micros, 0.99));

    std::vector<double> millis;
    size_t found = 0;
    for (int i = 0; i < (proceduresOnly ? 0 : 10); ++i) {
        const auto start = Clock::now();
        found = SQLDiagnostics::local(text, optionalSchema).size();
        millis.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
    std::printf("diagnostics: %zu diagnostics per pass\n", found);
    if (!proceduresOnly) std::printf("diagnostics median ms: %.1f\n", percentile(millis, 0.5));

    // The large script: the editor keeps its per-line lexer states, so each request reads the
    // procedure around the caret.
    const QString large = procedures(2 * 1024 * 1024, [](int) { return 6; });
    const LineLexCache lines(large);
    std::vector<qsizetype> largeCandidates;
    for (qsizetype i = 1; i < large.size(); ++i)
        if (large[i] == u' ' || large[i] == u'.' || large[i] == u'\n' || large[i] == u',')
            largeCandidates.push_back(i);
    std::vector<double> largeMicros;
    size_t largeOffered = 0;
    for (int i = 0; i < 200; ++i) {
        const qsizetype caret = largeCandidates[random.bounded(int(largeCandidates.size()))];
        if (proceduresOnly) continue;
        const auto start = Clock::now();
        const auto items = CompletionEngine::items(large, lines, caret, optionalSchema, {}, aliases);
        largeMicros.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
        largeOffered += items.size();
    }
    std::printf("completion 2MB: %lld UTF-16 units, %lld lines, %zu items over 200 requests\n",
                (long long)large.size(), (long long)lines.lineCount(), largeOffered);
    if (!proceduresOnly) {
        std::printf("completion 2MB median us: %.0f\n", percentile(largeMicros, 0.5));
        std::printf("completion 2MB p99 us: %.0f\n", percentile(largeMicros, 0.99));
    }

    // A real 2 MB procedure script whose batches are 200-400 KB: a few very long procedures. The
    // editor keeps its lexer states and a scope cache for the text; the caret moves as a user moves
    // it: mostly a little within the procedure being edited (a line or a few up or down), now and
    // then a jump elsewhere in the script. The first request pays for reading the whole script.
    QRandomGenerator sizes(7);
    const QString huge = procedures(2 * 1024 * 1024, [&](int) { return 330 + int(sizes.bounded(330u)); });
    const LineLexCache hugeLines(huge);
    std::vector<qsizetype> hugeCandidates;
    for (qsizetype i = 1; i < huge.size(); ++i)
        if (huge[i] == u' ' || huge[i] == u'.' || huge[i] == u'\n' || huge[i] == u',')
            hugeCandidates.push_back(i);
    qsizetype batchCount = 0, largestBatch = 0, previousGo = 0;
    for (qsizetype at = huge.indexOf(u"\nGO\n"); at >= 0; at = huge.indexOf(u"\nGO\n", at + 1)) {
        ++batchCount;
        largestBatch = std::max(largestBatch, at - previousGo);
        previousGo = at;
    }
    std::vector<qsizetype> hugeCarets;
    qsizetype place = qsizetype(random.bounded(int(hugeCandidates.size())));
    for (int i = 0; i < 200; ++i) {
        if (random.bounded(10u) == 0)
            place = qsizetype(random.bounded(int(hugeCandidates.size())));
        else
            place = std::clamp<qsizetype>(place + qsizetype(random.bounded(400u)) - 200, 0,
                                          qsizetype(hugeCandidates.size()) - 1);
        hugeCarets.push_back(hugeCandidates[size_t(place)]);
    }
    // The same requests without the cache first, as the anchor of the figures with it.
    std::vector<double> uncachedMicros;
    for (qsizetype caret : proceduresOnly ? std::vector<qsizetype>{} : hugeCarets) {
        const auto start = Clock::now();
        const auto items = CompletionEngine::items(huge, hugeLines, caret, optionalSchema, {}, aliases);
        uncachedMicros.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
    }
    if (!proceduresOnly)
        std::printf("completion 2MB procedures without the cache: median %.0f us, p99 %.0f us\n",
                    percentile(uncachedMicros, 0.5), percentile(uncachedMicros, 0.99));
    ScopeCache cache;
    // Each request as the editor makes it: the list, and the first items of it the pop-up shows.
    std::vector<double> hugeMicros;
    std::vector<size_t> hugeItems;
    size_t hugeOffered = 0;
    for (qsizetype caret : hugeCarets) {
        const auto start = Clock::now();
        const CompletionList list =
            CompletionEngine::list(huge, hugeLines, caret, optionalSchema, {}, aliases, cache);
        const auto shown = list.first(popupItems);
        hugeMicros.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
        hugeItems.push_back(list.size());
        hugeOffered += list.size();
    }
    std::printf("completion 2MB procedures: %lld UTF-16 units, %lld batches (largest %lld units), %zu items "
                "over 200 requests\n",
                (long long)huge.size(), (long long)batchCount, (long long)largestBatch, hugeOffered);
    std::printf("completion 2MB procedures median us: %.0f\n", percentile(hugeMicros, 0.5));
    std::printf("completion 2MB procedures p99 us: %.0f\n", percentile(hugeMicros, 0.99));
    // The slowest requests and what they were, so a profile can be read against them: the context
    // at the caret, the tables in scope, the items offered, and whether the caret had just come into
    // its batch (the batch is read on the first request in it).
    {
        std::vector<size_t> order(hugeCarets.size());
        for (size_t i = 0; i < order.size(); ++i)
            order[i] = i;
        std::sort(order.begin(), order.end(),
                  [&](size_t a, size_t b) { return hugeMicros[a] > hugeMicros[b]; });
        ScopeCache windows;
        for (size_t rank = 0; rank < 6 && rank < order.size(); ++rank) {
            const size_t i = order[rank];
            const qsizetype caret = hugeCarets[i];
            const TextRange window = windows.window(huge, hugeLines, caret);
            bool first = true;
            for (size_t before = 0; before < i; ++before)
                if (windows.window(huge, hugeLines, hugeCarets[before]) == window) first = false;
            const AnalysisResult a = ScopeAnalyzer::analyze(huge, hugeLines, caret);
            std::printf("  slow request %zu: %.0f us, %s, %zu tables in scope, typed \"%s\", %zu items%s\n",
                        i, hugeMicros[i], kindName(a.context.kind), a.scope.size(),
                        a.prefix.toUtf8().constData(), hugeItems[i], first ? ", first in its batch" : "");
        }
    }
    // The slowest column list of a batch read before, where the statement's tables are read and
    // its column items made: what the caret's moves cost apart from reading a batch.
    {
        ScopeCache windows;
        std::vector<TextRange> seen;
        std::optional<size_t> slowest;
        // And the slowest request that read its batch for the first time, but the very first, which
        // also reads where every batch of the script lies.
        std::optional<size_t> slowestFirst;
        for (size_t i = 0; i < hugeCarets.size(); ++i) {
            const TextRange window = windows.window(huge, hugeLines, hugeCarets[i]);
            const bool first = std::find(seen.begin(), seen.end(), window) == seen.end();
            if (first) seen.push_back(window);
            if (first && i > 0 && (!slowestFirst || hugeMicros[i] > hugeMicros[*slowestFirst]))
                slowestFirst = i;
            const auto kind = windows.analyze(huge, hugeLines, hugeCarets[i]).context.kind;
            if (!first && kind == CompletionContext::Kind::columnInScope &&
                (!slowest || hugeMicros[i] > hugeMicros[*slowest]))
                slowest = i;
        }
        if (slowest)
            std::printf("completion 2MB procedures slowest column list us: %.0f (request %zu)\n",
                        hugeMicros[*slowest], *slowest);
        if (slowestFirst)
            std::printf("completion 2MB procedures slowest first request in a batch us: %.0f (request %zu)\n",
                        hugeMicros[*slowestFirst], *slowestFirst);
    }
    if (proceduresOnly) return 0;

    // Typing in the same script, as the editor's requests meet it: each request follows an edit (a
    // letter typed at the caret, now and then a line break), which the kept copy, its line states
    // and the scope cache take in before answering, as the editor does. The same edits answered by
    // reading the caret's batch again after each are the anchor.
    std::vector<std::pair<qsizetype, QString>> typing; // where each key is typed, and the key
    qsizetype typingCaret = hugeCarets.front();
    for (int i = 0; i < 200; ++i) {
        if (random.bounded(20u) == 0) typingCaret = hugeCarets[size_t(random.bounded(200u))];
        const QString key = i % 15 == 14 ? QStringLiteral("\n    ") : QString(QChar(u'a' + i % 26));
        typing.emplace_back(typingCaret, key);
        typingCaret += key.size();
    }
    QString readAgain(huge.constData(), huge.size());
    LineLexCache readAgainLines(readAgain);
    std::vector<double> readAgainMicros;
    for (const auto& [at, key] : typing) {
        const auto start = Clock::now();
        readAgain.insert(at, key);
        readAgainLines.update(readAgain, {at, at + key.size()}, key.size());
        const auto items =
            CompletionEngine::items(readAgain, readAgainLines, at + key.size(), optionalSchema, {}, aliases);
        readAgainMicros.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
    }
    LineLexCache typedLines(huge);
    ScopeCache typingCache;
    std::vector<double> typingMicros;
    // The cache's own copy, as the editor hands it one.
    (void)typingCache.window(QString(huge.constData(), huge.size()), typedLines, 0);
    for (const auto& [at, key] : typing) {
        const auto start = Clock::now();
        typingCache.edit(typedLines, at, at, key);
        const auto items = CompletionEngine::items(typingCache.text(), typedLines, at + key.size(),
                                                   optionalSchema, {}, aliases, typingCache);
        typingMicros.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
    }
    std::printf(
        "completion 2MB procedures while typing: median %.0f us, p99 %.0f us (reading the caret's batch "
        "again after each edit: median %.0f us, p99 %.0f us)\n",
        percentile(typingMicros, 0.5), percentile(typingMicros, 0.99), percentile(readAgainMicros, 0.5),
        percentile(readAgainMicros, 0.99));
    std::printf("completion median us: %.0f\n", percentile(micros, 0.5));
    return 0;
}

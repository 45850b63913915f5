// Formatter speed, beside the lexer's on the same text.
//
// 1. A generated mix of statements of 1, 2 and 4 MB (counted in UTF-16 units, 1 MB = 2^20 units),
//    standard style: the throughput of each; the time should grow linearly with the size.
// 2. A script of long procedures as real databases hold them (header comments, parameters, blocks
//    nested in blocks, labels and GOTO, cursors, dynamic SQL in long N'...' strings, temp tables,
//    TRY/CATCH with transactions, comments after list commas), formatted in every style, and the
//    lexer's throughput on the same text, into a token list reused from run to run as lex_bench
//    reads it: the formatter lexes its input and its output and lays out every token in between,
//    so its speed is read as a share of lexing (goal: at least 1/5).
// 3. One short statement formatted again and again, as the editor formats a selection or a fuzzer an
//    input: statements per second. Each call's own allocations are what this measures (a call that
//    reserves room for thousands of tokens for a line of SQL runs at a fraction of this speed).
// Each figure is the fastest of seven timed runs after one untimed run that warms the caches and
// word tables: on a shared machine the fastest run is the one least disturbed by other work. The
// lexer and the standard style on the procedure script are timed in turn, run for run, so that their
// ratio compares the two under the same load. The last lines are "format MB/s: X", "lex MB/s: Y" and
// "format/lex: Z" for the procedure script in the standard style. "--once" runs the lexer and the formatter
// once each on 1 MB of procedures, for instruction counts: valgrind --tool=callgrind format_bench --once;
// "--profile" formats 4 MB of them twenty times, for perf record.
#include "SQLKit/Format/SQLFormatter.h"
#include "SQLKit/Lexing/Lexer.h"

#include <QElapsedTimer>
#include <QString>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <string_view>
#include <utility>
#include <vector>

using namespace Qt::Literals::StringLiterals;

using namespace orvek;

namespace {

constexpr double unitsPerMB = 1024.0 * 1024.0;

// A mix of the statements real scripts hold: DDL, CTEs, joins, MERGE, CASE, nested subqueries,
// procedures with blocks and TRY/CATCH, comments.
QString chunk(int n) {
    const QString i = QString::number(n);
    return u"-- section "_s + i +
           u"\n"_s
           u"CREATE TABLE dbo.Orders"_s +
           i +
           u" (id int NOT NULL PRIMARY KEY, customer_id int, total decimal(10, 2), created datetime2 DEFAULT SYSDATETIME())\n"_s
           u"GO\n"_s
           u"WITH recent AS (SELECT o.id, o.customer_id, o.total FROM dbo.Orders o WHERE o.created > DATEADD(day, -30, GETDATE()))\n"_s
           u"SELECT c.name, COUNT(*) AS orders, SUM(r.total) AS total /* all */ FROM recent r INNER JOIN dbo.Customers c ON c.id = r.customer_id AND c.active = 1 "_s
           u"LEFT JOIN dbo.Notes n ON n.customer_id = c.id WHERE r.total BETWEEN 10 AND 500 AND (c.region = N'EU' OR c.region = N'US') "_s
           u"GROUP BY c.name HAVING COUNT(*) > 2 ORDER BY total DESC;\n"_s
           u"MERGE dbo.Target t USING dbo.Source s ON t.id = s.id WHEN MATCHED THEN UPDATE SET t.v = s.v, t.w = s.w "_s
           u"WHEN NOT MATCHED THEN INSERT (id, v) VALUES (s.id, s.v);\n"_s
           u"SELECT a, CASE WHEN b > 1 THEN 'x' WHEN b < 0 THEN 'y' ELSE 'z' END AS kind FROM t WHERE id IN (SELECT id FROM u WHERE u.k IN (SELECT k FROM w))\n"_s
           u"GO\n"_s
           u"CREATE PROCEDURE dbo.p"_s +
           i +
           u" @a int, @b nvarchar(50) = NULL AS\nBEGIN\n  SET NOCOUNT ON;\n"_s
           u"  BEGIN TRY\n    IF @a > 0 BEGIN UPDATE dbo.t SET x = @a WHERE id = @a END ELSE BEGIN DELETE FROM dbo.t WHERE id = -@a END\n"_s
           u"  END TRY\n  BEGIN CATCH\n    THROW;\n  END CATCH\nEND\nGO\n"_s;
}

QString mixedScript(qsizetype units) {
    QString out;
    for (int n = 0; out.size() < units; ++n)
        out += chunk(n);
    return out;
}

// One step of a long procedure: a commented section that loads, checks and reports one table,
// through dynamic SQL, a cursor loop with a retry label, and a transaction in TRY/CATCH.
QString procedureStep(int procedure, int step) {
    const QString p = QString::number(procedure);
    const QString s = QString::number(step);
    return u"    -----------------------------------------------------------------------------\n"_s
           u"    -- Step "_s +
           s + u": load the staging rows of batch @BatchId into dbo.Fact"_s + s +
           u",\n"_s
           u"    -- skipping rows that an earlier run already moved (see the audit table).\n"_s
           u"    -----------------------------------------------------------------------------\n"_s
           u"    IF OBJECT_ID('tempdb..#Work"_s +
           s + u"') IS NOT NULL DROP TABLE #Work"_s + s +
           u";\n"_s
           u"    CREATE TABLE #Work"_s +
           s +
           u" (RowId bigint NOT NULL PRIMARY KEY, CustomerId int NOT NULL, Amount decimal(19, 4) NULL,\n"_s
           u"        Region nvarchar(32) COLLATE Latin1_General_CI_AS NOT NULL, LoadedAt datetime2(3) NOT NULL DEFAULT SYSUTCDATETIME());\n"_s
           u"\n"_s
           u"    SET @sql = N'INSERT INTO #Work"_s +
           s +
           u" (RowId, CustomerId, Amount, Region)\n"_s
           u"        SELECT s.RowId, s.CustomerId, s.Amount, ISNULL(r.Name, N''Unknown'')\n"_s
           u"        FROM ' + QUOTENAME(@SourceSchema) + N'.' + QUOTENAME(@SourceTable + N'_"_s +
           s +
           u"') + N' AS s WITH (NOLOCK)\n"_s
           u"        LEFT JOIN dbo.Regions AS r ON r.RegionId = s.RegionId\n"_s
           u"        WHERE s.BatchId = @BatchId AND s.Amount <> 0\n"_s
           u"          AND NOT EXISTS (SELECT 1 FROM dbo.LoadAudit AS a WHERE a.RowId = s.RowId AND a.Step = "_s +
           s +
           u")';\n"_s
           u"    EXEC sys.sp_executesql @sql, N'@BatchId int', @BatchId = @BatchId;\n"_s
           u"    SET @rows = @@ROWCOUNT;\n"_s
           u"    IF @Debug = 1 PRINT CONCAT(N'step "_s +
           s +
           u": ', @rows, N' rows staged');\n"_s
           u"\n"_s
           u"    DECLARE c"_s +
           s +
           u" CURSOR LOCAL FAST_FORWARD FOR\n"_s
           u"        SELECT w.CustomerId, SUM(w.Amount) AS Total -- per customer\n"_s
           u"        FROM #Work"_s +
           s +
           u" AS w\n"_s
           u"        GROUP BY w.CustomerId\n"_s
           u"        HAVING SUM(w.Amount) > @Threshold;\n"_s
           u"    OPEN c"_s +
           s +
           u";\n"_s
           u"    FETCH NEXT FROM c"_s +
           s +
           u" INTO @CustomerId, @Total;\n"_s
           u"    WHILE @@FETCH_STATUS = 0\n"_s
           u"    BEGIN\n"_s
           u"        SET @attempt = 0;\n"_s
           u"retry_"_s +
           s +
           u":\n"_s
           u"        BEGIN TRY\n"_s
           u"            BEGIN TRANSACTION;\n"_s
           u"            UPDATE f\n"_s
           u"            SET f.Total = f.Total + @Total,\n"_s
           u"                -- the audit columns\n"_s
           u"                f.UpdatedAt = SYSUTCDATETIME(), f.UpdatedBy = SUSER_SNAME()\n"_s
           u"            FROM dbo.Fact"_s +
           s +
           u" AS f\n"_s
           u"            WHERE f.CustomerId = @CustomerId AND f.Period = @Period;\n"_s
           u"            IF @@ROWCOUNT = 0\n"_s
           u"                INSERT INTO dbo.Fact"_s +
           s +
           u" (CustomerId, Period, Total, UpdatedAt, UpdatedBy)\n"_s
           u"                VALUES (@CustomerId, @Period, @Total, SYSUTCDATETIME(), SUSER_SNAME());\n"_s
           u"            COMMIT TRANSACTION;\n"_s
           u"        END TRY\n"_s
           u"        BEGIN CATCH\n"_s
           u"            IF @@TRANCOUNT > 0 ROLLBACK TRANSACTION;\n"_s
           u"            IF ERROR_NUMBER() = 1205 AND @attempt < 3\n"_s
           u"            BEGIN\n"_s
           u"                SET @attempt += 1; -- deadlock victim: wait and try again\n"_s
           u"                WAITFOR DELAY '00:00:00.250';\n"_s
           u"                GOTO retry_"_s +
           s +
           u";\n"_s
           u"            END\n"_s
           u"            ELSE IF ERROR_NUMBER() IN (2601, 2627)\n"_s
           u"                PRINT N'duplicate row skipped';\n"_s
           u"            ELSE\n"_s
           u"                THROW;\n"_s
           u"        END CATCH\n"_s
           u"        FETCH NEXT FROM c"_s +
           s +
           u" INTO @CustomerId, @Total;\n"_s
           u"    END\n"_s
           u"    CLOSE c"_s +
           s +
           u";\n"_s
           u"    DEALLOCATE c"_s +
           s +
           u";\n"_s
           u"\n"_s
           u"    ;WITH ranked AS (\n"_s
           u"        SELECT f.CustomerId, f.Total,\n"_s
           u"            ROW_NUMBER() OVER (PARTITION BY f.Period ORDER BY f.Total DESC) AS rn\n"_s
           u"        FROM dbo.Fact"_s +
           s +
           u" AS f\n"_s
           u"        WHERE f.Period = @Period\n"_s
           u"    )\n"_s
           u"    INSERT INTO dbo.TopCustomers (Step, CustomerId, Total, Rank)\n"_s
           u"    SELECT "_s +
           s +
           u", r.CustomerId, r.Total, r.rn FROM ranked AS r WHERE r.rn <= 10\n"_s
           u"    ORDER BY r.rn, -- best first\n"_s
           u"        r.CustomerId;\n"_s
           u"\n"_s
           u"    INSERT INTO dbo.LoadAudit (RowId, Step, Procedure_, LoadedAt)\n"_s
           u"    SELECT w.RowId, "_s +
           s + u", N'dbo.LoadFacts"_s + p + u"', w.LoadedAt FROM #Work"_s + s +
           u" AS w;\n"_s
           u"\n"_s;
}

QString procedure(int n) {
    const QString p = QString::number(n);
    QString out = u"/*\n    dbo.LoadFacts"_s + p +
                  u": moves one batch of staging rows into the fact tables.\n"_s
                  u"    Called by the nightly job; safe to run again for the same batch.\n"_s
                  u"    2019-04-02  first version\n"_s
                  u"    2023-11-17  retries deadlocked rows, skips rows already audited\n"_s
                  u"*/\n"_s
                  u"CREATE OR ALTER PROCEDURE dbo.LoadFacts"_s +
                  p +
                  u"\n"_s
                  u"    @BatchId int,\n"_s
                  u"    @Period char(6),\n"_s
                  u"    @SourceSchema sysname = N'staging',\n"_s
                  u"    @SourceTable sysname = N'Rows',\n"_s
                  u"    @Threshold decimal(19, 4) = 0,\n"_s
                  u"    @Debug bit = 0,\n"_s
                  u"    @Moved int = NULL OUTPUT\n"_s
                  u"AS\n"_s
                  u"BEGIN\n"_s
                  u"    SET NOCOUNT ON;\n"_s
                  u"    SET XACT_ABORT ON;\n"_s
                  u"    DECLARE @sql nvarchar(max), @rows int = 0, @attempt int, @CustomerId int,\n"_s
                  u"        @Total decimal(19, 4);\n"_s
                  u"\n"_s;
    for (int step = 0; step < 12; ++step)
        out += procedureStep(n, step);
    out += u"    SELECT @Moved = COUNT(*) FROM dbo.LoadAudit WHERE Procedure_ = N'dbo.LoadFacts"_s + p +
           u"';\n"_s
           u"    RETURN 0;\n"_s
           u"END\n"_s
           u"GO\n"_s
           u"\n"_s;
    return out;
}

QString procedureScript(qsizetype units) {
    QString out;
    for (int n = 0; out.size() < units; ++n)
        out += procedure(n);
    return out;
}

// The fastest of `runs` timed calls, after one untimed call.
double bestSeconds(const std::function<void()>& work, int runs) {
    work();
    std::vector<double> seconds;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer timer;
        timer.start();
        work();
        seconds.push_back(double(timer.nsecsElapsed()) / 1e9);
    }
    return *std::min_element(seconds.begin(), seconds.end());
}

// The fastest of `runs` timed calls of each of `a` and `b`, taken in turn after one untimed call of
// each: two figures read as a ratio are then timed under the same load, where timing all of one and
// then all of the other let a busy spell on a shared machine fall on one side only (the ratio moved by
// a quarter from run to run).
std::pair<double, double> bestSecondsInTurn(const std::function<void()>& a, const std::function<void()>& b,
                                            int runs) {
    a();
    b();
    double bestA = 0, bestB = 0;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer timer;
        timer.start();
        a();
        const double secondsA = double(timer.nsecsElapsed()) / 1e9;
        timer.restart();
        b();
        const double secondsB = double(timer.nsecsElapsed()) / 1e9;
        bestA = i == 0 ? secondsA : std::min(bestA, secondsA);
        bestB = i == 0 ? secondsB : std::min(bestB, secondsB);
    }
    return {bestA, bestB};
}

FormatOptions optionsFor(SQLFormatStyle style) {
    FormatOptions options;
    options.style = style;
    return options;
}

// The formatter's throughput on `text` in MB/s, or 0 when it refuses the text.
double formatSpeed(const QString& text, SQLFormatStyle style) {
    const FormatOptions options = optionsFor(style);
    if (!SQLFormatter::format(text, options)) return 0;
    const double seconds = bestSeconds([&] { (void)SQLFormatter::format(text, options); }, 7);
    return double(text.size()) / unitsPerMB / seconds;
}

// Calls per second formatting one short statement, a thousand calls per timed run.
double statementsPerSecond(const QString& statement) {
    const FormatOptions options = optionsFor(SQLFormatStyle::standard);
    if (!SQLFormatter::format(statement, options)) return 0;
    constexpr int calls = 1000;
    const double seconds = bestSeconds(
        [&] {
            for (int i = 0; i < calls; ++i)
                (void)SQLFormatter::format(statement, options);
        },
        7);
    return calls / seconds;
}

// The lexer's own throughput, as lex_bench reads it: into one token list whose memory is reused
// from run to run. A fresh list per run would time the kernel handing out its pages (tens of MB on a
// 4 MB script), which on some virtual machines costs several times the lexing and made the ratio
// compare the formatter with page faults rather than with the lexer. With it, the formatter's
// throughput on the same text in `style`, timed in turn with the lexing: {lex MB/s, format MB/s},
// the second 0 when the formatter refuses the text.
std::pair<double, double> lexAndFormatSpeed(const QString& text, SQLFormatStyle style) {
    const FormatOptions options = optionsFor(style);
    const bool formats = SQLFormatter::format(text, options).has_value();
    std::vector<Token> tokens;
    size_t count = 0;
    const auto [lexSeconds, formatSeconds] = bestSecondsInTurn(
        [&] {
            tokens.clear();
            Lexer::tokenizeInto(text, LexState::normal(), tokens);
            count += tokens.size();
        },
        [&] { (void)SQLFormatter::format(text, options); }, 7);
    const double mb = double(text.size()) / unitsPerMB;
    return {count > 0 ? mb / lexSeconds : 0, formats ? mb / formatSeconds : 0};
}

// The same lexing timed alone, seven runs back to back: printed beside the other, with the ratio to it,
// since the lexer reads its reused list faster when no formatter ran in between to take the caches.
double lexSpeedAlone(const QString& text) {
    std::vector<Token> tokens;
    size_t count = 0;
    const double seconds = bestSeconds(
        [&] {
            tokens.clear();
            Lexer::tokenizeInto(text, LexState::normal(), tokens);
            count += tokens.size();
        },
        7);
    return count > 0 ? double(text.size()) / unitsPerMB / seconds : 0;
}

// The same lexing into a fresh list each run, as Lexer::tokenize gives it: printed beside the other
// so the cost of the new pages stays visible.
double freshLexSpeed(const QString& text) {
    size_t count = 0;
    const double seconds = bestSeconds([&] { count += Lexer::tokenize(text).size(); }, 7);
    return count > 0 ? double(text.size()) / unitsPerMB / seconds : 0;
}

} // namespace

int main(int argc, char** argv) {
    const qsizetype mb = 1024 * 1024;
    // "--once": lex and format a 1 MB procedure script once each and print nothing, for counting
    // instructions under valgrind --tool=callgrind, which a shared machine does not disturb.
    if (argc > 1 && std::string_view(argv[1]) == "--once") {
        const QString text = procedureScript(mb);
        const bool lexed = !Lexer::tokenize(text).empty();
        return lexed && SQLFormatter::format(text, optionsFor(SQLFormatStyle::standard)) ? 0 : 1;
    }
    // "--profile": format a 4 MB procedure script twenty times and print nothing, for a sampling
    // profiler (perf record format_bench --profile) to see the formatter alone.
    if (argc > 1 && std::string_view(argv[1]) == "--profile") {
        const QString text = procedureScript(4 * mb);
        bool formatted = true;
        for (int i = 0; i < 20; ++i)
            formatted =
                formatted && SQLFormatter::format(text, optionsFor(SQLFormatStyle::standard)).has_value();
        return formatted ? 0 : 1;
    }
    bool ok = true;
    for (qsizetype size : {mb, 2 * mb, 4 * mb}) {
        const QString text = mixedScript(size);
        const double speed = formatSpeed(text, SQLFormatStyle::standard);
        ok = ok && speed > 0;
        std::printf("mixed statements, %.0f MB: %.2f MB/s%s\n", double(size) / unitsPerMB, speed,
                    speed > 0 ? "" : " (formatting failed)");
    }

    const QString statement = u"select id, name from dbo.Customers where region = N'EU' order by name"_s;
    const double perSecond = statementsPerSecond(statement);
    ok = ok && perSecond > 0;
    std::printf("one statement, %lld units: %.0f formats/s\n", static_cast<long long>(statement.size()),
                perSecond);

    const QString text = procedureScript(4 * mb);
    const auto [lex, standard] = lexAndFormatSpeed(text, SQLFormatStyle::standard);
    const double lexAlone = lexSpeedAlone(text);
    std::printf("procedures, %.2f MB, %lld lines: lexer %.2f MB/s into a reused token list (%.2f MB/s timed "
                "alone, %.2f MB/s into a new one)\n",
                double(text.size()) / unitsPerMB, static_cast<long long>(text.count(u'\n')), lex, lexAlone,
                freshLexSpeed(text));
    for (SQLFormatStyle style : allSQLFormatStyles) {
        const double speed = style == SQLFormatStyle::standard ? standard : formatSpeed(text, style);
        ok = ok && speed > 0;
        std::printf("procedures, %s: %.2f MB/s, %.3f of lexing%s\n", qPrintable(displayName(style)), speed,
                    lex > 0 ? speed / lex : 0.0, speed > 0 ? "" : " (formatting failed)");
    }
    std::printf("format/lex, the lexer timed alone: %.3f\n", lexAlone > 0 ? standard / lexAlone : 0.0);
    std::printf("format MB/s: %.2f\n", standard);
    std::printf("lex MB/s: %.2f\n", lex);
    std::printf("format/lex: %.3f\n", lex > 0 ? standard / lex : 0.0);
    return ok ? 0 : 1;
}

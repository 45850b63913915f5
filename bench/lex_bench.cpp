// Lexer speed: tokenizes a generated 10 MB T-SQL script and prints MB/s, then applies 1,000
// single-character edits to a 100,000-line script through the line cache and prints the median
// time per edit. Beside the speed it prints an anchor from the same run: the time to write as many
// tokens without lexing. The last line is "lex MB/s: X". Goals: > 400 MB/s, < 1,000 µs per edit.
#include "SQLKit/Lexing/Lexer.h"
#include "SQLKit/Lexing/LineLexCache.h"

#include <QRandomGenerator>
#include <QString>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

using namespace orvek;
using Clock = std::chrono::steady_clock;

namespace {

// A script of mixed DDL, DML, comments, strings and bracketed names, `statements` at a time until
// it holds at least `minUnits` UTF-16 units or `minLines` lines.
QString script(qsizetype minUnits, qsizetype minLines) {
    QString s;
    s.reserve(minUnits + 4096);
    qsizetype lines = 0;
    for (int i = 0; s.size() < minUnits || lines < minLines; ++i) {
        const QString n = QString::number(i);
        switch (i % 8) {
        case 0:
            s += QStringLiteral("CREATE TABLE [dbo].[Orders_") + n +
                 QStringLiteral(
                     "] (\n    [Id] INT IDENTITY(1,1) NOT NULL PRIMARY KEY,\n"
                     "    [Name] NVARCHAR(200) NOT NULL DEFAULT N'',\n"
                     "    [Amount] DECIMAL(18, 2) NULL,\n    [Created] DATETIME2 NOT NULL\n);\nGO\n");
            lines += 7;
            break;
        case 1:
            s += QStringLiteral("-- Totals per order, step ") + n + u'\n';
            lines += 1;
            break;
        case 2:
            s += QStringLiteral("SELECT o.[Id], o.Name, SUM(l.Amount) AS Total\nFROM dbo.Orders AS o\n"
                                "INNER JOIN dbo.Lines l ON l.OrderId = o.Id\n"
                                "WHERE o.Created >= '2024-01-01' AND o.Status <> N'Closed' AND o.Id > ") +
                 n + QStringLiteral("\nGROUP BY o.[Id], o.Name\nHAVING SUM(l.Amount) > 100.50;\n");
            lines += 6;
            break;
        case 3:
            s += QStringLiteral("/* Batch ") + n +
                 QStringLiteral(":\n   loads the staging rows; see the \"import\" notes. */\n");
            lines += 2;
            break;
        case 4:
            s += QStringLiteral("INSERT INTO dbo.T (a, b, c) VALUES (") + n +
                 QStringLiteral(", 'it''s here', 0x1F2E), (2, N'zwei', 1.5e3);\n");
            lines += 1;
            break;
        case 5:
            s += QStringLiteral("UPDATE t SET x = x + 1, @v = @@ROWCOUNT WHERE id = ") + n +
                 QStringLiteral(" AND [weird]]name] IS NOT NULL;\n");
            lines += 1;
            break;
        case 6:
            s += QStringLiteral("DECLARE @x INT = ") + n +
                 QStringLiteral(";\nIF @x > 0\nBEGIN\n    PRINT 'positive';\n    SET @x -= 1;\nEND\n");
            lines += 6;
            break;
        default:
            s += QStringLiteral("EXEC sp_executesql N'SELECT * FROM t WHERE id = @id', N'@id int', @id = ") +
                 n + QStringLiteral(";\nDELETE FROM #temp WHERE ts < DATEADD(day, -7, GETDATE());\n");
            lines += 2;
            break;
        }
    }
    return s;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

} // namespace

int main() {
    // Tokenizing speed, best of five runs (fifteen for the reused list): into a fresh token list, as
    // `Lexer::tokenize` does, and into a list whose memory is reused from run to run. The
    // first includes the kernel's cost of handing out some 100 MB of new pages, which on some
    // virtual machines outweighs the lexing itself; the second is the lexer's own speed.
    const QString big = script(10'000'000, 0);
    const double megabytes = double(big.size()) / 1e6;
    double bestFresh = 1e30;
    double bestReused = 1e30;
    size_t tokenCount = 0;
    std::vector<Token> reused;
    for (int run = 0; run < 5; ++run) {
        auto t0 = Clock::now();
        const auto tokens = Lexer::tokenize(big);
        bestFresh = std::min(bestFresh, std::chrono::duration<double>(Clock::now() - t0).count());
        tokenCount = tokens.size();

        // The reused list costs a few milliseconds a run, so it runs more often: on a busy machine
        // the best of fifteen is much steadier than the best of five.
        for (int again = 0; again < 3; ++again) {
            reused.clear();
            t0 = Clock::now();
            Lexer::tokenizeInto(big, LexState::normal(), reused);
            bestReused = std::min(bestReused, std::chrono::duration<double>(Clock::now() - t0).count());
        }
    }
    std::printf("script: %.2f MB (%lld UTF-16 units), %zu tokens\n", megabytes,
                static_cast<long long>(big.size()), tokenCount);
    std::printf("tokenize into a new list: %.1f ms, %.1f MB/s\n", bestFresh * 1e3, megabytes / bestFresh);
    std::printf("tokenize into a reused list: %.1f ms, %.1f MB/s\n", bestReused * 1e3,
                megabytes / bestReused);
    const double mbPerSecond = megabytes / bestReused;

    // The same without the whitespace tokens, as the formatter and the scope analysis lex.
    double bestWithoutSpaces = 1e30;
    for (int run = 0; run < 15; ++run) {
        reused.clear();
        const auto t0 = Clock::now();
        Lexer::tokenizeWithoutSpacesInto(big, LexState::normal(), reused);
        bestWithoutSpaces =
            std::min(bestWithoutSpaces, std::chrono::duration<double>(Clock::now() - t0).count());
    }
    std::printf("tokenize without spaces into a reused list: %.1f ms, %.1f MB/s, %zu tokens\n",
                bestWithoutSpaces * 1e3, megabytes / bestWithoutSpaces, reused.size());

    // The anchor, from this run on this machine: writing as many tokens into the same reused list
    // without lexing, the floor that memory sets. A busy machine slows both alike.
    double bestWrite = 1e30;
    for (int run = 0; run < 15; ++run) {
        reused.clear();
        const auto t0 = Clock::now();
        for (size_t i = 0; i < tokenCount; ++i)
            reused.push_back(Token{TokenKind(i % 12), {qsizetype(i), qsizetype(i + 1)}});
        bestWrite = std::min(bestWrite, std::chrono::duration<double>(Clock::now() - t0).count());
    }
    std::printf("anchor: writing %zu tokens into the reused list: %.1f ms; lexing takes %.2fx that\n",
                tokenCount, bestWrite * 1e3, bestReused / bestWrite);

    // Editing through the line cache: inserts and deletions of one character at random places.
    QString text = script(0, 100'000);
    {
        qsizetype at = -1;
        for (int i = 0; i < 100'000; ++i)
            at = text.indexOf(u'\n', at + 1);
        text.truncate(at + 1);
    }
    LineLexCache cache(text);
    QRandomGenerator rng(42);
    const char16_t typed[] = u"abcxyz_0123456789 (),=";
    std::vector<double> micros;
    micros.reserve(1000);
    for (int i = 0; i < 1000; ++i) {
        const qsizetype at = qsizetype(rng.bounded(qint64(text.size())));
        TextRange edited;
        qsizetype delta;
        if (i % 3 == 2 && text[at] != u'\n') {
            text.remove(at, 1);
            edited = {at, at};
            delta = -1;
        } else {
            text.insert(at, QChar(typed[rng.bounded(int(std::size(typed) - 1))]));
            edited = {at, at + 1};
            delta = 1;
        }
        const auto t0 = Clock::now();
        cache.update(text, edited, delta);
        micros.push_back(std::chrono::duration<double, std::micro>(Clock::now() - t0).count());
    }
    std::printf("line cache: 1000 single-character edits on %lld lines, median %.1f us, max %.1f us\n",
                static_cast<long long>(cache.lineCount()), median(micros),
                *std::max_element(micros.begin(), micros.end()));
    std::printf("edit median us: %.1f\n", median(micros));
    std::printf("lex MB/s: %.1f\n", mbPerSecond);
    return 0;
}

// Scope analysis and splitting speed. Runs ScopeAnalyzer::analyze at 1,000 caret positions of a
// 5,000-line script (once with a GO every few dozen lines, once as one batch without any GO) and
// prints the median time per analysis; then cuts a 10 MB script into batches and statements and
// prints MB/s. The last line is "analyze median us: X", for the one-batch script, the harder
// case. Goal: < 3,000 µs per analysis.
#include "SQLKit/Lexing/Lexer.h"
#include "SQLKit/Scope/ScopeAnalyzer.h"
#include "SQLKit/Structure/StatementSplitter.h"

#include <QRandomGenerator>
#include <QString>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

using namespace orvek;
using Clock = std::chrono::steady_clock;

namespace {

// A script of the statements completion meets (queries with joins and CTEs, DML, declarations,
// procedures, comments), until it holds `minUnits` UTF-16 units or `minLines` lines.
QString script(qsizetype minUnits, qsizetype minLines, bool withGo) {
    QString s;
    s.reserve(minUnits + 4096);
    qsizetype lines = 0;
    for (int i = 0; s.size() < minUnits || lines < minLines; ++i) {
        const qsizetype before = s.size();
        const QString n = QString::number(i);
        switch (i % 7) {
        case 0:
            s += QStringLiteral("DECLARE @from DATE = '2024-01-01', @limit INT = ") + n +
                 QStringLiteral(", @name NVARCHAR(50) = N'x';\n");
            break;
        case 1:
            s += QStringLiteral("-- totals per customer, step ") + n +
                 QStringLiteral(
                     "\nWITH totals (CustomerId, Total) AS (\n    SELECT l.CustomerId, SUM(l.Amount)\n"
                     "    FROM dbo.Lines AS l WITH (NOLOCK)\n    GROUP BY l.CustomerId\n)\n"
                     "SELECT c.Id, c.[Name], t.Total\nFROM dbo.Customers c\n"
                     "INNER JOIN totals t ON t.CustomerId = c.Id\n"
                     "WHERE c.Created >= @from AND c.Id IN (SELECT o.CustomerId FROM sales.Orders o)\n"
                     "ORDER BY t.Total DESC;\n");
            break;
        case 2:
            s += QStringLiteral(
                     "SELECT o.[Id], o.Name, SUM(l.Amount) AS Total\nFROM dbo.Orders AS o\n"
                     "LEFT JOIN dbo.Lines l ON l.OrderId = o.Id\nCROSS APPLY dbo.fnTax(o.Id) AS tx\n"
                     "WHERE o.Status <> N'Closed' AND o.Id > ") +
                 n + QStringLiteral("\nGROUP BY o.[Id], o.Name\nHAVING SUM(l.Amount) > 100.50;\n");
            break;
        case 3:
            s += QStringLiteral("INSERT INTO dbo.Audit (Id, Note, At) VALUES (") + n +
                 QStringLiteral(", 'it''s here', SYSDATETIME());\nUPDATE t SET x = x + 1 FROM dbo.T AS t "
                                "JOIN dbo.U u ON u.Id = t.UId WHERE t.Id = @limit;\n");
            break;
        case 4:
            s += QStringLiteral("IF @limit > 0\nBEGIN\n    DELETE FROM #work WHERE Id < @limit;\n"
                                "    PRINT 'trimmed';\nEND\nELSE\n    SELECT 1;\n");
            break;
        case 5:
            s += QStringLiteral("/* staging ") + n +
                 QStringLiteral(
                     ":\n   rows are merged below. */\nMERGE dbo.Target AS tgt USING (SELECT Id, Val "
                     "FROM dbo.Stage) AS src ON tgt.Id = src.Id\nWHEN MATCHED THEN UPDATE SET "
                     "tgt.Val = src.Val\nWHEN NOT MATCHED THEN INSERT (Id, Val) VALUES (src.Id, "
                     "src.Val);\n");
            break;
        default:
            s += withGo ? QStringLiteral("GO\n")
                        : QStringLiteral("EXEC dbo.usp_Log @msg = N'step ") + n + QStringLiteral("';\n");
            break;
        }
        lines += QStringView(s).sliced(before).count(u'\n');
    }
    return s;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// Median microseconds of analyze at 1,000 carets spread over the text, each right after a
// character that is not a line break (where completion is asked for).
double analyzeMedian(const QString& text) {
    QRandomGenerator random(42);
    std::vector<double> times;
    times.reserve(1000);
    qsizetype sink = 0;
    while (times.size() < 1000) {
        const qsizetype caret = 1 + qsizetype(random.bounded(quint32(text.size())));
        if (text[caret - 1] == u'\n') continue;
        const auto start = Clock::now();
        const AnalysisResult r = ScopeAnalyzer::analyze(text, caret);
        times.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
        sink += qsizetype(r.scope.size()) + r.prefix.size();
    }
    if (sink < 0) std::printf("%lld\n", static_cast<long long>(sink));
    return median(times);
}

qsizetype lineCount(const QString& text) {
    return text.count(u'\n') + 1;
}

} // namespace

int main() {
    const QString withGo = script(0, 5000, true);
    const QString oneBatch = script(0, 5000, false);
    const double goMedian = analyzeMedian(withGo);
    std::printf("analyze, %lld lines, GO every ~40 lines: median %.1f us\n",
                static_cast<long long>(lineCount(withGo)), goMedian);
    const double batchMedian = analyzeMedian(oneBatch);
    std::printf("analyze, %lld lines, one batch: median %.1f us\n",
                static_cast<long long>(lineCount(oneBatch)), batchMedian);

    const QString big = script(10 * 1024 * 1024 / 2, 0, true); // 10 MB of UTF-16
    const std::vector<Token> tokens = Lexer::tokenize(big);
    const double megabytes = double(big.size()) * 2 / (1024.0 * 1024.0);
    std::vector<double> rates;
    size_t statementCount = 0;
    size_t batchCount = 0;
    for (int run = 0; run < 5; ++run) {
        const auto start = Clock::now();
        const std::vector<Batch> batches = StatementSplitter::batches(tokens, big);
        statementCount = 0;
        for (const Batch& b : batches)
            statementCount += StatementSplitter::statements(tokens, big, b).size();
        batchCount = batches.size();
        rates.push_back(megabytes / std::chrono::duration<double>(Clock::now() - start).count());
    }
    std::printf("split %.1f MB (%zu tokens) into %zu batches and %zu statements: median %.1f MB/s\n",
                megabytes, tokens.size(), batchCount, statementCount, median(rates));
    std::printf("analyze median us: %.1f\n", batchMedian);
    return 0;
}

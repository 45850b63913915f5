// Code analysis speed. Builds the analysis context and runs the 29 built-in rules over a generated
// 5,000-line script (procedures, queries with joins and CTEs, DML, declarations compared with
// columns, cursors, GO batches), once without a catalog snapshot and once with a 680-table one,
// beside the lexer alone on the same text (the floor of any analysis). Prints the median of several
// runs: the lexer, the context, the five slowest rules and the totals. The last line is
// "rules 5k lines ms: X" without a snapshot. Goal: X < 40; with the snapshot < 120 ms.
#include "SQLKit/Analysis/AnalysisContext.h"
#include "SQLKit/Analysis/OrvekRules.h"
#include "SQLKit/Analysis/SSDTRules.h"
#include "SQLKit/Lexing/Lexer.h"

#include <QString>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <vector>

using namespace orvek;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int tableCount = 680;

QString table(int i) {
    return QStringLiteral("dbo.T") + QString::number(i % tableCount);
}

QString script(int minLines) {
    QString s;
    int lines = 0;
    for (int i = 0; lines < minLines; ++i) {
        const QString n = QString::number(i);
        const QString a = table(i);
        const QString b = table(i * 7 + 3);
        QString part;
        switch (i % 8) {
        case 0:
            part = QStringLiteral("CREATE OR ALTER PROCEDURE dbo.GetRows") + n +
                   QStringLiteral(
                       "\n    @Id int,\n    @Code nvarchar(20) = NULL\nAS\nBEGIN\n    SET NOCOUNT ON;\n"
                       "    SELECT a.Id, a.Name, b.Amount\n    FROM ") +
                   a + QStringLiteral(" AS a\n    INNER JOIN ") + b +
                   QStringLiteral(
                       " AS b ON b.Id = a.Id\n    WHERE a.Id = @Id AND (@Code IS NULL OR a.Code = @Code)\n"
                       "    ORDER BY a.Name;\nEND\nGO\n");
            break;
        case 1:
            part =
                QStringLiteral("-- totals, step ") + n +
                QStringLiteral("\nWITH totals (Id, Total) AS (\n    SELECT l.Id, SUM(l.Amount)\n    FROM ") +
                a +
                QStringLiteral(
                    " AS l WITH (NOLOCK)\n    GROUP BY l.Id\n)\nSELECT c.Id, c.[Name], t.Total\nFROM ") +
                b +
                QStringLiteral(
                    " c\nINNER JOIN totals t ON t.Id = c.Id\n"
                    "WHERE c.Created >= '2024-01-01' AND YEAR(c.Created) = 2024\nORDER BY 2 DESC;\n");
            break;
        case 2:
            part = QStringLiteral("DECLARE @v") + n + QStringLiteral(" int = '") + n +
                   QStringLiteral("', @name") + n + QStringLiteral(" nvarchar(50) = N'x', @day") + n +
                   QStringLiteral(" date;\nSELECT Id, Name FROM ") + a + QStringLiteral(" WHERE Code = @v") +
                   n + QStringLiteral(" AND Name = @name") + n + QStringLiteral(" AND Created = @day") + n +
                   QStringLiteral(";\n");
            break;
        case 3:
            part = QStringLiteral("INSERT INTO ") + a + QStringLiteral(" (Id, Name, Amount) VALUES (") + n +
                   QStringLiteral(", 'it''s here', 1.5);\nUPDATE t SET Amount = Amount + 1 FROM ") + b +
                   QStringLiteral(" AS t JOIN ") + a + QStringLiteral(" u ON u.Id = t.Id WHERE t.Id = ") + n +
                   QStringLiteral(";\nDELETE FROM ") + a + QStringLiteral(" WHERE Name = NULL;\n");
            break;
        case 4:
            part = QStringLiteral("IF EXISTS (SELECT * FROM ") + a +
                   QStringLiteral(" WHERE Id NOT IN (SELECT Id FROM ") + b +
                   QStringLiteral("))\nBEGIN\n    SELECT TOP 10 * FROM ") + a +
                   QStringLiteral(
                       " WHERE Name LIKE '%x';\n    PRINT 'found';\nEND\nELSE\n    SELECT @@IDENTITY;\n");
            break;
        case 5:
            part = QStringLiteral(
                       "BEGIN TRY\n    BEGIN TRAN;\n    EXEC sys.sp_executesql N'SELECT 1 WHERE 1 = @p', "
                       "N'@p int', @p = ") +
                   n +
                   QStringLiteral(";\n    COMMIT;\nEND TRY\nBEGIN CATCH\n    IF @@TRANCOUNT > 0 ROLLBACK;\n"
                                  "    THROW;\nEND CATCH;\n");
            break;
        case 6:
            part = QStringLiteral("DECLARE c") + n +
                   QStringLiteral(" CURSOR LOCAL FAST_FORWARD FOR SELECT Id FROM ") + a +
                   QStringLiteral(";\nOPEN c") + n + QStringLiteral(";\nFETCH NEXT FROM c") + n +
                   QStringLiteral(" INTO @id;\nCLOSE c") + n + QStringLiteral(";\nDEALLOCATE c") + n +
                   QStringLiteral(";\nSELECT a.Id FROM ") + a + QStringLiteral(" a, ") + b +
                   QStringLiteral(" b WHERE a.Id = b.Id;\n");
            break;
        default:
            part = QStringLiteral("CREATE TABLE dbo.[Work ") + n +
                   QStringLiteral("] (\n    Id int NOT NULL PRIMARY KEY,\n    [Key] varchar(2) NULL,\n"
                                  "    Notes ntext NULL\n);\nSELECT * INTO dbo.Copy") +
                   n + QStringLiteral(" FROM ") + a + QStringLiteral(";\nGO\n");
            break;
        }
        s += part;
        lines += int(part.count(u'\n'));
    }
    return s;
}

SchemaSnapshot catalog() {
    SchemaSnapshot s;
    s.defaultSchema = QStringLiteral("dbo");
    for (int i = 0; i < tableCount; ++i) {
        SchemaObject t{
            QStringLiteral("dbo"), QStringLiteral("T") + QString::number(i), SchemaObjectKind::table, {}};
        t.columns = {{QStringLiteral("Id"), QStringLiteral("int")},
                     {QStringLiteral("Code"), QStringLiteral("nvarchar(20)")},
                     {QStringLiteral("Name"), QStringLiteral("varchar(50)")},
                     {QStringLiteral("Created"), QStringLiteral("date")},
                     {QStringLiteral("Amount"), QStringLiteral("decimal(18, 2)")}};
        s.objects.push_back(std::move(t));
    }
    return s;
}

double ms(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

struct Run {
    double lexer = 0;
    double context = 0;
    double total = 0;
    size_t findings = 0;
    std::map<QString, double> perRule;
};

Run measure(const QString& text, const std::optional<SchemaSnapshot>& schema,
            const std::vector<BuiltInRule>& rules, int repeats) {
    std::vector<double> lexer, context, total;
    std::map<QString, std::vector<double>> perRule;
    size_t findings = 0;
    for (int r = 0; r < repeats; ++r) {
        auto t0 = Clock::now();
        const auto tokens = Lexer::tokenize(text);
        lexer.push_back(ms(Clock::now() - t0));
        (void)tokens;

        const auto start = Clock::now();
        const AnalysisContext c(text, schema);
        context.push_back(ms(Clock::now() - start));
        findings = 0;
        for (const BuiltInRule& rule : rules) {
            const auto t = Clock::now();
            findings += rule.check(c).size();
            perRule[rule.id()].push_back(ms(Clock::now() - t));
        }
        total.push_back(ms(Clock::now() - start));
    }
    Run out{median(lexer), median(context), median(total), findings, {}};
    for (auto& [id, times] : perRule)
        out.perRule[id] = median(times);
    return out;
}

void print(const char* label, const Run& r) {
    std::printf("%s: lexer %.2f ms, context %.2f ms, context and 29 rules %.2f ms, %zu findings\n", label,
                r.lexer, r.context, r.total, r.findings);
    std::vector<std::pair<double, QString>> slowest;
    for (const auto& [id, t] : r.perRule)
        slowest.emplace_back(t, id);
    std::sort(slowest.rbegin(), slowest.rend());
    for (size_t i = 0; i < 5 && i < slowest.size(); ++i)
        std::printf("  %s %.2f ms\n", qPrintable(slowest[i].second), slowest[i].first);
}

} // namespace

int main() {
    const QString text = script(5000);
    std::vector<BuiltInRule> rules = SSDTRules::all();
    for (const BuiltInRule& r : OrvekRules::all())
        rules.push_back(r);
    std::printf("script: %lld lines, %lld UTF-16 units, %zu rules\n", (long long)text.count(u'\n') + 1,
                (long long)text.size(), rules.size());

    const Run with = measure(text, catalog(), rules, 5);
    print("with a 680-table snapshot", with);
    std::printf("rules 5k lines with snapshot ms: %.2f\n", with.total);
    const Run without = measure(text, std::nullopt, rules, 7);
    print("without a snapshot", without);
    std::printf("rules 5k lines ms: %.2f\n", without.total);
    return 0;
}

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

#include "analysis_script.h"

#include <QString>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <vector>

using namespace orvek;
using Clock = std::chrono::steady_clock;

using namespace orvek::bench;

namespace {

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

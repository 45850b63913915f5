// The whole code analysis as the editor runs it: CodeAnalyzer::analyze over the generated
// 5,000-line script with the 29 built-in rules, three regular-expression rules and one small
// JavaScript rule. Prints the median of several runs per analysis, then per JavaScript evaluation in
// each form of the context (its data, then the engine's start, the context and the rule), and, when
// sqlfluff is installed, `sqlfluff lint --dialect tsql` on the same script as a peer's figure. The
// last line is "analyzer 5k lines ms: X". Goal: X < 80; one JavaScript evaluation < 150 ms.
#include "SQLKit/Analysis/AnalysisContext.h"
#include "SQLKit/Analysis/CodeAnalyzer.h"
#include "SQLKit/Analysis/JavaScriptRuleRunner.h"

#include "analysis_script.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <vector>

using namespace orvek;
using namespace Qt::Literals::StringLiterals;
using Clock = std::chrono::steady_clock;

namespace {

double ms(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

AnalysisConfig config() {
    AnalysisConfig c;
    c.customRules = {
        {u"NoSelectStar"_s, u"Name the columns"_s, AnalysisSeverity::warning,
         CustomRuleSpec::Scope::statement, u"select\\s+\\*"_s},
        {u"NoPrint"_s, u"PRINT in production code"_s, AnalysisSeverity::info,
         CustomRuleSpec::Scope::statement, u"^\\s*print\\b"_s},
        {u"TranInTry"_s, u"Transactions belong in TRY"_s, AnalysisSeverity::warning,
         CustomRuleSpec::Scope::batch, u"begin\\s+tran"_s, u"begin\\s+try"_s},
    };
    CustomRuleSpec js{u"NoGoto"_s, u"No GOTO"_s};
    js.js = u"return ctx.tokens.filter(t => t.kind === 'keyword' && t.text.toUpperCase() === 'GOTO')"
            u".map(t => ({offset: t.offset, length: t.length}));"_s;
    c.customRules.push_back(js);
    return c;
}

} // namespace

int main() {
    JavaScriptRuleRunner::setUpEngine(); // before any thread, as the application does
    const QString text = bench::script(5000);
    const AnalysisConfig cfg = config();
    std::printf(
        "script: %lld lines, %lld UTF-16 units, 29 built-in rules, 3 regex rules, 1 JavaScript rule\n",
        (long long)text.count(u'\n') + 1, (long long)text.size());

    // Every form of the context: the JSON that rule authors read about and the compact text, which the
    // engine builds whole and freezes before the rule runs, then the packed one the analysis hands the
    // engine, built as the rule reads it. The JSON forms are the anchor of the packed one's figure.
    enum class Form { json, compact, packed };
    double compactTotal = 0, packedTotal = 0;
    for (const Form form : {Form::json, Form::compact, Form::packed}) {
        std::vector<double> data, evaluation;
        for (int r = 0; r < 7; ++r) {
            const AnalysisContext ctx(text);
            ctx.units(); // the analysis has made them before it hands the rules their context
            auto t0 = Clock::now();
            QString json;
            std::shared_ptr<const JavaScriptRuleRunner::PackedContext> packed;
            if (form == Form::packed)
                packed = std::make_shared<const JavaScriptRuleRunner::PackedContext>(
                    JavaScriptRuleRunner::packedContextData(ctx));
            else
                json = form == Form::compact ? JavaScriptRuleRunner::compactContextData(ctx)
                                             : JavaScriptRuleRunner::contextData(ctx);
            data.push_back(ms(Clock::now() - t0));
            t0 = Clock::now();
            const QString& rule = *cfg.customRules.back().js;
            const auto e = packed ? JavaScriptRuleRunner::evaluate(rule, packed, JavaScriptRuleRunner::budget)
                                  : JavaScriptRuleRunner::evaluate(rule, json, JavaScriptRuleRunner::budget);
            evaluation.push_back(ms(Clock::now() - t0));
            if (e.kind != JavaScriptRuleRunner::Evaluation::Kind::value)
                std::printf("  evaluation did not give a value\n");
        }
        const char* name = form == Form::json ? "JSON" : form == Form::compact ? "compact" : "packed";
        std::printf("JavaScript, %s context: data %.2f ms, evaluation (engine, context, rule) %.2f ms\n",
                    name, median(data), median(evaluation));
        if (form == Form::compact) compactTotal = median(data) + median(evaluation);
        if (form == Form::packed) packedTotal = median(data) + median(evaluation);
    }
    std::printf("JavaScript evaluation ms: %.2f (compact context built whole: %.2f)\n", packedTotal,
                compactTotal);

    std::vector<double> total;
    size_t findings = 0;
    for (int r = 0; r < 7; ++r) {
        JavaScriptRuleSession session;
        const auto t0 = Clock::now();
        const auto found = CodeAnalyzer::analyze(text, std::nullopt, cfg, std::nullopt, session);
        total.push_back(ms(Clock::now() - t0));
        findings = found.size();
    }

    // The same analysis without the JavaScript rule: the built-in and regular-expression rules alone,
    // which the JavaScript rule runs beside. The whole analysis takes the longer of the two paths.
    AnalysisConfig withoutJavaScript = cfg;
    withoutJavaScript.customRules.pop_back();
    std::vector<double> alone;
    for (int r = 0; r < 7; ++r) {
        JavaScriptRuleSession session;
        const auto t0 = Clock::now();
        CodeAnalyzer::analyze(text, std::nullopt, withoutJavaScript, std::nullopt, session);
        alone.push_back(ms(Clock::now() - t0));
    }
    std::printf("analysis without the JavaScript rule ms: %.2f\n", median(alone));

    const QString sqlfluff = QStandardPaths::findExecutable(u"sqlfluff"_s);
    if (sqlfluff.isEmpty()) {
        std::printf("sqlfluff: not installed\n");
    } else {
        QTemporaryDir dir;
        QFile file(dir.filePath(u"script.sql"_s));
        if (dir.isValid() && file.open(QIODevice::WriteOnly)) {
            file.write(text.toUtf8());
            file.close();
            QProcess p;
            const auto t0 = Clock::now();
            p.start(sqlfluff, {u"lint"_s, u"--dialect"_s, u"tsql"_s, u"--nofail"_s, file.fileName()});
            p.waitForFinished(600'000);
            std::printf("sqlfluff lint --dialect tsql: %.0f ms\n", ms(Clock::now() - t0));
        }
    }
    std::printf("analysis: %zu diagnostics\n", findings);
    std::printf("analyzer 5k lines ms: %.2f\n", median(total));
    return 0;
}

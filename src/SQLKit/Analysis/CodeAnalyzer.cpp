/*
 * Runs three families of rules over one text and merges what they find into one sorted list. The
 * JavaScript rules start first, the regular-expression rules get a thread of their own if there
 * are some, and the built-in rules run on the calling thread. Findings of all three pass the same
 * suppression test before they become diagnostics; texts about problems skip it and go in last.
 * The registry is built on first use, and title and explanation ask it before they turn to the
 * custom rules.
 */
#include "SQLKit/Analysis/CodeAnalyzer.h"

#include "SQLKit/Analysis/AnalysisContext.h"
#include "SQLKit/Analysis/AnalysisSuppressions.h"
#include "SQLKit/Analysis/CustomRuleRunner.h"
#include "SQLKit/Analysis/JavaScriptRuleRunner.h"
#include "SQLKit/Analysis/OrvekRules.h"
#include "SQLKit/Analysis/SSDTRules.h"

#include <QHash>
#include <algorithm>
#include <future>

using namespace Qt::Literals::StringLiterals;

namespace orvek {

namespace {

// Keys are the ids as the rules spell them, while rule() looks up in upper case, so a built-in id
// must have no lower-case letters to be found. The static is filled by the first caller; other
// threads that arrive meanwhile wait for it.
const QHash<QString, const AnalysisRule*>& byID() {
    static const QHash<QString, const AnalysisRule*> map = [] {
        QHash<QString, const AnalysisRule*> out;
        for (const AnalysisRule* r : CodeAnalyzer::builtInRules())
            out.insert(r->id(), r);
        return out;
    }();
    return map;
}

SQLDiagnostic findingDiagnostic(const AnalysisFinding& f, AnalysisSeverity severity, bool keepFix) {
    SQLDiagnostic d;
    d.range = f.range;
    // A severity without an editor counterpart becomes a warning. analyze drops findings that are
    // off before it calls this.
    d.severity = diagnostic(severity).value_or(SQLDiagnostic::Severity::warning);
    d.message = f.message;
    d.source = SQLDiagnostic::Source::analysis;
    d.ruleID = f.ruleID;
    // Only JavaScript findings keep their fix: quickFixes runs the built-in rules again to get
    // theirs, but it doesn't run scripts.
    if (keepFix) d.fix = f.fix;
    return d;
}

// Over the first line: its length without the line break, at least 1, at most the text.
SQLDiagnostic problemDiagnostic(const QString& problem, const QString& text) {
    qsizetype lineEnd = text.indexOf(u'\n');
    if (lineEnd < 0) lineEnd = text.size();
    while (lineEnd > 0 && (text[lineEnd - 1] == u'\r' || text[lineEnd - 1] == u'\n'))
        --lineEnd;
    SQLDiagnostic d;
    // For "AB\r\nC" the break is found at 3, the loop steps back to 2 and the range is 0 to 2. A
    // text that opens with a line break gives 0 to 1, and an empty one 0 to 0.
    d.range = {0, std::min(text.size(), std::max<qsizetype>(1, lineEnd))};
    d.severity = SQLDiagnostic::Severity::warning;
    d.message = problem;
    d.source = SQLDiagnostic::Source::analysis;
    return d;
}

const CustomRuleSpec* customRule(QStringView ruleID, const AnalysisConfig* config) {
    if (!config) return nullptr;
    // Both sides are upper-cased, so case doesn't matter. Of two custom rules with the same id,
    // the earlier one in the configuration wins.
    const QString key = ruleID.toString().toUpper();
    for (const CustomRuleSpec& r : config->customRules)
        if (r.id.toUpper() == key) return &r;
    return nullptr;
}

} // namespace

// The list holds addresses of elements in the two all() collections, so those must stay in place
// for as long as the program uses the rules.
const std::vector<const AnalysisRule*>& CodeAnalyzer::builtInRules() {
    static const std::vector<const AnalysisRule*> rules = [] {
        std::vector<const AnalysisRule*> out;
        for (const BuiltInRule& r : SSDTRules::all())
            out.push_back(&r);
        for (const BuiltInRule& r : OrvekRules::all())
            out.push_back(&r);
        return out;
    }();
    return rules;
}

const AnalysisRule* CodeAnalyzer::rule(QStringView id) {
    return byID().value(id.toString().toUpper(), nullptr);
}

std::vector<SQLDiagnostic> CodeAnalyzer::analyze(const QString& text,
                                                 const std::optional<SchemaSnapshot>& schema,
                                                 const AnalysisConfig& config,
                                                 const std::optional<QString>& database,
                                                 JavaScriptRuleSession& jsSession) {
    // The JavaScript rules run in their own engine while the other rules run here. The engine starts
    // on the text before the analysis context is built, and gets the statements once it is.
    auto javaScript = JavaScriptRuleRunner::start(config.customRules, text, config.severities, jsSession,
                                                  JavaScriptRuleRunner::budget);
    const AnalysisContext context(text, schema, database);
    javaScript.provide(context);
    const auto line = [&context](qsizetype offset) { return context.line(offset); };
    const AnalysisSuppressions suppressions(context.tokens(), text, line, text.size());
    const auto silenced = [&](const AnalysisFinding& f) {
        // A finding over several lines is judged by the line it starts on.
        return suppressions.suppresses(f.ruleID, f.range.start, context.line(f.range.start));
    };

    // The regular-expression rules read only the text with its strings and comments blanked, the
    // statements and the batches: with those made here, the rules run on a thread of their own while
    // the built-in rules run on this one.
    std::future<CustomRuleOutcome> custom;
    if (std::any_of(config.customRules.begin(), config.customRules.end(),
                    [](const CustomRuleSpec& r) { return !r.isJavaScript(); })) {
        context.masked();
        context.units();
        // The lambda refers to context and config, so it must end before they go. get() below
        // waits for it; if an exception leaves analyze earlier, the destructor of a future made by
        // std::async waits too, and custom is destroyed before context.
        custom = std::async(std::launch::async, [&context, &config] {
            return CustomRuleRunner::run(config.customRules, context, config.severities,
                                         CustomRuleRunner::budget);
        });
    }

    std::vector<SQLDiagnostic> out;
    // Problems of the configuration come first, then those of the regular-expression rules, then
    // those of the JavaScript rules.
    QStringList problems = config.problems;
    const bool hasSchema = schema.has_value();
    for (const AnalysisRule* r : builtInRules()) {
        const auto configured = config.severities.constFind(r->id());
        const bool isConfigured = configured != config.severities.constEnd();
        const AnalysisSeverity ruleSeverity =
            isConfigured ? configured.value() : r->defaultSeverity(hasSchema);
        // A rule that is off isn't run at all, so a severity carried by one of its findings can't
        // bring it back.
        if (ruleSeverity == AnalysisSeverity::off) continue;
        for (const AnalysisFinding& f : r->check(context)) {
            // A configured severity beats the finding's own, which beats the rule's default.
            const AnalysisSeverity severity = isConfigured ? ruleSeverity : f.severity.value_or(ruleSeverity);
            if (severity == AnalysisSeverity::off || silenced(f)) continue;
            out.push_back(findingDiagnostic(f, severity, false));
        }
    }

    // Called on this thread after the built-in loop, so no other thread touches out. The
    // severities come from the runners and are used as they are.
    const auto take = [&](CustomRuleOutcome outcome, bool keepFix) {
        for (const auto& [f, severity] : outcome.findings)
            if (severity != AnalysisSeverity::off && !silenced(f))
                out.push_back(findingDiagnostic(f, severity, keepFix));
        problems += outcome.problems;
    };
    // Without regular-expression rules no thread was started and the future is invalid; get() on
    // it would be an error, so an empty outcome stands in.
    take(custom.valid() ? custom.get() : CustomRuleOutcome{}, false);
    take(javaScript.wait(), true);

    for (const QString& p : problems)
        out.push_back(problemDiagnostic(p, text));
    // Stable, so findings with equal ranges keep the order they were added in: built-in, regular
    // expression, JavaScript, problems. Of 0 to 5 and 0 to 1, the shorter comes first.
    std::stable_sort(out.begin(), out.end(), [](const SQLDiagnostic& a, const SQLDiagnostic& b) {
        if (a.range.start != b.range.start) return a.range.start < b.range.start;
        return a.range.end < b.range.end;
    });
    return out;
}

std::optional<QString> CodeAnalyzer::title(QStringView ruleID, const AnalysisConfig* config) {
    if (const AnalysisRule* r = rule(ruleID)) return r->title();
    if (const CustomRuleSpec* c = customRule(ruleID, config))
        return c->message.isEmpty() ? std::nullopt : std::optional(c->message);
    return std::nullopt;
}

std::optional<QString> CodeAnalyzer::explanation(QStringView ruleID, const AnalysisConfig* config) {
    if (const AnalysisRule* r = rule(ruleID)) return r->explanation();
    // Unlike title, this gives the message even when it is empty, so a custom rule that is found
    // always yields a value.
    if (const CustomRuleSpec* c = customRule(ruleID, config)) return c->explanation.value_or(c->message);
    return std::nullopt;
}

} // namespace orvek

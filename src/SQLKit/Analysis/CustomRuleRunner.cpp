/*
 * Applies each regular-expression rule to the masked text and pairs its findings with the severity
 * in force. A rule's matches come from one search over the whole text or from one search per
 * scope, then the unless pattern can excuse a scope as a whole. All searches of a rule share one
 * RuleClock; once it runs out, the rule yields a problem text in place of its findings and the
 * next rule starts on a fresh clock. The clock reads the processor time of the calling thread, so
 * a run has to stay on one thread.
 */
#include "SQLKit/Analysis/CustomRuleRunner.h"

#include "SQLKit/Analysis/AnalysisContext.h"
#include "SQLKit/Text/Regex.h"

#include <time.h>

using namespace Qt::Literals::StringLiterals;

namespace orvek {

namespace {

constexpr qsizetype maxTextLength = 1'000'000;
// The exact limit for one search. A rule's findings are counted only after each scope, so they can
// pass it: 999 findings and a scope with 10 more make 1009.
constexpr size_t maxMatches = 1000;

// Constructs whose meaning depends on where the search starts or ends: such patterns run inside
// each scope instead of once over the whole text.
bool positionSensitive(const QString& pattern) {
    // A plain search in the pattern's text, which errs towards the slower way: "[^a]" holds a "^"
    // and runs per scope although it doesn't depend on position.
    for (QStringView s : {u"^", u"$", u"\\A", u"\\Z", u"\\z", u"\\b", u"\\B", u"(?"})
        if (pattern.contains(s)) return true;
    return false;
}

// The processor time this thread has used. A rule's budget, an algorithm deadline, counts the work
// its pattern costs, not the wall clock: on a machine busy with a build, a pattern that is cheap
// still runs to its end.
std::chrono::nanoseconds threadTime() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return std::chrono::seconds(t.tv_sec) + std::chrono::nanoseconds(t.tv_nsec);
}

// The clock of one rule, shared by all its searches.
struct RuleClock {
    std::chrono::nanoseconds started{threadTime()};
    std::chrono::nanoseconds budget;
    quint64 callbacks = 0;
    // Once set it stays set, and what the searches have gathered so far is incomplete and must not
    // be reported.
    bool timedOut = false;
    bool overBudget() const { return threadTime() - started > budget; }
};

std::vector<TextRange> matches(const Regex& pattern, QStringView text, TextRange range, bool first,
                               RuleClock& clock) {
    std::vector<TextRange> out;
    pattern.enumerate(text, range, [&](const RegexMatch* match) {
        ++clock.callbacks;
        // The clock is read on every 1024th callback only, to keep its cost low. Callbacks add up
        // over all searches of the rule, so many small scopes reach the check as well.
        if (clock.callbacks % 1024 == 0 && clock.overBudget()) {
            clock.timedOut = true;
            return false;
        }
        // A call without a match still counts towards the clock, and the search goes on.
        if (!match) return true;
        out.push_back(match->range);
        return !first && out.size() < maxMatches;
    });
    return out;
}

} // namespace

std::vector<TextRange> CustomRuleRunner::scopes(CustomRuleSpec::Scope scope, const AnalysisContext& ctx) {
    std::vector<TextRange> out;
    switch (scope) {
    case CustomRuleSpec::Scope::statement:
        // The end of u.code is exclusive, so end - 1 is its last position; this needs units with
        // at least one.
        for (const AnalysisUnit& u : ctx.units())
            out.push_back({ctx.rangeAt(u.code.start).start, ctx.rangeAt(u.code.end - 1).end});
        break;
    case CustomRuleSpec::Scope::batch:
        for (const Batch& b : ctx.batches())
            out.push_back(b.range);
        break;
    case CustomRuleSpec::Scope::file:
        out.push_back({0, ctx.text().size()});
        break;
    }
    return out;
}

CustomRuleOutcome CustomRuleRunner::run(const std::vector<CustomRuleSpec>& rules, const AnalysisContext& ctx,
                                        const QHash<QString, AnalysisSeverity>& severities,
                                        std::chrono::nanoseconds budget) {
    CustomRuleOutcome outcome;
    const auto effective = [&](const CustomRuleSpec& r) {
        // The configured severity, looked up by the upper-cased id, beats the rule's own, so the
        // keys of severities must be in upper case.
        return severities.value(r.id.toUpper(), r.severity);
    };
    std::vector<const CustomRuleSpec*> kept;
    for (const CustomRuleSpec& r : rules)
        if (!r.isJavaScript() && effective(r) != AnalysisSeverity::off) kept.push_back(&r);
    if (kept.empty()) return outcome;
    const QString& masked = ctx.masked();
    // One problem text stands for all the rules here, and none of them runs.
    if (masked.size() > maxTextLength) {
        outcome.problems.push_back(u"Custom rules skipped: the script is over "_s + QString::number(1) +
                                   u"M characters"_s);
        return outcome;
    }
    const qsizetype length = masked.size();
    Regex::Options options;
    options.caseInsensitive = true;
    options.multiline = true;

    for (const CustomRuleSpec* rule : kept) {
        if (auto problem = rule->problem()) {
            outcome.problems.push_back(*problem);
            continue;
        }
        const auto match = Regex::compile(rule->match, options);
        // problem() has compiled the pattern already, but without multiline, so the result is
        // tested again.
        if (!match) continue;
        std::optional<Regex> unless;
        if (rule->unless && !rule->unless->isEmpty())
            if (auto u = Regex::compile(*rule->unless, options)) unless = std::move(*u);
        const AnalysisSeverity severity = effective(*rule);
        // Started after compiling, so the budget covers the searches only.
        RuleClock clock{threadTime(), budget};

        const bool perScope = positionSensitive(rule->match);
        std::vector<TextRange> whole;
        if (!perScope) whole = matches(*match, masked, {0, length}, false, clock);
        size_t cursor = 0;
        std::vector<AnalysisFinding> found;
        for (const TextRange& scope : scopes(rule->scope, ctx)) {
            if (clock.timedOut) break;
            std::vector<TextRange> inScope;
            if (perScope) {
                inScope = matches(*match, masked, scope, false, clock);
            } else {
                // The cursor only moves forward, which relies on matches and scopes both being in
                // text order. With scopes 0 to 10 and 12 to 20 and matches 2 to 4, 9 to 13 and 14
                // to 15, the first scope gets 2 to 4 and the second 14 to 15; 9 to 13 lies wholly
                // in neither and is dropped.
                while (cursor < whole.size() && whole[cursor].start < scope.start)
                    ++cursor;
                for (size_t i = cursor; i < whole.size() && whole[i].end <= scope.end; ++i)
                    inScope.push_back(whole[i]);
            }
            if (clock.timedOut) break;
            if (!inScope.empty() && unless) {
                // One hit is enough to excuse the scope. A rule that matches DELETE unless WHERE
                // reports nothing for a statement with both.
                const bool excused = !matches(*unless, masked, scope, true, clock).empty();
                if (clock.timedOut) break;
                if (excused) inScope.clear();
            }
            for (const TextRange& m : inScope) {
                // An empty match is widened to one character to be visible: 7 to 7 becomes 7 to 8,
                // but stays as it is at the end of the text.
                const qsizetype end = std::max(m.end, std::min(m.start + 1, length));
                found.push_back({{m.start, end}, rule->id, rule->message, std::nullopt, std::nullopt});
            }
            if (found.size() >= maxMatches) break;
        }
        if (clock.timedOut) {
            const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(budget).count();
            outcome.problems.push_back(u"Custom rule '"_s + rule->id +
                                       u"' skipped: its pattern took over "_s + QString::number(ms) +
                                       u" ms on this script"_s);
            continue;
        }
        for (AnalysisFinding& f : found)
            outcome.findings.emplace_back(std::move(f), severity);
    }
    return outcome;
}

} // namespace orvek

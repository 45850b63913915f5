/*
 * Runs a rule under edit through CodeAnalyzer and turns the diagnostics into text for the sheets.
 * Both kinds of trial share runTrialAnalysis() and then filter by rule ID, each in its own way.
 * For JavaScript rules, javaScriptLines() marks engine notes with a leading "!", and
 * findingCount() depends on that mark to leave them out.
 */
#include "StudioUI/Settings/CustomRuleTrial.h"

#include "AppLogic/FolderAnalysis/AnalysisReportGroups.h"
#include "SQLKit/Analysis/AnalysisConfig.h"
#include "SQLKit/Analysis/CodeAnalyzer.h"
#include "SQLKit/Analysis/JavaScriptRuleSession.h"

using namespace Qt::Literals::StringLiterals;

namespace orvek::CustomRuleTrial {

namespace {

constexpr qsizetype trialExcerptLimit = 40;

std::vector<SQLDiagnostic> runTrialAnalysis(const CustomRuleSpec& rule, const QString& sample,
                                            JavaScriptRuleSession& session) {
    const AnalysisConfig config({}, {rule}, {});
    return CodeAnalyzer::analyze(sample, std::nullopt, config, std::nullopt, session);
}

} // namespace

// The typed ID is upper-cased to match the set, so "cust_1" is found as "CUST_1". The set must not
// hold the edited rule's own ID, or an unchanged rule would count as its own duplicate.
std::optional<QString> duplicate(const QString& id, const QSet<QString>& existingIDs) {
    if (!existingIDs.contains(id.toUpper())) return std::nullopt;
    return u"Another custom rule has the ID "_s + id;
}

int lineNumber(const QString& sample, qsizetype at) {
    const qsizetype end = std::clamp<qsizetype>(at, 0, sample.size());
    return 1 + int(QStringView(sample).first(end).count(u'\n'));
}

QStringList regexMatches(const CustomRuleSpec& rule, const QString& sample) {
    // The rule has no script, so the session never holds anything.
    JavaScriptRuleSession session;
    QStringList out;
    for (const SQLDiagnostic& d : runTrialAnalysis(rule, sample, session)) {
        // A diagnostic without a rule ID compares unequal too, so engine notes are dropped here,
        // unlike in javaScriptFindings().
        if (d.ruleID != rule.id) continue;
        out << u"line "_s + QString::number(lineNumber(sample, d.range.start)) + u": "_s +
                   sample.mid(d.range.start, d.range.length());
    }
    return out;
}

QString matchCount(qsizetype count) {
    if (count == 0) return u"No matches"_s;
    return QString::number(count) + (count == 1 ? u" match"_s : u" matches"_s);
}

std::vector<SQLDiagnostic> javaScriptFindings(const CustomRuleSpec& rule, const QString& sample) {
    JavaScriptRuleSession session;
    std::vector<SQLDiagnostic> kept;
    // The returned vector lives until the loop ends, so its elements can be moved out. Testing for
    // a missing ID first keeps the dereference valid.
    for (SQLDiagnostic& d : runTrialAnalysis(rule, sample, session))
        if (!d.ruleID || *d.ruleID == rule.id) kept.push_back(std::move(d));
    return kept;
}

QStringList javaScriptLines(const std::vector<SQLDiagnostic>& findings, const QString& sample) {
    QStringList out;
    for (const SQLDiagnostic& d : findings) {
        if (!d.ruleID) {
            out << u"!"_s + d.message;
            continue;
        }
        // A range of 6 is kept whole and one of 100 is cut to 40; the line number still comes from
        // the range's start.
        const QString excerpt = sample.mid(d.range.start, std::min(d.range.length(), trialExcerptLimit));
        out << u"line "_s + QString::number(lineNumber(sample, d.range.start)) + u" ["_s +
                   AnalysisReportGroups::severityName(d.severity) + u"] "_s + excerpt + u": "_s + d.message;
    }
    return out;
}

// Counts list entries, so an excerpt that spans several lines still counts once. One "!" note and
// two findings give "2 findings"; notes alone give "No findings".
QString findingCount(const QStringList& lines) {
    const auto count =
        std::count_if(lines.begin(), lines.end(), [](const QString& l) { return !l.startsWith(u'!'); });
    if (count == 0) return u"No findings"_s;
    return QString::number(count) + (count == 1 ? u" finding"_s : u" findings"_s);
}

// The ID is only a proposal: with CUST_1 and CUST_3 present, number 3 gives CUST_3 again, which
// duplicate() then reports in the sheet.
CustomRuleSpec newRegexRule(qsizetype number) {
    return CustomRuleSpec(u"CUST_"_s + QString::number(number), QString());
}

CustomRuleSpec newJavaScriptRule(qsizetype number) {
    CustomRuleSpec rule(u"JS_"_s + QString::number(number), u"Avoid NOLOCK"_s);
    rule.js = starterScript();
    return rule;
}

const QString& starterScript() {
    // Built on the first call and kept, so the returned reference stays valid. The pieces join
    // into one text, and each "//" line needs its "\n", or the code after it would become part of
    // the comment.
    static const QString script =
        u"// context.text, context.tokens [{kind, text, offset, length, isString, isComment}],\n"
        u"// context.statements [{offset, length, kind, tokens}], context.schema (null without one).\n"
        u"// Return [{offset, length, message, severity?, fix?: {offset, length, replacement}}] (UTF-16 "
        u"offsets).\n"
        u"function check(context) {\n"
        u"  return context.tokens\n"
        u"    .filter(t => !t.isString && !t.isComment && t.text.toUpperCase() === \"NOLOCK\")\n"
        u"    .map(t => ({ offset: t.offset, length: t.length, message: \"Avoid NOLOCK: it reads uncommitted "
        u"rows\" }));\n"
        u"}"_s;
    return script;
}

} // namespace orvek::CustomRuleTrial

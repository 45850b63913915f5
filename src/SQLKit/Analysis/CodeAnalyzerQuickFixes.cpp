/*
 * Turns the analysis diagnostics around the caret into edits an editor can offer. Diagnostics of
 * built-in rules carry no fix, so quickFixes runs those rules again and pairs findings with
 * diagnostics by exact range; the text must therefore be the one the diagnostics were made from.
 * The list is built in a fixed order: single fixes, fix-all actions slotted in behind the first,
 * then suppressions, with the title as the key against duplicates. fixAll merges the edits of many
 * findings and hands them to quickFix, which folds them into one replacement.
 */
#include "SQLKit/Analysis/AnalysisContext.h"
#include "SQLKit/Analysis/AnalysisSuppressions.h"
#include "SQLKit/Analysis/CodeAnalyzer.h"
#include "SQLKit/Lexing/Lexer.h"
#include "SQLKit/Structure/StatementSplitter.h"

#include <QHash>
#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace orvek {

namespace {

// With the caret at 5, a finding from 2 to 5 holds it and so does one from 5 to 9. An empty range
// can hold it too.
bool holdsCaret(const SQLDiagnostic& d, qsizetype caret) {
    return d.range.start <= caret && caret <= d.range.end;
}

// Adds the fix unless one with its title is there already.
void addUnique(std::vector<QuickFix>& list, QuickFix fix) {
    // The first fix with a title stays even if the later one edits another place. As the findings
    // in scope come sorted with those at the caret in front, the one kept belongs to the finding
    // nearest the front.
    for (const QuickFix& f : list)
        if (f.title == fix.title) return;
    list.push_back(std::move(fix));
}

bool hasTitle(const std::vector<QuickFix>& list, const QString& title) {
    return std::any_of(list.begin(), list.end(), [&](const QuickFix& f) { return f.title == title; });
}

QuickFix action(QString title, TextRange range, QString replacement) {
    return QuickFix{std::move(title), {range, std::move(replacement)}, std::nullopt, true, std::nullopt};
}

// The rules run again here without the suppression test of analyze, so a finding counts only if a
// diagnostic has its rule and its exact range. This keeps suppressed findings out of the fix-all
// actions.
bool sameRangeAs(const AnalysisFinding& f, const std::vector<SQLDiagnostic>& diagnostics,
                 const QString& ruleID) {
    return std::any_of(diagnostics.begin(), diagnostics.end(), [&](const SQLDiagnostic& d) {
        return d.ruleID && *d.ruleID == ruleID && d.range == f.range;
    });
}

std::vector<AnalysisEdit> sortedEdits(std::vector<AnalysisEdit> edits) {
    // Stable because two insertions at the same offset must keep the order the fix lists them in;
    // quickFix joins their texts in that order.
    std::stable_sort(edits.begin(), edits.end(), [](const AnalysisEdit& a, const AnalysisEdit& b) {
        return a.range.start < b.range.start;
    });
    return edits;
}

// Ids keep the order of their first diagnostic, so rules with a finding at the caret get their
// fix-all actions first.
QStringList orderedRuleIDs(const std::vector<SQLDiagnostic>& diagnostics) {
    QStringList out;
    for (const SQLDiagnostic& d : diagnostics)
        if (d.ruleID && !out.contains(*d.ruleID)) out.push_back(*d.ruleID);
    return out;
}

} // namespace

std::vector<SQLDiagnostic> CodeAnalyzer::findingsInScope(const QString& text, qsizetype caret,
                                                         const std::vector<SQLDiagnostic>& diagnostics) {
    const std::vector<Token> tokens = Lexer::tokenize(text);
    const std::optional<Statement> statement = StatementSplitter::statement(caret, text, tokens);
    std::vector<SQLDiagnostic> out;
    for (const SQLDiagnostic& d : diagnostics) {
        if (d.source != SQLDiagnostic::Source::analysis || !d.ruleID) continue;
        bool inScope = holdsCaret(d, caret);
        // With no statement at the caret, only the findings that hold the caret count.
        if (!inScope && statement) {
            const TextRange s = statement->range;
            // One of the two ranges must start inside the other, ends excluded. For a statement
            // from 10 to 20, findings at 18 to 25 and 5 to 12 are in and one at 20 to 22 is out.
            // An empty finding at 10 is in by the first clause, where a plain overlap test would
            // miss it.
            inScope = (d.range.start >= s.start && d.range.start < s.end) ||
                      (s.start >= d.range.start && s.start < d.range.end);
        }
        if (inScope) out.push_back(d);
    }
    std::stable_sort(out.begin(), out.end(), [caret](const SQLDiagnostic& a, const SQLDiagnostic& b) {
        const bool ha = holdsCaret(a, caret), hb = holdsCaret(b, caret);
        if (ha != hb) return ha;
        return a.range.start < b.range.start;
    });
    return out;
}

std::vector<QuickFix> CodeAnalyzer::quickFixes(const QString& text, qsizetype caret,
                                               const std::vector<SQLDiagnostic>& diagnostics,
                                               const std::optional<SchemaSnapshot>& schema,
                                               bool wholeScript) {
    // No finding of the analysis at all: nothing to lex the script for.
    if (std::none_of(diagnostics.begin(), diagnostics.end(), [](const SQLDiagnostic& d) {
            return d.source == SQLDiagnostic::Source::analysis && d.ruleID;
        }))
        return {};
    const std::vector<SQLDiagnostic> scope = findingsInScope(text, caret, diagnostics);
    if (scope.empty()) return {};
    const AnalysisContext context(text, schema);
    QHash<QString, std::vector<AnalysisFinding>> cache; // by the rule id as the diagnostic writes it
    std::vector<QuickFix> list;

    for (const SQLDiagnostic& d : scope) {
        const AnalysisRule* r = rule(*d.ruleID);
        // Custom rules aren't in the registry; their fixes come from the diagnostics themselves in
        // the next loop.
        if (!r) continue;
        auto it = cache.find(*d.ruleID);
        // A rule is checked once for its first diagnostic and read from the cache for the others.
        // The fix-all loop below uses the same findings.
        if (it == cache.end()) it = cache.insert(*d.ruleID, r->check(context));
        for (const AnalysisFinding& f : it.value())
            if (f.range == d.range && f.fix)
                if (auto q = quickFix(*f.fix, text)) addUnique(list, std::move(*q));
    }
    for (const SQLDiagnostic& d : scope)
        if (d.fix)
            if (auto q = quickFix(*d.fix, text)) addUnique(list, std::move(*q));

    // Collected apart from list, because the place where they go in depends on whether a single
    // fix was found.
    std::vector<QuickFix> held;
    for (const QString& id : orderedRuleIDs(scope)) {
        const AnalysisRule* r = rule(id);
        const auto it = cache.constFind(id);
        if (!r || it == cache.constEnd()) continue;
        // scope is a part of diagnostics, so each finding in statementSet is in scriptSet too.
        // Comparing the sizes is then enough to tell whether the script has more.
        std::vector<AnalysisFinding> statementSet, scriptSet;
        for (const AnalysisFinding& f : it.value()) {
            if (!f.fix) continue;
            if (sameRangeAs(f, scope, id)) statementSet.push_back(f);
            if (sameRangeAs(f, diagnostics, id)) scriptSet.push_back(f);
        }
        if (statementSet.size() >= 2)
            if (auto q = fixAll(statementSet, *r, QString(), text)) held.push_back(std::move(*q));
        // Offered only if it reaches further than the statement. With 3 fixable findings in scope
        // and 3 in the script, only the statement's action can appear; with 1 and 4, only the
        // script's.
        if (wholeScript && scriptSet.size() > statementSet.size() && scriptSet.size() >= 2)
            if (auto q = fixAll(scriptSet, *r, u" in the script"_s, text)) held.push_back(std::move(*q));
    }
    // The best single fix stays on top. A list of a, b with x, y held becomes a, x, y, b; an empty
    // list becomes x, y.
    size_t at = list.empty() ? 0 : 1;
    for (QuickFix& q : held) {
        if (hasTitle(list, q.title)) continue;
        list.insert(list.begin() + qsizetype(at++), std::move(q));
    }

    // The title names only the rule, so addUnique leaves one suppression per rule, placed at that
    // rule's first finding in scope.
    for (const SQLDiagnostic& d : scope)
        addUnique(list, suppressFix(text, *d.ruleID, d.range.start));
    return list;
}

std::optional<QuickFix> CodeAnalyzer::quickFix(const AnalysisFix& fix, const QString& text) {
    const std::vector<AnalysisEdit> edits = sortedEdits(fix.edits);
    // After sorting, the first edit has the smallest start, so this one test rules out a negative
    // start in all of them.
    if (edits.empty() || edits.front().range.start < 0) return std::nullopt;
    for (const AnalysisEdit& e : edits)
        if (e.range.end > text.size() || e.range.end < e.range.start) return std::nullopt;
    // Text between the edits is copied unchanged, so that one replacement can span them all. For
    // "a b c" with 0 to 1 becoming "x" and 4 to 5 becoming "z", the range 0 to 5 is replaced by "x
    // b z".
    qsizetype cursor = edits.front().range.start;
    QString replacement;
    for (const AnalysisEdit& e : edits) {
        // Edits that touch are accepted, overlapping ones refuse the whole fix. This also makes
        // the last edit's end the furthest one, as the returned range needs.
        if (e.range.start < cursor) return std::nullopt;
        replacement += QStringView(text).mid(cursor, e.range.start - cursor);
        replacement += e.replacement;
        cursor = e.range.end;
    }
    return action(fix.title, {edits.front().range.start, edits.back().range.end}, replacement);
}

std::optional<QuickFix> CodeAnalyzer::fixAll(const std::vector<AnalysisFinding>& findings,
                                             const AnalysisRule& r, const QString& scopeSuffix,
                                             const QString& text) {
    std::vector<AnalysisEdit> all;
    for (const AnalysisFinding& f : findings)
        if (f.fix) all.insert(all.end(), f.fix->edits.begin(), f.fix->edits.end());
    // The number in the title counts findings, not edits, as one finding may bring several edits.
    AnalysisFix merged{fixAllTitle(r, qsizetype(findings.size())) + scopeSuffix, {}};
    // Of overlapping edits the one that starts first stays: 0 to 5, 3 to 8 and 8 to 10 leave the
    // first and the last. Without this, quickFix would refuse the merged fix.
    for (const AnalysisEdit& e : sortedEdits(std::move(all)))
        if (merged.edits.empty() || e.range.start >= merged.edits.back().range.end) merged.edits.push_back(e);
    if (merged.edits.size() < 2) return std::nullopt;
    return quickFix(merged, text);
}

QString CodeAnalyzer::fixAllTitle(const AnalysisRule& r, qsizetype count) {
    const QString n = QString::number(count);
    if (r.id() == u"OV007") return u"Qualify all with schema ("_s + n + u')';
    return u"Fix all: "_s + r.title() + u" ("_s + n + u')';
}

QuickFix CodeAnalyzer::suppressFix(const QString& text, const QString& ruleID, qsizetype at) {
    const qsizetype offset = std::clamp<qsizetype>(at, 0, text.size());
    // Offset 0 is set apart because lastIndexOf takes a start of -1 as the last character and
    // would search the whole text. For "ab\ncd" and offset 4 the break is found at 2, so the line
    // starts at 3; with no break, -1 + 1 gives 0. The same holds for the line before.
    const qsizetype lineStart = offset == 0 ? 0 : text.lastIndexOf(u'\n', offset - 1) + 1;
    const QString title = u"Suppress "_s + ruleID + u" on this line"_s;
    if (lineStart > 0) {
        const qsizetype previousStart = lineStart == 1 ? 0 : text.lastIndexOf(u'\n', lineStart - 2) + 1;
        // Where the previous line's text ends, before its line break. The trimming below only
        // shortens the view, so an added id goes behind any trailing blanks.
        qsizetype contentEnd = lineStart;
        while (contentEnd > previousStart && (text[contentEnd - 1] == u'\n' || text[contentEnd - 1] == u'\r'))
            --contentEnd;
        QStringView content = QStringView(text).mid(previousStart, contentEnd - previousStart);
        while (!content.isEmpty() &&
               (content.front() == u' ' || content.front() == u'\t' ||
                (content.front().isSpace() && content.front() != u'\n' && content.front() != u'\r')))
            content = content.mid(1);
        while (!content.isEmpty() && content.back().isSpace())
            content.chop(1);
        if (content.startsWith(u"--")) {
            const auto d = AnalysisSuppressions::directive(content);
            if (d && d->word == u"orvek-disable-next-line") {
                // A directive without an id list, or with this rule in it, leaves nothing to
                // write, so the action's edit is empty.
                if (!d->ids || d->ids->contains(ruleID.toUpper()))
                    return action(title, {lineStart, lineStart}, {});
                // "-- orvek-disable-next-line OV001" becomes "-- orvek-disable-next-line OV001,
                // OV007". A second directive line would stand between the first one and the line
                // it is meant for.
                return action(title, {contentEnd, contentEnd}, u", "_s + ruleID);
            }
        }
    }
    // The new comment takes over the indentation of the line it goes above, so the two line up.
    qsizetype indentEnd = lineStart;
    while (indentEnd < text.size() && (text[indentEnd] == u' ' || text[indentEnd] == u'\t'))
        ++indentEnd;
    return action(title, {lineStart, lineStart},
                  text.mid(lineStart, indentEnd - lineStart) + u"-- orvek-disable-next-line "_s + ruleID +
                      u'\n');
}

} // namespace orvek

#pragma once
#include "SQLKit/Analysis/AnalysisConfig.h"
#include "SQLKit/Analysis/AnalysisRule.h"
#include "SQLKit/Analysis/JavaScriptRuleSession.h"
#include "SQLKit/Diagnostics/AnalysisFix.h"
#include "SQLKit/Diagnostics/SQLDiagnostic.h"
#include "SQLKit/Editing/QuickFix.h"
#include "SQLKit/Schema/SchemaSnapshot.h"

#include <QString>
#include <QStringView>
#include <optional>
#include <vector>

namespace orvek {

// The entry of code analysis: runs the built-in rules, the user's regular-expression and
// JavaScript rules and the script's suppression comments over one text, and turns the findings
// into editor diagnostics (source analysis) and quick fixes.
namespace CodeAnalyzer {

// --- registry
// The 29 built-in rules in the order they run: the SR rules, then OV001 to OV020.
const std::vector<const AnalysisRule*>& builtInRules();
// The built-in rule whose id equals `id` upper-cased, or null.
const AnalysisRule* rule(QStringView id);

// --- analysis
// Every finding of the text as a diagnostic, sorted stably by range start, then end; problems of
// the configuration and of rule runs come as warnings over the first line. Never fails; blocks
// while JavaScript rules run. May run on any thread.
std::vector<SQLDiagnostic> analyze(const QString& text, const std::optional<SchemaSnapshot>& schema,
                                   const AnalysisConfig& config, const std::optional<QString>& database,
                                   JavaScriptRuleSession& jsSession);
// A rule's title: a built-in rule's, else the first custom rule's message (none when empty).
std::optional<QString> title(QStringView ruleID, const AnalysisConfig* config = nullptr);
// A built-in rule's explanation, else the first custom rule's explanation or message.
std::optional<QString> explanation(QStringView ruleID, const AnalysisConfig* config = nullptr);

// --- quick fixes
// The analysis diagnostics (with a rule id) at the caret or overlapping its statement; those
// holding the caret (both ends counted) first, then by range start, stably.
std::vector<SQLDiagnostic> findingsInScope(const QString& text, qsizetype caret,
                                           const std::vector<SQLDiagnostic>& diagnostics);
// The actions for the findings in scope: own fixes, fix-all for the statement and, when `text` is the
// whole script, for the script, and one suppression per rule; titles are unique.
std::vector<QuickFix> quickFixes(const QString& text, qsizetype caret,
                                 const std::vector<SQLDiagnostic>& diagnostics,
                                 const std::optional<SchemaSnapshot>& schema, bool wholeScript = true);
// Writes "-- orvek-disable-next-line <id>" above the line of `at`, or extends the directive there.
QuickFix suppressFix(const QString& text, const QString& ruleID, qsizetype at);

// One fix as a single quick-fix edit spanning its edits; none when they overlap or leave the text.
std::optional<QuickFix> quickFix(const AnalysisFix& fix, const QString& text);
// One edit applying the fixes of `findings` (one rule's), overlaps dropped; none under two edits.
std::optional<QuickFix> fixAll(const std::vector<AnalysisFinding>& findings, const AnalysisRule& rule,
                               const QString& scopeSuffix, const QString& text);
QString fixAllTitle(const AnalysisRule& rule, qsizetype count);

} // namespace CodeAnalyzer
} // namespace orvek

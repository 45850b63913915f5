#pragma once
// What the custom rule sheets show of a rule under edit: whether its identifier is taken, and what
// the rule finds in the sheet's sample text, as the lines the sheets list. Also the two templates
// the Code Analysis pane starts a new rule from. Pure functions; the trials run the real analysis.

#include "SQLKit/Analysis/CustomRuleSpec.h"
#include "SQLKit/Diagnostics/SQLDiagnostic.h"

#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace orvek::CustomRuleTrial {

// "Another custom rule has the ID " and the identifier as typed, when `existingIDs` (upper-cased)
// holds it in any letter case.
std::optional<QString> duplicate(const QString& id, const QSet<QString>& existingIDs);

// The 1-based line of a UTF-16 offset: one more than the line feeds before it.
int lineNumber(const QString& sample, qsizetype at);

// A regular-expression rule run alone on the sample: "line 2: NOLOCK" per match, in text order.
// The built-in rules' findings on the sample are left out.
QStringList regexMatches(const CustomRuleSpec& rule, const QString& sample);
// "No matches", "1 match", "10 matches".
QString matchCount(qsizetype count);

// A JavaScript rule (its script already read) run alone on the sample under a session of its own,
// so a rule that ran over its time budget before runs again. Keeps the rule's findings and the
// engine's notes about rules that failed. Blocks while the script runs: call it off the main thread.
std::vector<SQLDiagnostic> javaScriptFindings(const CustomRuleSpec& rule, const QString& sample);
// "line 3 [warning] NOLOCK: Avoid NOLOCK" per finding, the excerpt at most 40 code units; an
// engine note becomes "!" and its message.
QStringList javaScriptLines(const std::vector<SQLDiagnostic>& findings, const QString& sample);
// "No findings", "1 finding", "9 findings": the lines that are not notes.
QString findingCount(const QStringList& lines);

// New rules proposed by the pane; `number` is one more than the custom rules there are.
CustomRuleSpec newRegexRule(qsizetype number);
CustomRuleSpec newJavaScriptRule(qsizetype number);
// The script a new JavaScript rule starts with: a working NOLOCK check that documents the context.
const QString& starterScript();

} // namespace orvek::CustomRuleTrial

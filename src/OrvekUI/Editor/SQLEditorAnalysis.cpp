// The code analysis's side of the editor: the findings a rule command applies to.
#include "OrvekUI/Editor/SQLEditorControllerPrivate.h"
#include "SQLKit/Analysis/CodeAnalyzer.h"

namespace orvek {

std::vector<SQLDiagnostic> SQLEditorControllerPrivate::analysisFindingsAt(qsizetype at) const {
    return CodeAnalyzer::findingsInScope(text(), at, diagnostics());
}

std::optional<QString> SQLEditorControllerPrivate::ruleTitle(const QString& ruleID) {
    if (const AnalysisRule* rule = CodeAnalyzer::rule(ruleID)) return rule->title();
    return std::nullopt;
}

} // namespace orvek

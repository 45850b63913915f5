// The code analysis's side of the editor: the findings a rule command applies to.
#include "OrvekUI/Editor/SQLEditorController.h"
#include "SQLKit/Structure/StatementSplitter.h"

namespace orvek {

std::vector<SQLDiagnostic> SQLEditorController::analysisFindingsAt(qsizetype at) const {
    // Findings with a rule whose range holds the offset first, then the others of the statement
    // at the offset.
    std::vector<SQLDiagnostic> containing, inStatement;
    const auto& all = diagnostics();
    if (all.empty()) return containing;
    const QString& t = text();
    const auto statement = StatementSplitter::statement(at, t);
    for (const SQLDiagnostic& d : all) {
        if (d.source != SQLDiagnostic::Source::analysis || !d.ruleID) continue;
        if (d.range.start <= at && at <= d.range.end)
            containing.push_back(d);
        else if (statement && d.range.start >= statement->range.start && d.range.end <= statement->range.end)
            inStatement.push_back(d);
    }
    containing.insert(containing.end(), inStatement.begin(), inStatement.end());
    return containing;
}

} // namespace orvek

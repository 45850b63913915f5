#pragma once
// What the scope analyzer reads around the caret: the context, the typed prefix and what is in scope.

#include "SQLKit/Lexing/Token.h"
#include "SQLKit/Scope/CompletionContext.h"
#include "SQLKit/Scope/DeclaredVariable.h"
#include "SQLKit/Scope/TableRef.h"

#include <QString>

#include <vector>

namespace orvek {

struct AnalysisResult {
    CompletionContext context;
    QString prefix;        // the partly typed word before the caret, or empty
    TextRange prefixRange; // from the word's start (or the caret) to the caret
    std::vector<TableRef> scope;
    std::vector<TableRef> ctes;
    std::vector<DeclaredVariable> variables;
    bool operator==(const AnalysisResult&) const = default;
};

// What a caller reads of an analysis besides the context and the typed word, once it knows the
// context: the tables (scope and CTEs) and the variables. The parts not read are left empty and
// never worked out, which spares a long statement's table scan where the list offers keywords.
struct AnalysisNeeds {
    bool tables = true;
    bool variables = true;
};
using AnalysisNeedsOf = AnalysisNeeds (*)(CompletionContext::Kind);

} // namespace orvek

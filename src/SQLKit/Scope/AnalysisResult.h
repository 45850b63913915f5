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

} // namespace orvek

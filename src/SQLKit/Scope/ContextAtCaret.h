#pragma once
// The completion context at the caret, the typed prefix and the tables in scope.

#include "SQLKit/Scope/CompletionContext.h"
#include "SQLKit/Scope/TableRef.h"

#include <QString>

#include <vector>

namespace orvek {

struct ContextAtCaret {
    CompletionContext context;
    QString prefix;
    std::vector<TableRef> scope;
    bool operator==(const ContextAtCaret&) const = default;
};

} // namespace orvek

#pragma once
#include "SQLKit/Diagnostics/SQLDiagnostic.h"
#include "SQLKit/Editing/QuickFix.h"
#include "SQLKit/Schema/SchemaSnapshot.h"
#include "SQLKit/Scope/TableAliasing.h"

#include <optional>
#include <vector>

namespace orvek {

// The fixes the editor offers at the caret.
namespace QuickFixes {

// "Wrap in TRY/CATCH with a transaction".
QString wrapTitle();

// The fixes at the caret, in offer order, no two with the same title.
std::vector<QuickFix> available(const QString& text, qsizetype caret, std::optional<TextRange> selection,
                                const std::optional<SchemaSnapshot>& schema,
                                const std::vector<SQLDiagnostic>& diagnostics, const AliasConfig& aliases);

} // namespace QuickFixes
} // namespace orvek

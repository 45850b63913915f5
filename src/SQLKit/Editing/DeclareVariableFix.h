#pragma once
#include "SQLKit/Editing/QuickFix.h"
#include "SQLKit/Lexing/Token.h"
#include "SQLKit/Schema/SchemaSnapshot.h"

#include <QStringList>
#include <optional>
#include <vector>

namespace orvek {

// Declares variables that a batch uses without declaring them, at the start of the batch.
namespace DeclareVariableFix {

// The variable named by a "Must declare the scalar/table variable" server message, or none.
std::optional<QString> variable(QStringView message);
// One fix declaring the given variables (as the batch at the caret spells them), or none.
std::optional<QuickFix> fix(const QStringList& names, const QString& text, qsizetype caret,
                            const std::optional<SchemaSnapshot>& schema);
// The fix for the variable at the caret and, with several undeclared, one declaring them all.
std::vector<QuickFix> fixes(const QString& text, qsizetype caret, const std::vector<Token>& tokens,
                            const std::optional<SchemaSnapshot>& schema);

} // namespace DeclareVariableFix
} // namespace orvek

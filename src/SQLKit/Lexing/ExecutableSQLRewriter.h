#pragma once
#include <QString>

namespace orvek {

// Turns a captured "EXEC sp_executesql N'...', N'@p type, ...', @p = value" call into plain T-SQL:
// one DECLARE per parameter (with the passed value where there is one), a blank line, and the
// statement. Any other text comes back unchanged, so callers apply it to every captured text.
namespace ExecutableSQLRewriter {

QString readable(const QString& text);

} // namespace ExecutableSQLRewriter
} // namespace orvek

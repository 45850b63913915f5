#pragma once
#include "SQLKit/Diagnostics/SQLDiagnostic.h"
#include "SQLKit/Lexing/LexState.h"
#include "SQLKit/Lexing/Token.h"
#include "SQLKit/Schema/SchemaSnapshot.h"

#include <QStringList>
#include <optional>
#include <vector>

namespace orvek {

// An error reported by line: a zero-based line of the editor text and the message to show.
struct LineErrorMark {
    qsizetype line = 0;
    QString message;
    bool operator==(const LineErrorMark&) const = default;
};

// Problems found in T-SQL text without a server, and the mapping of line-numbered server errors
// onto the editor text.
namespace SQLDiagnostics {

// Unterminated constructs, unbalanced blocks and parentheses, and, with a snapshot, unknown tables
// and columns; sorted by range start (stable).
std::vector<SQLDiagnostic> local(const QString& text, const std::optional<SchemaSnapshot>& schema);
// The diagnostic for a construct left open at the end of the text, or none.
std::optional<SQLDiagnostic> unterminated(const std::vector<Token>& tokens, LexState end, QStringView text);
// Block and parenthesis problems of code tokens (no trivia).
std::vector<SQLDiagnostic> structure(const std::vector<Token>& code, QStringView text,
                                     bool unterminatedAtEnd);
// The unknown-table and unknown-column warnings of a text.
std::vector<SQLDiagnostic> schemaCheck(const SchemaSnapshot& schema, const std::vector<Token>& tokens,
                                       const std::vector<Token>& code, QStringView text);

// One diagnostic per mark, in order, on the nearest non-blank line at or above the mark's line.
std::vector<SQLDiagnostic> lineErrors(QStringView text, const std::vector<LineErrorMark>& errors,
                                      SQLDiagnostic::Source source);
// The go-to-problem step from the caret, wrapping around.
std::optional<SQLDiagnostic> next(qsizetype after, const std::vector<SQLDiagnostic>& diagnostics,
                                  bool forward);

// Levenshtein distance over UTF-16 units of the lower-cased texts.
qsizetype distance(QStringView a, QStringView b);
// The candidate nearest to a name within a threshold that grows with the name's length.
std::optional<QString> nearest(QStringView name, const QStringList& candidates);

} // namespace SQLDiagnostics
} // namespace orvek

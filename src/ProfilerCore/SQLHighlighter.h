#pragma once
// Colours the statement text of a trace event's details: a small scanner of one keyword list and a
// few lexical forms, separate from the editor's lexer. The result is a list of runs, each a UTF-16
// range with its token kind; the views map kinds to formats.

#include <QSet>
#include <QString>
#include <QStringView>

#include <array>
#include <optional>
#include <vector>

namespace orvek {

enum class SQLTokenKind { plain, keyword, string, comment, number, variable };

namespace SQLTokenKinds {
inline constexpr std::array allCases{SQLTokenKind::plain,   SQLTokenKind::keyword, SQLTokenKind::string,
                                     SQLTokenKind::comment, SQLTokenKind::number,  SQLTokenKind::variable};
QString rawValue(SQLTokenKind kind);
std::optional<SQLTokenKind> fromRawValue(QStringView raw);
// The name the views' attribute carries the kind under.
inline constexpr char16_t attributeName[] = u"orvek.sqlTokenKind";
} // namespace SQLTokenKinds

struct SQLTokenRun {
    qsizetype location = 0; // UTF-16 offset
    qsizetype length = 0;
    SQLTokenKind kind = SQLTokenKind::plain;
    bool operator==(const SQLTokenRun&) const = default;
};

namespace SQLHighlighter {
// The 113 upper-case keywords.
const QSet<QString>& keywords();
// Runs covering the whole text in order; plain text between tokens is one run.
std::vector<SQLTokenRun> highlight(QStringView text);
} // namespace SQLHighlighter

} // namespace orvek

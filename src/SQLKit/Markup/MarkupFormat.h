#pragma once
#include "SQLKit/Language/EditorLanguage.h"
#include "SQLKit/Markup/MarkupIssue.h"
#include <QString>
#include <QStringView>
#include <expected>
#include <optional>

namespace orvek {

// Checks XML and JSON documents and re-indents them. Every problem is reported as the first issue
// found; the pretty printers return it instead of text.
namespace MarkupFormat {
// xml and json are checked; sql and text never have an issue.
std::optional<MarkupIssue> validate(QStringView text, EditorLanguage language);
std::optional<MarkupIssue> validateJSON(QStringView text);
std::optional<MarkupIssue> validateXML(QStringView text);
// xml and json are re-indented; other languages come back unchanged.
std::expected<QString, MarkupIssue> pretty(QStringView text, EditorLanguage language);
std::expected<QString, MarkupIssue> prettyJSON(QStringView text);
std::expected<QString, MarkupIssue> prettyXML(QStringView text);
} // namespace MarkupFormat

} // namespace orvek

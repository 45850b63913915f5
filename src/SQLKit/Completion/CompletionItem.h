#pragma once
#include "SQLKit/Text/TextRange.h"

#include <QString>
#include <optional>

namespace orvek {

enum class CompletionKind {
    keyword,
    table,
    view,
    column,
    procedure,
    function,
    variable,
    snippet,
    join,
    expansion,
    schema
};

// The case name, e.g. "keyword".
QString rawValue(CompletionKind kind);
std::optional<CompletionKind> completionKindFromRawValue(QStringView raw);

// One proposal of the completion pop-up.
struct CompletionItem {
    CompletionKind kind = CompletionKind::keyword;
    QString label;          // listed, and matched against the typed word
    QString detail;         // shown beside the label; may be empty
    QString insertText;     // replaces `replaces` on acceptance
    TextRange replaces;     // UTF-16 offsets into the text given to the engine
    bool isSnippet = false; // insertText holds ${n:name} tab stops

    bool operator==(const CompletionItem&) const = default;
};

} // namespace orvek

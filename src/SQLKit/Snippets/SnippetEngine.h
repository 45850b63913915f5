#pragma once
#include "SQLKit/Snippets/Snippets.h"

#include <QDateTime>
#include <optional>

namespace orvek {

struct SnippetTrigger {
    QString word;
    TextRange range; // from the word's start to the caret
    bool operator==(const SnippetTrigger&) const = default;
};

namespace SnippetEngine {

// Fills in the placeholders of a snippet body: every body line after the first starts with
// `indent`; $DATE$ is `now` as yyyy-MM-dd in the local time zone.
ExpandedSnippet expand(const Snippet& snippet, const QString& selectedText, const QString& indent,
                       const QDateTime& now, const QString& user);

// The keyword or identifier that ends exactly at the caret and does not follow a ".", or none.
std::optional<SnippetTrigger> trigger(const QString& text, qsizetype caret);

} // namespace SnippetEngine
} // namespace orvek

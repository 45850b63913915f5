#pragma once
#include "SQLKit/Snippets/Snippets.h"

#include <optional>

namespace orvek {

struct SnippetMatch {
    Snippet snippet;
    TextRange range; // of the trigger word
    bool operator==(const SnippetMatch&) const = default;
};

namespace SnippetTriggers {

// The first snippet whose trigger equals `trigger` ignoring letter case.
std::optional<Snippet> existing(QStringView trigger, const std::vector<Snippet>& snippets);

// The snippet the Tab key expands at the caret, with the range of its trigger word.
std::optional<SnippetMatch> snippetForTab(const QString& text, qsizetype offset,
                                          const std::vector<Snippet>& snippets);

// What is wrong with a proposed trigger word, or none when it is acceptable.
std::optional<QString> problem(QStringView trigger);

// The notice shown when a new snippet would replace `existing`.
std::optional<QString> warning(const Snippet& existing);

} // namespace SnippetTriggers
} // namespace orvek

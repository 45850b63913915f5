#pragma once
#include "SQLKit/Lexing/Token.h"
#include <QStringView>
#include <functional>
#include <optional>
#include <vector>

namespace orvek {

// Finds the parenthesis that matches the one at an offset, across lines. Only punctuation tokens
// count, so parentheses in strings, comments and quoted names never match.
namespace BracketMatcher {

// `tokens(line)` gives a line's tokens in offsets of `text`; lines are visited one at a time, in
// the scan's direction, up to the first or last of `lineCount` lines.
std::optional<qsizetype> match(qsizetype offset, qsizetype line, qsizetype lineCount,
                               const std::function<std::vector<Token>(qsizetype)>& tokens, QStringView text);
// The same for a plain text, through a line cache built for it.
std::optional<qsizetype> match(QStringView text, qsizetype offset);

} // namespace BracketMatcher
} // namespace orvek

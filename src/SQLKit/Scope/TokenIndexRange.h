#pragma once
// Where a name stands in a token list.

#include <QtGlobal>

#include <functional>
#include <optional>

namespace orvek {

// A closed range of token indices: first to last, both included.
struct TokenIndexRange {
    qsizetype first = 0;
    qsizetype last = 0;
    bool operator==(const TokenIndexRange&) const = default;
};

// Told, for every table that tableRefs finds, where its written name stands (none for a derived
// table) and where its alias token stands (none without an alias).
using TableRefPositions = std::function<void(std::optional<TokenIndexRange>, std::optional<qsizetype>)>;

} // namespace orvek

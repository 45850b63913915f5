#pragma once
#include "SQLKit/Text/TextRange.h"
#include <cstdint>

namespace orvek {

enum class MarkupTokenKind : std::uint8_t {
    tag,
    attribute,
    key,
    string,
    comment,
    number,
    literal,
    punctuation
};

// A colouring token of an XML or JSON document; it carries no text.
struct MarkupToken {
    MarkupTokenKind kind = MarkupTokenKind::punctuation;
    TextRange range;
    bool operator==(const MarkupToken&) const = default;
};

} // namespace orvek

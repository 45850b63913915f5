#pragma once
#include <QHashFunctions>
#include <cstdint>

namespace orvek {

// The resumable state of the XML and JSON lexers. Only xmlValue carries a payload: the quote unit.
struct MarkupState {
    enum class Kind : std::uint8_t {
        normal,
        xmlComment,
        xmlCData,
        xmlDeclaration,
        xmlTag,
        xmlValue,
        jsonString
    };

    Kind kind = Kind::normal;
    char16_t quote = 0;

    static constexpr MarkupState normal() { return {}; }
    static constexpr MarkupState xmlComment() { return {Kind::xmlComment, 0}; }
    static constexpr MarkupState xmlCData() { return {Kind::xmlCData, 0}; }
    static constexpr MarkupState xmlDeclaration() { return {Kind::xmlDeclaration, 0}; }
    static constexpr MarkupState xmlTag() { return {Kind::xmlTag, 0}; }
    static constexpr MarkupState xmlValue(char16_t quote) { return {Kind::xmlValue, quote}; }
    static constexpr MarkupState jsonString() { return {Kind::jsonString, 0}; }

    bool operator==(const MarkupState&) const = default;
};

// The case number first, then the payload.
inline size_t qHash(MarkupState state, size_t seed = 0) {
    return qHashMulti(seed, static_cast<int>(state.kind), static_cast<int>(state.quote));
}

} // namespace orvek

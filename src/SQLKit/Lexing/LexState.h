#pragma once
#include <QHashFunctions>
#include <cstdint>
#include <functional>

namespace orvek {

// Where the lexer stands at the end of a text: no open construct, or inside a block comment (with
// its nesting depth), a string literal, or a quoted name (with the code unit that closes it).
class LexState {
public:
    enum class Kind : std::uint8_t { normal, blockComment, string, quotedIdentifier };

    constexpr LexState() = default;
    static constexpr LexState normal() { return {}; }
    static constexpr LexState blockComment(std::int64_t depth) { return {Kind::blockComment, depth, 0}; }
    static constexpr LexState string() { return {Kind::string, 0, 0}; }
    // A closing unit equal to the apostrophe is a string literal.
    static constexpr LexState quotedIdentifier(char16_t close) {
        return close == u'\'' ? string() : LexState{Kind::quotedIdentifier, 0, close};
    }

    constexpr Kind kind() const { return m_kind; }
    constexpr bool isNormal() const { return m_kind == Kind::normal; }
    // The nesting depth of a block comment; 0 for the other kinds.
    constexpr std::int64_t depth() const { return m_depth; }
    // The closing unit of a quoted name; 0 for the other kinds.
    constexpr char16_t close() const { return m_close; }

    constexpr bool operator==(const LexState&) const = default;

private:
    constexpr LexState(Kind kind, std::int64_t depth, char16_t close)
        : m_kind(kind)
        , m_close(close)
        , m_depth(depth) {}
    Kind m_kind = Kind::normal;
    char16_t m_close = 0;
    std::int64_t m_depth = 0;
};

// Case number first, then the payload.
inline size_t qHash(const LexState& s, size_t seed = 0) {
    return qHashMulti(seed, int(s.kind()),
                      s.kind() == LexState::Kind::blockComment ? s.depth() : std::int64_t(s.close()));
}

} // namespace orvek

template <>
struct std::hash<orvek::LexState> {
    size_t operator()(const orvek::LexState& s) const noexcept { return orvek::qHash(s); }
};

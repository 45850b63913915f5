// An optional count or measure of a plan's operator held in the value's own eight bytes: one
// value no plan carries stands for none (the least 64-bit integer; a NaN of its own bit pattern).
// std::optional adds eight bytes of flag and padding to each, and an operator holds seven of them
// in a plan of hundreds of thousands of operators. Reads and converts as std::optional does.
#pragma once
#include <QtGlobal>

#include <bit>
#include <cstdint>
#include <limits>
#include <optional>
#include <type_traits>

namespace orvek {

template <typename T>
class CompactOptional {
    static_assert(std::is_same_v<T, qint64> || std::is_same_v<T, double>);

    static constexpr T noneValue() {
        if constexpr (std::is_same_v<T, qint64>)
            return std::numeric_limits<qint64>::min();
        else
            return std::bit_cast<double>(std::uint64_t(0x7FF8'DEAD'BEEF'0001ULL));
    }
    static constexpr bool isNone(T v) {
        if constexpr (std::is_same_v<T, qint64>)
            return v == noneValue();
        else
            return std::bit_cast<std::uint64_t>(v) == std::bit_cast<std::uint64_t>(noneValue());
    }
    template <typename U>
    static constexpr bool isNumber = std::is_arithmetic_v<U> && !std::is_same_v<U, bool>;

public:
    using value_type = T;

    constexpr CompactOptional() = default;
    constexpr CompactOptional(std::nullopt_t) {}
    template <typename U, typename = std::enable_if_t<isNumber<U>>>
    constexpr CompactOptional(U value)
        : m_value(T(value)) {}
    template <typename U, typename = std::enable_if_t<isNumber<U>>>
    constexpr CompactOptional(const std::optional<U>& value)
        : m_value(value ? T(*value) : noneValue()) {}

    constexpr bool has_value() const { return !isNone(m_value); }
    constexpr explicit operator bool() const { return has_value(); }
    constexpr const T& operator*() const { return m_value; }
    constexpr T& operator*() { return m_value; }
    constexpr T value() const {
        if (!has_value()) throw std::bad_optional_access();
        return m_value;
    }
    template <typename U>
    constexpr T value_or(U fallback) const {
        return has_value() ? m_value : T(fallback);
    }
    constexpr void reset() { m_value = noneValue(); }
    constexpr T& emplace(T value) { return m_value = value; }
    constexpr std::optional<T> optional() const {
        return has_value() ? std::optional<T>(m_value) : std::nullopt;
    }
    constexpr operator std::optional<T>() const { return optional(); }

    friend constexpr bool operator==(const CompactOptional& a, const CompactOptional& b) {
        if (!a.has_value() || !b.has_value()) return a.has_value() == b.has_value();
        return a.m_value == b.m_value;
    }
    friend constexpr bool operator==(const CompactOptional& a, std::nullopt_t) { return !a.has_value(); }
    template <typename U>
    friend constexpr bool operator==(const CompactOptional& a, const std::optional<U>& b) {
        if (!a.has_value() || !b) return a.has_value() == bool(b);
        return a.m_value == *b;
    }
    template <typename U, typename = std::enable_if_t<isNumber<U>>>
    friend constexpr bool operator==(const CompactOptional& a, U b) {
        return a.has_value() && a.m_value == b;
    }

private:
    T m_value = noneValue();
};

} // namespace orvek

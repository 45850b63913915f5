#pragma once
// A 64-bit integer that may be absent, in 9 bytes aligned to one: what an event's counters hold.
// std::optional<qint64> takes 16 (the flag padded to the number's alignment), and an event has ten
// of them. Read like std::optional<qint64>; the number is read by value.

#include <QtGlobal>

#include <cstring>
#include <optional>

namespace orvek {

class OptionalInteger {
public:
    constexpr OptionalInteger() noexcept = default;
    constexpr OptionalInteger(std::nullopt_t) noexcept {}
    OptionalInteger(qint64 value) noexcept { set(value); }
    OptionalInteger(const std::optional<qint64>& value) noexcept {
        if (value) set(*value);
    }

    bool has_value() const noexcept { return m_present; }
    explicit operator bool() const noexcept { return m_present; }
    // The number; it must be present.
    qint64 operator*() const noexcept {
        qint64 value;
        std::memcpy(&value, m_bytes, sizeof value);
        return value;
    }
    // The number; an absent one throws std::bad_optional_access, as std::optional does.
    qint64 value() const {
        if (!m_present) throw std::bad_optional_access();
        return **this;
    }
    qint64 value_or(qint64 fallback) const noexcept { return m_present ? **this : fallback; }
    void reset() noexcept { *this = OptionalInteger(); }

    operator std::optional<qint64>() const noexcept {
        return m_present ? std::optional<qint64>(**this) : std::nullopt;
    }

    friend bool operator==(const OptionalInteger& a, const OptionalInteger& b) noexcept {
        return a.m_present == b.m_present && (!a.m_present || *a == *b);
    }
    friend bool operator==(const OptionalInteger& a, const std::optional<qint64>& b) noexcept {
        return a.m_present == b.has_value() && (!a.m_present || *a == *b);
    }
    friend bool operator==(const OptionalInteger& a, qint64 b) noexcept { return a.m_present && *a == b; }
    friend bool operator==(const OptionalInteger& a, std::nullopt_t) noexcept { return !a.m_present; }

private:
    void set(qint64 value) noexcept {
        std::memcpy(m_bytes, &value, sizeof value);
        m_present = true;
    }

    unsigned char m_bytes[sizeof(qint64)] = {};
    bool m_present = false;
};

static_assert(sizeof(OptionalInteger) == 9 && alignof(OptionalInteger) == 1);

} // namespace orvek

// An optional value kept out of line: one pointer wide while empty. An operator of a plan carries
// a dozen optional details (predicates, a Top's limits, a remote source...) of which most
// operators hold none or one; held in place they made each operator about a kilobyte, and a plan
// of a long script holds hundreds of thousands of operators. Reads as std::optional does. Copies
// share the value until one of them is changed (a change through a non-const access first makes
// the value that copy's own), so the parser can hand one object name to every operator naming it.
// Copies may be read on several threads at once; each copy is changed on one thread at a time.
#pragma once
#include <QSharedData>
#include <QSharedDataPointer>
#include <optional>
#include <stdexcept>
#include <type_traits>
#include <utility>

namespace orvek {

template <typename T>
class OutOfLine {
    // The kinds handled by their own constructors and comparisons.
    template <typename U>
    static constexpr bool isOwn =
        std::is_same_v<std::remove_cvref_t<U>, T> || std::is_same_v<std::remove_cvref_t<U>, OutOfLine> ||
        std::is_same_v<std::remove_cvref_t<U>, std::nullopt_t> ||
        std::is_same_v<std::remove_cvref_t<U>, std::optional<T>>;

    struct Held : QSharedData {
        explicit Held(const T& value)
            : value(value) {}
        explicit Held(T&& value)
            : value(std::move(value)) {}
        T value;
    };

public:
    using value_type = T;

    OutOfLine() = default;
    OutOfLine(std::nullopt_t) {}
    OutOfLine(const T& value)
        : m_held(new Held(value)) {}
    OutOfLine(T&& value)
        : m_held(new Held(std::move(value))) {}
    template <typename U, typename = std::enable_if_t<std::is_constructible_v<T, U&&> && !isOwn<U>>>
    OutOfLine(U&& value)
        : m_held(new Held(T(std::forward<U>(value)))) {}
    OutOfLine(const std::optional<T>& value) {
        if (value) m_held = new Held(*value);
    }
    OutOfLine(std::optional<T>&& value) {
        if (value) m_held = new Held(std::move(*value));
    }

    bool has_value() const { return m_held; }
    explicit operator bool() const { return has_value(); }
    const T& operator*() const { return m_held->value; }
    T& operator*() { return m_held->value; }
    const T* operator->() const { return &m_held->value; }
    T* operator->() { return &m_held->value; }
    const T& value() const {
        if (!m_held) throw std::bad_optional_access();
        return m_held->value;
    }
    template <typename U>
    T value_or(U&& fallback) const {
        return m_held ? m_held->value : T(std::forward<U>(fallback));
    }
    void reset() { m_held.reset(); }
    template <typename... Args>
    T& emplace(Args&&... args) {
        m_held = new Held(T(std::forward<Args>(args)...));
        return m_held->value;
    }
    std::optional<T> optional() const { return m_held ? std::optional<T>(m_held->value) : std::nullopt; }
    operator std::optional<T>() const { return optional(); }
    // Whether two copies hold the one value (without comparing it).
    bool sharesWith(const OutOfLine& other) const {
        return m_held && m_held.constData() == other.m_held.constData();
    }

    friend bool operator==(const OutOfLine& a, const OutOfLine& b) {
        if (!a.m_held || !b.m_held) return !a.m_held && !b.m_held;
        return a.m_held.constData() == b.m_held.constData() || *a == *b;
    }
    friend bool operator==(const OutOfLine& a, std::nullopt_t) { return !a.m_held; }
    friend bool operator==(const OutOfLine& a, const std::optional<T>& b) {
        if (!a.m_held || !b) return !a.m_held && !b;
        return *a == *b;
    }
    template <typename U, typename = std::enable_if_t<!isOwn<U> || std::is_same_v<std::remove_cvref_t<U>, T>>,
              typename = decltype(std::declval<const T&>() == std::declval<const U&>())>
    friend bool operator==(const OutOfLine& a, const U& b) {
        return a.m_held && *a == b;
    }

private:
    // Its non-const access makes the value this copy's own first.
    QSharedDataPointer<Held> m_held;
};

} // namespace orvek

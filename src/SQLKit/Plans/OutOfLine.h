// An optional value kept out of line: one pointer wide while empty. An operator of a plan carries
// a dozen optional details (predicates, a Top's limits, a remote source...) of which most
// operators hold none or one; held in place they made each operator about a kilobyte, and a plan
// of a long script holds hundreds of thousands of operators. Reads as std::optional does; copies
// copy the value.
#pragma once
#include <memory>
#include <optional>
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

public:
    using value_type = T;

    OutOfLine() = default;
    OutOfLine(std::nullopt_t) {}
    OutOfLine(const T& value)
        : m_value(std::make_unique<T>(value)) {}
    OutOfLine(T&& value)
        : m_value(std::make_unique<T>(std::move(value))) {}
    template <typename U, typename = std::enable_if_t<std::is_constructible_v<T, U&&> && !isOwn<U>>>
    OutOfLine(U&& value)
        : m_value(std::make_unique<T>(std::forward<U>(value))) {}
    OutOfLine(const std::optional<T>& value) {
        if (value) m_value = std::make_unique<T>(*value);
    }
    OutOfLine(std::optional<T>&& value) {
        if (value) m_value = std::make_unique<T>(std::move(*value));
    }
    OutOfLine(const OutOfLine& other)
        : m_value(other.m_value ? std::make_unique<T>(*other.m_value) : nullptr) {}
    OutOfLine(OutOfLine&&) noexcept = default;
    OutOfLine& operator=(const OutOfLine& other) {
        if (this != &other) m_value = other.m_value ? std::make_unique<T>(*other.m_value) : nullptr;
        return *this;
    }
    OutOfLine& operator=(OutOfLine&&) noexcept = default;
    ~OutOfLine() = default;

    bool has_value() const { return m_value != nullptr; }
    explicit operator bool() const { return has_value(); }
    const T& operator*() const { return *m_value; }
    T& operator*() { return *m_value; }
    const T* operator->() const { return m_value.get(); }
    T* operator->() { return m_value.get(); }
    const T& value() const {
        if (!m_value) throw std::bad_optional_access();
        return *m_value;
    }
    template <typename U>
    T value_or(U&& fallback) const {
        return m_value ? *m_value : T(std::forward<U>(fallback));
    }
    void reset() { m_value.reset(); }
    template <typename... Args>
    T& emplace(Args&&... args) {
        m_value = std::make_unique<T>(std::forward<Args>(args)...);
        return *m_value;
    }
    std::optional<T> optional() const { return m_value ? std::optional<T>(*m_value) : std::nullopt; }
    operator std::optional<T>() const { return optional(); }

    friend bool operator==(const OutOfLine& a, const OutOfLine& b) {
        if (!a.m_value || !b.m_value) return !a.m_value && !b.m_value;
        return *a.m_value == *b.m_value;
    }
    friend bool operator==(const OutOfLine& a, std::nullopt_t) { return !a.m_value; }
    friend bool operator==(const OutOfLine& a, const std::optional<T>& b) {
        if (!a.m_value || !b) return !a.m_value && !b;
        return *a.m_value == *b;
    }
    template <typename U, typename = std::enable_if_t<!isOwn<U> || std::is_same_v<std::remove_cvref_t<U>, T>>,
              typename = decltype(std::declval<const T&>() == std::declval<const U&>())>
    friend bool operator==(const OutOfLine& a, const U& b) {
        return a.m_value && *a.m_value == b;
    }

private:
    std::unique_ptr<T> m_value;
};

} // namespace orvek

#pragma once
// A text that may be absent, in one pointer: what an event's text fields hold. Absent costs the
// pointer only, and a copy shares the text (one count raised), so events naming the same
// application, database, login or host share one holder. Read like std::optional<QString>; a new
// text is assigned whole, never edited in place, so no holder shared with another event changes.

#include <QString>

#include <atomic>
#include <compare>
#include <optional>
#include <type_traits>
#include <utility>

namespace orvek {

class OptionalText {
public:
    OptionalText() noexcept = default;
    OptionalText(std::nullopt_t) noexcept {}
    OptionalText(const QString& text)
        : m_holder(new Holder{{1}, text}) {}
    OptionalText(QString&& text)
        : m_holder(new Holder{{1}, std::move(text)}) {}
    OptionalText(const std::optional<QString>& text)
        : m_holder(text ? new Holder{{1}, *text} : nullptr) {}
    OptionalText(std::optional<QString>&& text)
        : m_holder(text ? new Holder{{1}, std::move(*text)} : nullptr) {}
    // Anything a QString is made from: literals, QLatin1StringView, QStringView...
    template <typename Source>
    requires(std::is_constructible_v<QString, Source> &&
             !std::is_same_v<std::remove_cvref_t<Source>, QString> &&
             !std::is_same_v<std::remove_cvref_t<Source>, OptionalText> &&
             !std::is_same_v<std::remove_cvref_t<Source>, std::optional<QString>> &&
             !std::is_same_v<std::remove_cvref_t<Source>, std::nullopt_t>) OptionalText(Source&& source)
        : OptionalText(QString(std::forward<Source>(source))) {}

    OptionalText(const OptionalText& other) noexcept
        : m_holder(other.m_holder) {
        if (m_holder) m_holder->count.fetch_add(1, std::memory_order_relaxed);
    }
    OptionalText(OptionalText&& other) noexcept
        : m_holder(std::exchange(other.m_holder, nullptr)) {}
    OptionalText& operator=(const OptionalText& other) noexcept {
        OptionalText copy(other);
        std::swap(m_holder, copy.m_holder);
        return *this;
    }
    OptionalText& operator=(OptionalText&& other) noexcept {
        OptionalText taken(std::move(other));
        std::swap(m_holder, taken.m_holder);
        return *this;
    }
    ~OptionalText() { release(); }

    bool has_value() const noexcept { return m_holder != nullptr; }
    explicit operator bool() const noexcept { return has_value(); }
    // The text; it must be present.
    const QString& operator*() const noexcept { return m_holder->text; }
    const QString* operator->() const noexcept { return &m_holder->text; }
    // The text; an absent one throws std::bad_optional_access, as std::optional does.
    const QString& value() const {
        if (!m_holder) throw std::bad_optional_access();
        return m_holder->text;
    }
    QString value_or(const QString& fallback) const { return m_holder ? m_holder->text : fallback; }
    void reset() noexcept {
        release();
        m_holder = nullptr;
    }
    template <typename... Args>
    const QString& emplace(Args&&... args) {
        *this = OptionalText(QString(std::forward<Args>(args)...));
        return m_holder->text;
    }
    // Whether both hold the very same holder: equal without comparing the texts.
    bool sharesWith(const OptionalText& other) const noexcept { return m_holder == other.m_holder; }

    operator std::optional<QString>() const {
        return m_holder ? std::optional<QString>(m_holder->text) : std::nullopt;
    }

    friend bool operator==(const OptionalText& a, const OptionalText& b) {
        if (a.m_holder == b.m_holder) return true;
        if (!a.m_holder || !b.m_holder) return false;
        return a.m_holder->text == b.m_holder->text;
    }
    friend bool operator==(const OptionalText& a, const std::optional<QString>& b) {
        if (!a.m_holder || !b) return !a.m_holder && !b;
        return a.m_holder->text == *b;
    }
    friend bool operator==(const OptionalText& a, const QString& b) {
        return a.m_holder && a.m_holder->text == b;
    }
    friend bool operator==(const OptionalText& a, std::nullopt_t) noexcept { return !a.m_holder; }

private:
    struct Holder {
        std::atomic<int> count;
        QString text;
    };
    void release() noexcept {
        if (m_holder && m_holder->count.fetch_sub(1, std::memory_order_acq_rel) == 1) delete m_holder;
    }

    Holder* m_holder = nullptr;
};

static_assert(sizeof(OptionalText) == sizeof(void*));

} // namespace orvek

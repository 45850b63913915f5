#pragma once
// A password store that holds every call at its gate until the test opens it, as a locked keyring
// holds each call until the user unlocks it (or gives up); while `failure` is set each call fails with
// that text, as a keyring does that refuses. Any thread: the calls come from the password thread.

#include "Persistence/PasswordStore.h"

#include <QHash>
#include <QUuid>

#include <condition_variable>
#include <mutex>

namespace orvek::test {

class GatedPasswordStore final : public PasswordStore {
public:
    // Calls made from now on wait; the one already through finishes.
    void close() {
        const std::lock_guard lock(m_mutex);
        m_closed = true;
    }
    // Lets every waiting call and all later ones through.
    void open() {
        {
            const std::lock_guard lock(m_mutex);
            m_closed = false;
        }
        m_opened.notify_all();
    }
    // The calls waiting at the gate now.
    int held() const {
        const std::lock_guard lock(m_mutex);
        return m_held;
    }
    // Every call that reached the store, held or not.
    int calls() const {
        const std::lock_guard lock(m_mutex);
        return m_calls;
    }
    void setFailure(std::optional<QString> text) {
        const std::lock_guard lock(m_mutex);
        m_failure = std::move(text);
    }
    std::optional<QString> stored(const QUuid& id) const {
        const std::lock_guard lock(m_mutex);
        if (!m_passwords.contains(id)) return std::nullopt;
        return m_passwords.value(id);
    }
    void put(const QUuid& id, const QString& password) {
        const std::lock_guard lock(m_mutex);
        m_passwords.insert(id, password);
    }

    std::expected<void, StoreError> setPassword(const QString& password, const QUuid& id) override {
        std::unique_lock lock(m_mutex);
        if (const auto refused = pass(lock)) return std::unexpected(*refused);
        m_passwords.insert(id, password);
        return {};
    }
    std::expected<std::optional<QString>, StoreError> password(const QUuid& id) override {
        std::unique_lock lock(m_mutex);
        if (const auto refused = pass(lock)) return std::unexpected(*refused);
        if (!m_passwords.contains(id)) return std::optional<QString>();
        return std::optional<QString>(m_passwords.value(id));
    }
    std::expected<void, StoreError> deletePassword(const QUuid& id) override {
        std::unique_lock lock(m_mutex);
        if (const auto refused = pass(lock)) return std::unexpected(*refused);
        m_passwords.remove(id);
        return {};
    }

private:
    std::optional<StoreError> pass(std::unique_lock<std::mutex>& lock) {
        ++m_calls;
        ++m_held;
        m_opened.wait(lock, [this] { return !m_closed; });
        --m_held;
        if (m_failure) return StoreError{StoreError::Kind::keychain, *m_failure, 2};
        return std::nullopt;
    }

    mutable std::mutex m_mutex;
    std::condition_variable m_opened;
    bool m_closed = false;
    int m_held = 0;
    int m_calls = 0;
    std::optional<QString> m_failure;
    QHash<QUuid, QString> m_passwords;
};

} // namespace orvek::test

#include "AppLogic/Connections/PasswordChange.h"

#include "AppLogic/Environment/PasswordCalls.h"

namespace orvek {

PasswordChange::PasswordChange(std::shared_ptr<PasswordStore> store, QUuid id, QString password, Rule rule)
    : m_store(std::move(store))
    , m_id(id)
    , m_password(std::move(password))
    , m_rule(rule) {}

std::expected<bool, StoreError> PasswordChange::apply() {
    {
        const std::lock_guard lock(m_mutex);
        if (m_cancelled) return false;
    }
    // What the store holds now is what an undo puts back.
    auto previous = m_store->password(m_id);
    if (!previous) return std::unexpected(previous.error());
    if (m_rule == Rule::fillIfAbsent && previous->has_value()) return false;
    if (m_rule == Rule::remove && !previous->has_value()) return false;
    if (auto changed =
            m_rule == Rule::remove ? m_store->deletePassword(m_id) : m_store->setPassword(m_password, m_id);
        !changed)
        return std::unexpected(changed.error());
    bool cancelled = false;
    {
        const std::lock_guard lock(m_mutex);
        m_previous = std::move(*previous);
        cancelled = m_cancelled;
        m_written = !cancelled;
    }
    // Outside the lock: the keyring may keep the undo waiting too, and cancel() must never wait for it.
    if (cancelled) undo();
    return !cancelled;
}

void PasswordChange::cancel() {
    const std::lock_guard lock(m_mutex);
    m_cancelled = true;
    if (!m_written) return;
    m_written = false;
    // Queued behind whatever already waits on the password thread; nothing of this save's can follow.
    PasswordCalls::post([self = shared_from_this()] { self->undo(); });
}

void PasswordChange::undo() {
    // m_previous no longer changes once the change is made. Nothing to tell anyone when this fails: the user
    // has already moved on.
    if (m_previous)
        (void)m_store->setPassword(*m_previous, m_id);
    else
        (void)m_store->deletePassword(m_id);
}

} // namespace orvek

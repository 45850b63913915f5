#pragma once
// One change of a saved connection's password, made for a save of the connection form. It runs on the
// password thread (`PasswordCalls`), where the keyring may keep it waiting for its unlock prompt; the
// form meanwhile lets the user cancel. A change whose save was cancelled is undone on that same thread
// as soon as the keyring answers, before any later call, so an answer that comes after the user gave up
// changes nothing: what the store held before is put back, or the password removed when it held none.

#include "Persistence/PasswordStore.h"

#include <QString>
#include <QUuid>

#include <expected>
#include <memory>
#include <mutex>
#include <optional>

namespace orvek {

class PasswordChange : public std::enable_shared_from_this<PasswordChange> {
public:
    enum class Rule {
        replace,      // store the password whatever the store holds
        fillIfAbsent, // store it only when the store holds none for the connection
        remove,       // take the stored password out (the one given is not used)
    };

    PasswordChange(std::shared_ptr<PasswordStore> store, QUuid id, QString password, Rule rule);

    // Password thread. True when the password was written (or removed) and kept; false when the rule left
    // the store as it was, or the change was cancelled (and undone) meanwhile.
    std::expected<bool, StoreError> apply();
    // Any thread: the save this change belongs to ends without its connection. A change not yet made is
    // never made; one being made is undone when it ends; one already made is undone by a call queued now.
    void cancel();

private:
    void undo(); // password thread

    std::shared_ptr<PasswordStore> m_store;
    QUuid m_id;
    QString m_password;
    Rule m_rule;
    std::mutex m_mutex;
    bool m_cancelled = false;
    bool m_written = false; // made and not undone
    std::optional<QString> m_previous;
};

} // namespace orvek

#pragma once
// Passwords by UUID (a saved connection's id, or a fixed id of the caller's own). Never written into
// JSON state, logs or error texts.

#include "Persistence/StoreError.h"

#include <QString>
#include <QUuid>

#include <expected>
#include <optional>

namespace orvek {

class PasswordStore {
public:
    virtual ~PasswordStore() = default;

    // Creates or replaces the password of id.
    virtual std::expected<void, StoreError> setPassword(const QString& password, const QUuid& id) = 0;
    // Absent when the store has none for id.
    virtual std::expected<std::optional<QString>, StoreError> password(const QUuid& id) = 0;
    // Removing a password that isn't there succeeds.
    virtual std::expected<void, StoreError> deletePassword(const QUuid& id) = 0;
};

} // namespace orvek

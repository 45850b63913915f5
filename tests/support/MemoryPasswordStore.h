#pragma once
// A password store in memory for the tests: it counts its reads and, while `failing`, refuses every
// read as a locked keyring does, with the text given.

#include "Persistence/PasswordStore.h"

#include <QHash>
#include <QUuid>

namespace orvek::test {

class MemoryPasswordStore final : public PasswordStore {
public:
    explicit MemoryPasswordStore(QString lockedText = QStringLiteral("The keyring is locked."))
        : m_lockedText(std::move(lockedText)) {}

    std::expected<void, StoreError> setPassword(const QString& password, const QUuid& id) override {
        passwords.insert(id, password);
        return {};
    }
    std::expected<std::optional<QString>, StoreError> password(const QUuid& id) override {
        ++reads;
        if (failing) return std::unexpected(StoreError{StoreError::Kind::keychain, m_lockedText, 2});
        if (!passwords.contains(id)) return std::optional<QString>();
        return std::optional<QString>(passwords.value(id));
    }
    std::expected<void, StoreError> deletePassword(const QUuid& id) override {
        passwords.remove(id);
        return {};
    }

    QHash<QUuid, QString> passwords;
    bool failing = false;
    int reads = 0;

private:
    QString m_lockedText;
};

} // namespace orvek::test

#pragma once
// Passwords in the user's keyring through the Secret Service (libsecret): one item per id, with the
// attributes service and account (the id in upper case) and the label "Orvek Riva Dovero connection".
// When no Secret Service answers, every operation fails with that error; nothing falls back to a file.

#include "Persistence/PasswordStore.h"

#include <QByteArray>

namespace orvek {

class KeychainStore final : public PasswordStore {
public:
    // The label of every item this store creates.
    static QString itemLabel() { return QStringLiteral("Orvek Riva Dovero connection"); }
    // The service of the live store: the application identifier followed by ".connection".
    static QString liveService();
    // The lead of every failure to reach the keyring at all.
    static QString unreachableText() {
        return QStringLiteral("The keyring (Secret Service) could not be reached: ");
    }

    explicit KeychainStore(QString service)
        : m_service(std::move(service)) {}

    const QString& service() const { return m_service; }

    std::expected<void, StoreError> setPassword(const QString& password, const QUuid& id) override;
    // Bytes that are not valid UTF-8 read with U+FFFD in their place.
    std::expected<std::optional<QString>, StoreError> password(const QUuid& id) override;
    std::expected<void, StoreError> deletePassword(const QUuid& id) override;

    // Stores raw bytes as the secret; for the checks of reading back what another program stored.
    std::expected<void, StoreError> setSecretBytes(const QByteArray& secret, const QUuid& id);

private:
    QString m_service;
};

// The text of a keyring failure: the keyring's own message, or "Keyring error " and the code.
StoreError keychainError(int code, const QString& message);

} // namespace orvek

#pragma once
// Development runs only: every password in one JSON object in dev-passwords.json, mapping the id's
// upper-case text to the password. The file is written with mode 0600, compactly; every call rereads
// it, and a file that doesn't decode makes every call fail, untouched, until it is repaired or removed.

#include "Persistence/PasswordStore.h"

#include <QMap>

#include <mutex>

namespace orvek {

class FilePasswordStore final : public PasswordStore {
public:
    // Only forms the file's location; touches no disk.
    explicit FilePasswordStore(const QString& directory)
        : m_path(directory + QStringLiteral("/dev-passwords.json")) {}

    const QString& path() const { return m_path; }

    std::expected<void, StoreError> setPassword(const QString& password, const QUuid& id) override;
    std::expected<std::optional<QString>, StoreError> password(const QUuid& id) override;
    // Writes only when an entry was removed.
    std::expected<void, StoreError> deletePassword(const QUuid& id) override;

private:
    using Map = QMap<QString, QString>;
    std::expected<Map, StoreError> readMap() const;
    std::expected<void, StoreError> writeMap(const Map& map) const;

    QString m_path;
    std::mutex m_lock; // each read-modify-write of the file runs whole
};

} // namespace orvek

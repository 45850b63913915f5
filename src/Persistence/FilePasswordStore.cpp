/*
 * Passwords are kept by reading the whole file into a map, changing the map and writing it back
 * whole. The public methods each take the lock first and then use readMap and writeMap, which take
 * no lock of their own, so those two rely on the caller holding it. A read error ends the call
 * before the write, which is how a file that doesn't decode keeps its content.
 */
#include "Persistence/FilePasswordStore.h"

#include "Persistence/AtomicFile.h"
#include "Persistence/JsonFields.h"
#include "Persistence/JsonWriter.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>

namespace orvek {

namespace {

// Both arguments go into one arg() call, so a file name that itself contains “%2” is left as it
// is.
StoreError decodeError(const QString& path, const QString& reason) {
    // The reason never quotes the file: it holds passwords.
    return {StoreError::Kind::decode,
            QStringLiteral("The file “%1” could not be read: %2. Repair or remove it.")
                .arg(QFileInfo(path).fileName(), reason)};
}

} // namespace

std::expected<FilePasswordStore::Map, StoreError> FilePasswordStore::readMap() const {
    Map map;
    // A missing file counts as an empty map, so the first setPassword can create it.
    if (!QFileInfo::exists(m_path)) return map;
    QFile file(m_path);
    if (!file.open(QIODevice::ReadOnly))
        return std::unexpected(
            StoreError{StoreError::Kind::read, QStringLiteral("The file “%1” could not be read: %2")
                                                   .arg(QFileInfo(m_path).fileName(), file.errorString())});
    const QByteArray bytes = file.readAll();
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &parseError);
    // A file of zero bytes ends here too, since empty input is not valid JSON; only a missing file
    // reads as empty.
    if (parseError.error != QJsonParseError::NoError)
        return std::unexpected(decodeError(m_path, QStringLiteral("it is not valid JSON (%1 at offset %2)")
                                                       .arg(parseError.errorString())
                                                       .arg(parseError.offset)));
    if (!document.isObject())
        return std::unexpected(decodeError(m_path, QStringLiteral("it does not hold an object")));
    const QJsonObject object = document.object();
    for (auto it = object.begin(); it != object.end(); ++it) {
        // One bad entry fails the whole read. Skipping it would let the next write drop it from
        // the file.
        if (!it->isString())
            return std::unexpected(decodeError(m_path, QStringLiteral("an entry is not a text")));
        map.insert(it.key(), it->toString());
    }
    return map;
}

std::expected<void, StoreError> FilePasswordStore::writeMap(const Map& map) const {
    QJsonObject object;
    for (auto it = map.begin(); it != map.end(); ++it)
        object.insert(it.key(), it.value());
    return AtomicFile::write(m_path, JsonWriter::compact(object), AtomicFile::Access::ownerOnly);
}

std::expected<void, StoreError> FilePasswordStore::setPassword(const QString& password, const QUuid& id) {
    // The mutex is not recursive: calling another public method of this object while holding it
    // would deadlock.
    std::lock_guard lock(m_lock);
    auto map = readMap();
    if (!map) return std::unexpected(map.error());
    // An entry already stored under this id is replaced.
    map->insert(JsonFields::uuidText(id), password);
    return writeMap(*map);
}

std::expected<std::optional<QString>, StoreError> FilePasswordStore::password(const QUuid& id) {
    std::lock_guard lock(m_lock);
    auto map = readMap();
    if (!map) return std::unexpected(map.error());
    // The lookup is by exact text, so a key typed into the file in lower case is not found.
    const auto it = map->constFind(JsonFields::uuidText(id));
    // No entry is a success holding an empty optional, which callers can tell apart from a failed
    // read.
    if (it == map->constEnd()) return std::optional<QString>();
    return std::optional<QString>(*it);
}

std::expected<void, StoreError> FilePasswordStore::deletePassword(const QUuid& id) {
    std::lock_guard lock(m_lock);
    auto map = readMap();
    if (!map) return std::unexpected(map.error());
    // Nothing was removed, so the file is not rewritten, and a missing one is not created.
    if (map->remove(JsonFields::uuidText(id)) == 0) return {};
    return writeMap(*map);
}

} // namespace orvek

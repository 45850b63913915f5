/*
 * Keeps box positions as a two-level map, database key to table id to point, and turns it into one
 * JSON object and back. Loading and saving share the same whole-file read; a save then changes one
 * database's entry and writes all of them back. The two public calls take the lock, and the
 * private read relies on it being held already.
 */
#include "AppLogic/DataTools/ERPositionStore.h"

#include "Persistence/AtomicFile.h"
#include "Persistence/JsonWriter.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

namespace orvek {

using namespace Qt::Literals::StringLiterals;

ERPositionStore::ERPositionStore(const QString& directory)
    : m_path(directory + u'/' + QString::fromLatin1(fileName)) {}

// QUuid prints its hex digits in lower case, so they are raised here. "Sales" and "SALES" on one
// server give the same key and share an entry; another key form would no longer find the entries
// already in the file.
QString ERPositionStore::key(const QUuid& serverID, const QString& database) {
    return serverID.toString(QUuid::WithoutBraces).toUpper() + u'|' + database.toLower();
}

std::expected<ERPositionStore::Content, StoreError> ERPositionStore::read() const {
    QFile file(m_path);
    if (!file.exists()) return Content{};
    if (!file.open(QIODevice::ReadOnly))
        return std::unexpected(
            StoreError{StoreError::Kind::read, u"Couldn't read "_s + m_path + u": "_s + file.errorString()});
    QJsonParseError parsed;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &parsed);
    const auto damaged = [&] {
        return std::unexpected(StoreError{StoreError::Kind::decode, m_path + u" isn't a positions file."_s});
    };
    if (parsed.error != QJsonParseError::NoError || !document.isObject()) return damaged();
    Content content;
    const QJsonObject root = document.object();
    for (auto database = root.begin(); database != root.end(); ++database) {
        if (!database.value().isObject()) return damaged();
        Positions positions;
        const QJsonObject tables = database.value().toObject();
        for (auto table = tables.begin(); table != tables.end(); ++table) {
            const QJsonObject point = table.value().toObject();
            const auto decoded = ERPoint::fromJson(point);
            // toObject() gives an empty object for a value of another type, so the type is tested
            // apart from the decoding. One bad point rejects the whole file, not just its table.
            if (!table.value().isObject() || !decoded) return damaged();
            positions.emplace(table.key(), *decoded);
        }
        content.emplace(database.key(), std::move(positions));
    }
    return content;
}

std::expected<ERPositionStore::Positions, StoreError> ERPositionStore::load(const QUuid& serverID,
                                                                            const QString& database) {
    std::lock_guard guard(m_lock);
    auto content = read();
    if (!content) return std::unexpected(content.error());
    const auto found = content->find(key(serverID, database));
    return found == content->end() ? Positions{} : found->second;
}

std::expected<void, StoreError> ERPositionStore::save(const Positions& positions, const QUuid& serverID,
                                                      const QString& database) {
    // Held from the read to the write: otherwise two saves for different databases could start
    // from the same content, and the later write would drop the earlier one's entry.
    std::lock_guard guard(m_lock);
    Content content = read().value_or(Content{});
    if (positions.empty())
        content.erase(key(serverID, database));
    else
        content[key(serverID, database)] = positions;
    QJsonObject root;
    for (const auto& [name, tables] : content) {
        QJsonObject entry;
        for (const auto& [table, point] : tables)
            entry.insert(table, QJsonObject{{u"x"_s, point.x}, {u"y"_s, point.y}});
        root.insert(name, entry);
    }
    return AtomicFile::write(m_path, JsonWriter::compact(root));
}

} // namespace orvek

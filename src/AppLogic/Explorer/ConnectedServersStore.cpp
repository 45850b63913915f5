/*
 * Keeps the explorer's open servers and expanded nodes in two JSON files, each an array of texts.
 * Both pairs of load and save go through the same two helpers, which know nothing of what the
 * texts mean; only the server list is then checked and turned into UUIDs. One bad entry fails the
 * whole load, so a caller never gets a shortened list.
 */
#include "AppLogic/Explorer/ConnectedServersStore.h"

#include "Persistence/AtomicFile.h"
#include "Persistence/JsonWriter.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>

#include <optional>

using namespace Qt::Literals::StringLiterals;

namespace orvek {

namespace {

// Absent when no file exists.
std::expected<std::optional<QStringList>, StoreError> readStrings(const QString& path) {
    QFile file(path);
    // A missing file gives an empty optional inside a successful result, which keeps a first
    // launch apart from a file that exists but can't be opened.
    if (!file.exists()) return std::optional<QStringList>();
    if (!file.open(QIODevice::ReadOnly))
        return std::unexpected(StoreError{StoreError::Kind::read,
                                          u"Couldn't read "_s + path + u": "_s + file.errorString()});
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &parseError);
    const auto undecodable = [&](const QString& why) {
        return std::unexpected(StoreError{StoreError::Kind::decode, u"Couldn't read "_s + path + u": "_s + why});
    };
    if (parseError.error != QJsonParseError::NoError) return undecodable(parseError.errorString());
    // Valid JSON is not enough: an object at the top level is refused too.
    if (!document.isArray()) return undecodable(u"not a list"_s);
    QStringList strings;
    for (const QJsonValue& value : document.array()) {
        if (!value.isString()) return undecodable(u"an entry is not a text"_s);
        strings << value.toString();
    }
    return std::optional<QStringList>(strings);
}

std::expected<void, StoreError> writeStrings(const QString& path, const QStringList& strings) {
    return AtomicFile::write(path, JsonWriter::compact(QJsonArray::fromStringList(strings)));
}

} // namespace

ConnectedServersStore::ConnectedServersStore(const QString& directory)
    : m_url(directory + u"/explorer-servers.json"_s)
    , m_expandedURL(directory + u"/explorer-expanded.json"_s) {}

std::expected<std::vector<QUuid>, StoreError> ConnectedServersStore::load() const {
    auto strings = readStrings(m_url);
    if (!strings) return std::unexpected(strings.error());
    std::vector<QUuid> ids;
    if (!*strings) return ids;
    for (const QString& text : **strings) {
        const QUuid id = QUuid::fromString(text);
        // An unparsable text gives a null UUID. The length test also refuses other spellings that
        // fromString accepts: 32 digits and 4 hyphens make 36, while the form in braces has 38.
        if (id.isNull() || text.size() != 36)
            return std::unexpected(StoreError{StoreError::Kind::decode,
                                              u"Couldn't read "_s + m_url + u": "_s + text + u" is no UUID"_s});
        ids.push_back(id);
    }
    return ids;
}

std::expected<void, StoreError> ConnectedServersStore::save(const std::vector<QUuid>& ids) const {
    QStringList strings;
    for (const QUuid& id : ids)
        strings << id.toString(QUuid::WithoutBraces).toUpper();
    return writeStrings(m_url, strings);
}

std::expected<QStringList, StoreError> ConnectedServersStore::loadExpanded() const {
    auto strings = readStrings(m_expandedURL);
    if (!strings) return std::unexpected(strings.error());
    // Node ids are returned as they were stored, with no check of their form.
    return strings->value_or(QStringList());
}

std::expected<void, StoreError> ConnectedServersStore::saveExpanded(const QStringList& ids) const {
    return writeStrings(m_expandedURL, ids);
}

} // namespace orvek

#include "AppLogic/Workspace/FavoritesStore.h"

#include "Persistence/AtomicFile.h"
#include "Persistence/JsonWriter.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QSet>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>

namespace orvek {

namespace {

QString joined(const QString& directory, const QString& name) {
    return directory.endsWith(u'/') ? directory + name : directory + u'/' + name;
}

// None when no file exists; the array otherwise.
std::expected<std::optional<QJsonArray>, QString> readArray(const QString& path) {
    QFile file(path);
    if (!file.exists()) return std::nullopt;
    if (!file.open(QIODevice::ReadOnly)) return std::unexpected(file.errorString());
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) return std::unexpected(file.errorString());
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError)
        return std::unexpected(QStringLiteral("“%1” isn't valid JSON: %2.").arg(path, error.errorString()));
    if (!document.isArray()) return std::unexpected(QStringLiteral("“%1” doesn't hold a list.").arg(path));
    return document.array();
}

std::expected<void, QString> writeArray(const QString& path, const QJsonArray& array) {
    if (auto written = AtomicFile::write(path, JsonWriter::compact(array)); !written)
        return std::unexpected(written.error().description());
    return {};
}

std::expected<std::vector<Snippet>, QString> readSnippets(const QString& path) {
    auto array = readArray(path);
    if (!array) return std::unexpected(array.error());
    std::vector<Snippet> out;
    if (!*array) return out;
    for (qsizetype i = 0; i < (*array)->size(); ++i) {
        auto snippet = Snippet::fromJson((*array)->at(i));
        if (!snippet)
            return std::unexpected(QStringLiteral("Snippet %1 in “%2” can't be read.").arg(i + 1).arg(path));
        out.push_back(std::move(*snippet));
    }
    return out;
}

} // namespace

QJsonObject Favorite::toJson() const {
    QJsonObject object{{QStringLiteral("id"), id.toString(QUuid::WithoutBraces).toUpper()},
                       {QStringLiteral("name"), name},
                       {QStringLiteral("sql"), sql}};
    if (connectionName) object.insert(QStringLiteral("connectionName"), *connectionName);
    return object;
}

std::optional<Favorite> Favorite::fromJson(const QJsonValue& value) {
    if (!value.isObject()) return std::nullopt;
    const QJsonObject object = value.toObject();
    const QJsonValue id = object.value(QStringLiteral("id"));
    const QJsonValue name = object.value(QStringLiteral("name"));
    const QJsonValue sql = object.value(QStringLiteral("sql"));
    if (!id.isString() || !name.isString() || !sql.isString()) return std::nullopt;
    const QString idText = id.toString();
    if (idText.size() != 36) return std::nullopt;
    const QUuid uuid(idText);
    if (uuid.isNull()) return std::nullopt;
    Favorite favorite{uuid, name.toString(), sql.toString(), std::nullopt};
    const QJsonValue connection = object.value(QStringLiteral("connectionName"));
    if (connection.isString())
        favorite.connectionName = connection.toString();
    else if (!connection.isUndefined() && !connection.isNull())
        return std::nullopt;
    return favorite;
}

FavoritesStore::FavoritesStore(const QString& directory)
    : m_url(joined(directory, QStringLiteral("favorites.json"))) {}

std::expected<std::vector<Favorite>, QString> FavoritesStore::load() const {
    auto array = readArray(m_url);
    if (!array) return std::unexpected(array.error());
    std::vector<Favorite> out;
    if (!*array) return out;
    for (qsizetype i = 0; i < (*array)->size(); ++i) {
        auto favorite = Favorite::fromJson((*array)->at(i));
        if (!favorite)
            return std::unexpected(
                QStringLiteral("Favourite %1 in “%2” can't be read.").arg(i + 1).arg(m_url));
        out.push_back(std::move(*favorite));
    }
    return out;
}

std::expected<void, QString> FavoritesStore::save(const std::vector<Favorite>& favorites) const {
    QJsonArray array;
    for (const Favorite& favorite : favorites)
        array.append(favorite.toJson());
    return writeArray(m_url, array);
}

SnippetStore::SnippetStore(const QString& directory)
    : m_url(joined(directory, QStringLiteral("snippets.json"))) {}

std::expected<std::vector<Snippet>, QString> SnippetStore::user() const {
    return readSnippets(m_url);
}

std::expected<void, QString> SnippetStore::saveUser(const std::vector<Snippet>& snippets) const {
    QJsonArray array;
    for (Snippet copy : snippets) {
        copy.isBuiltIn = false;
        array.append(copy.toJson());
    }
    return writeArray(m_url, array);
}

std::expected<void, QString> SnippetStore::add(const Snippet& snippet) const {
    auto list = user();
    if (!list) return std::unexpected(list.error());
    const QString trigger = snippet.id.toLower();
    std::erase_if(*list, [&](const Snippet& s) { return s.id.toLower() == trigger; });
    list->push_back(snippet);
    return saveUser(*list);
}

std::expected<std::vector<Snippet>, QString> SnippetStore::all() const {
    auto list = user();
    if (!list) return std::unexpected(list.error());
    QSet<QString> replaced;
    for (const Snippet& s : *list)
        replaced.insert(s.id.toLower());
    std::vector<Snippet> out;
    for (const Snippet& s : Snippets::builtIn())
        if (!replaced.contains(s.id.toLower())) out.push_back(s);
    out.insert(out.end(), list->begin(), list->end());
    return out;
}

std::expected<QString, QString> FavoritesStore::moveAside(const QDateTime& now) const {
    const QString stamp = now.toLocalTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    const QString directory = QFileInfo(m_url).absolutePath();
    const QByteArray from = QFile::encodeName(m_url);
    for (int n = 1;; ++n) {
        const QString name = n == 1 ? QStringLiteral("favorites.corrupt-%1.json").arg(stamp)
                                    : QStringLiteral("favorites.corrupt-%1-%2.json").arg(stamp).arg(n);
        const QString target = joined(directory, name);
        const QByteArray to = QFile::encodeName(target);
        if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0) {
            ::chmod(to.constData(), 0600); // it holds the favourites' SQL
            return target;
        }
        if (errno != EEXIST) return std::unexpected(QString::fromLocal8Bit(std::strerror(errno)));
    }
}

} // namespace orvek

/*
 * Reads and writes two JSON lists, favourites and snippets, through one set of helpers. readList
 * decodes the entries and sets aside what it can't read, keepingNotice turns its result into the
 * caller's list or error and records the notice, and mayReplace decides whether a save may go on.
 * The stores cache no list, just the notice, so loading twice reads the disk twice. A save reads
 * the existing file again before it replaces it, which gives spoiled content a chance to be set
 * aside first.
 */
#include "AppLogic/Workspace/FavoritesStore.h"

#include "Persistence/AtomicFile.h"
#include "Persistence/JsonFileIO.h"
#include "Persistence/JsonWriter.h"
#include "Persistence/ReadableEntries.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QSet>

#include <sys/stat.h>

namespace orvek {

namespace {

// Both "/a" and "/a/" with "x.json" give "/a/x.json".
QString joined(const QString& directory, const QString& name) {
    return directory.endsWith(u'/') ? directory + name : directory + u'/' + name;
}

std::expected<void, StoreError> writeArray(const QString& path, const QJsonArray& array) {
    return AtomicFile::write(path, JsonWriter::compact(array));
}

// A read that produced a list. With `setAside` present the list is partial; an empty `setAsideAs`
// inside it means the unreadable entries could not be moved away, which mayReplace checks.
template <typename T>
struct ListRead {
    std::vector<T> records;
    std::optional<StoreError> setAside; // some entries were left out
};

// The readable entries of a list file: a damaged file, or the entries of one that can't be read, are
// set aside with `move` (JsonFileIO::readArray, keepReadable), the readable entries written back.
template <typename T, typename Decode>
std::expected<ListRead<T>, StoreError> readList(const QString& path, Decode&& decode,
                                                const JsonFileIO::AsideMove& move) {
    auto array = JsonFileIO::readArray(path, move);
    if (!array) return std::unexpected(array.error());
    // The outer layer of `array` is the read's failure, the inner one is empty when there is no
    // list to read; that counts as an empty list, not an error.
    if (!*array) return ListRead<T>{};
    auto entries = readableEntries<T>(**array, std::forward<Decode>(decode));
    // Tested before the empty check below, so that a valid `[]` is a plain empty list. One good
    // and one bad entry give one record and a notice; two bad entries are an error for the whole
    // file.
    if (entries.unreadable == 0) return ListRead<T>{std::move(entries.records), std::nullopt};
    if (entries.records.empty())
        return std::unexpected(JsonFileIO::setAside(path, entries.firstReason, move));
    const StoreError notice =
        JsonFileIO::keepReadable(path, entries.readable, entries.unreadable, entries.firstReason, move,
                                 [&path](const QJsonArray& readable) { return writeArray(path, readable); });
    return ListRead<T>{std::move(entries.records), notice};
}

// A read that keeps what the user must be told of in `notice`: entries set aside, or a damaged file
// set aside (a new list starts empty) or left where it is (the read fails).
template <typename T>
std::expected<std::vector<T>, QString> keepingNotice(std::expected<ListRead<T>, StoreError> read,
                                                     std::optional<QString>& notice) {
    // Three failures differ here. One that isn't a decode error is returned without a notice. A
    // damaged file that was moved away leaves a notice and an empty list. One that stayed in place
    // leaves a notice and still fails, so that callers don't take it for an empty list.
    if (!read) {
        if (read.error().kind != StoreError::Kind::decode) return std::unexpected(read.error().text);
        notice = read.error().text;
        if (read.error().setAsideAs.isEmpty()) return std::unexpected(read.error().text);
        return std::vector<T>{};
    }
    // Assigned only when there is something to tell, so a clean read doesn't wipe a notice nobody
    // has taken yet.
    if (read->setAside) notice = read->setAside->text;
    return std::move(read->records);
}

// Before a list file is replaced: one still on disk that can't be read, or whose unreadable entries
// couldn't be set aside, stays as it is.
template <typename T>
std::expected<void, QString> mayReplace(const QString& path,
                                        const std::expected<ListRead<T>, StoreError>& current) {
    // After a failed read the file may already have been moved aside; then nothing is left at the
    // path to lose and the save may go on.
    if (!current && JsonFileIO::exists(path))
        return std::unexpected(JsonFileIO::refusedSave(path, current.error()).text);
    // The read succeeded, but the unreadable entries exist nowhere except in this file, so
    // replacing it would lose them.
    if (current && current->setAside && current->setAside->setAsideAs.isEmpty())
        return std::unexpected(JsonFileIO::refusedSave(path, *current->setAside).text);
    return {};
}

// Favorite::fromJson gives no reason for a refusal, so one fixed text covers them all; a snippet's
// decoder passes on its own message.
std::expected<Favorite, QString> decodeFavorite(const QJsonValue& value) {
    if (auto favorite = Favorite::fromJson(value)) return std::move(*favorite);
    return std::unexpected(QStringLiteral("it isn’t a favourite with an id, a name and its SQL"));
}

std::expected<Snippet, QString> decodeSnippet(const QJsonValue& value) {
    auto snippet = Snippet::fromJson(value);
    if (!snippet) return std::unexpected(snippet.error().message);
    return std::move(*snippet);
}

std::expected<ListRead<Snippet>, StoreError> readSnippets(const QString& path, const TimeSource& time) {
    return readList<Snippet>(path, decodeSnippet,
                             [&path, &time] { return JsonFileIO::moveAside(path, time.now()); });
}

// Moves through the store's own moveAside, which also restricts the file's permissions. The clock
// is read when the move runs, not when the read starts.
std::expected<ListRead<Favorite>, StoreError> readFavorites(const FavoritesStore& store,
                                                            const TimeSource& time) {
    return readList<Favorite>(store.url(), decodeFavorite,
                              [&store, &time] { return store.moveAside(time.now()); });
}

} // namespace

QJsonObject Favorite::toJson() const {
    // WithoutBraces gives the 36 characters that fromJson insists on; with braces the text would
    // have 38 and be refused at the next load.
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
    // QUuid also parses a braced id, so the length check is what limits ids to the plain form.
    if (idText.size() != 36) return std::nullopt;
    const QUuid uuid(idText);
    // Text that QUuid can't parse becomes a null id.
    if (uuid.isNull()) return std::nullopt;
    Favorite favorite{uuid, name.toString(), sql.toString(), std::nullopt};
    // A missing or null connectionName means none, while another type, such as a number, refuses
    // the whole entry.
    const QJsonValue connection = object.value(QStringLiteral("connectionName"));
    if (connection.isString())
        favorite.connectionName = connection.toString();
    else if (!connection.isUndefined() && !connection.isNull())
        return std::nullopt;
    return favorite;
}

FavoritesStore::FavoritesStore(const QString& directory, std::shared_ptr<TimeSource> time)
    : m_url(joined(directory, QStringLiteral("favorites.json")))
    , m_time(std::move(time)) {}

// Although const, this can move and rewrite the file on disk and set m_notice.
std::expected<std::vector<Favorite>, QString> FavoritesStore::load() const {
    return keepingNotice(readFavorites(*this, *m_time), m_notice);
}

std::expected<void, QString> FavoritesStore::save(const std::vector<Favorite>& favorites) const {
    if (JsonFileIO::exists(m_url)) {
        auto current = readFavorites(*this, *m_time);
        // Must come before keepingNotice, which consumes `current`. That call is made for its
        // notice alone, and ahead of the return below, so a refused save is recorded too.
        auto allowed = mayReplace(m_url, current);
        // A file spoiled since it was last read is told of, set aside or not.
        (void)keepingNotice(std::move(current), m_notice);
        if (!allowed) return allowed;
    }
    QJsonArray array;
    for (const Favorite& favorite : favorites)
        array.append(favorite.toJson());
    if (auto written = writeArray(m_url, array); !written)
        return std::unexpected(written.error().description());
    return {};
}

SnippetStore::SnippetStore(const QString& directory, std::shared_ptr<TimeSource> time)
    : m_url(joined(directory, QStringLiteral("snippets.json")))
    , m_time(std::move(time)) {}

std::expected<std::vector<Snippet>, QString> SnippetStore::user() const {
    return keepingNotice(readSnippets(m_url, *m_time), m_notice);
}

std::expected<void, QString> SnippetStore::saveUser(const std::vector<Snippet>& snippets) const {
    if (JsonFileIO::exists(m_url)) {
        auto current = readSnippets(m_url, *m_time);
        auto allowed = mayReplace(m_url, current);
        (void)keepingNotice(std::move(current), m_notice);
        if (!allowed) return allowed;
    }
    QJsonArray array;
    // Iterates by value, so clearing the flag leaves the caller's snippets as they were.
    for (Snippet copy : snippets) {
        copy.isBuiltIn = false;
        array.append(copy.toJson());
    }
    if (auto written = writeArray(m_url, array); !written)
        return std::unexpected(written.error().description());
    return {};
}

// Reads the list, edits it and hands it to saveUser, which reads the file once more. With "sel"
// and "upd" stored, adding "SEL" leaves "upd", "SEL".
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
    // Holds lower-case triggers, so a user's "SEL" hides a built-in "sel".
    QSet<QString> replaced;
    for (const Snippet& s : *list)
        replaced.insert(s.id.toLower());
    std::vector<Snippet> out;
    for (const Snippet& s : Snippets::builtIn())
        if (!replaced.contains(s.id.toLower())) out.push_back(s);
    out.insert(out.end(), list->begin(), list->end());
    return out;
}

// The mode 0600 leaves the moved file readable and writable by its owner alone; a failed move is
// returned unchanged.
std::expected<QString, QString> FavoritesStore::moveAside(const QDateTime& now) const {
    auto target = JsonFileIO::moveAside(m_url, now);
    if (target) ::chmod(QFile::encodeName(*target).constData(), 0600); // it holds the favourites' SQL
    return target;
}

} // namespace orvek

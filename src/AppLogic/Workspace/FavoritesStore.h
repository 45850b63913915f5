#pragma once
// The user's named queries in favorites.json and snippets of their own in snippets.json (merged
// with the built-in snippets), both compact JSON arrays in the support directory. Every operation
// goes to the disk. One entry that can't be read costs only itself: a read keeps the others, sets the
// file as it was aside under a name with the time (so the bad entry is still there to repair) and
// writes the readable ones back in its place; the store keeps the notice saying so until someone
// shows it. A damaged file is never written over. Main thread.

#include "SQLKit/Snippets/Snippets.h"
#include "TextKit/TimeSource.h"

#include <QDateTime>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QUuid>

#include <expected>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace orvek {

struct Favorite {
    QUuid id;
    QString name;
    QString sql;
    std::optional<QString> connectionName; // no key when none

    bool operator==(const Favorite&) const = default;
    QJsonObject toJson() const;
    static std::optional<Favorite> fromJson(const QJsonValue& value);
};

class FavoritesStore {
public:
    // A file set aside is named by `time`'s wall clock.
    FavoritesStore(const QString& directory, std::shared_ptr<TimeSource> time);
    const QString& url() const { return m_url; }
    // No file: none. The favourites that can be read; a file that isn't a list, or of whose
    // entries none can be read, is set aside (moveAside) and the list starts empty. Fails when the
    // file can't be read, or is damaged and couldn't be set aside.
    std::expected<std::vector<Favorite>, QString> load() const;
    // Refuses to replace a file on disk that can't be read and couldn't be set aside.
    std::expected<void, QString> save(const std::vector<Favorite>& favorites) const;
    // Sets an unreadable favorites.json aside as "favorites.corrupt-<local time>.json" beside it
    // (never over another file), so a new list can be written without losing it; the new path.
    std::expected<QString, QString> moveAside(const QDateTime& now) const;
    // What the last read set aside (or found damaged and couldn't), once: later calls give none
    // until another read does.
    std::optional<QString> takeSetAsideNotice() const { return std::exchange(m_notice, std::nullopt); }

private:
    QString m_url;
    std::shared_ptr<TimeSource> m_time;
    mutable std::optional<QString> m_notice;
};

class SnippetStore {
public:
    // A file set aside is named by `time`'s wall clock.
    SnippetStore(const QString& directory, std::shared_ptr<TimeSource> time);
    const QString& url() const { return m_url; }
    // The file's snippets that can be read; none without a file. A damaged file is set aside as
    // "snippets.corrupt-<time>.json", as favorites.json is (see FavoritesStore::load).
    std::expected<std::vector<Snippet>, QString> user() const;
    // Writes them all as the user's own (isBuiltIn false); never over a file that can't be read
    // and couldn't be set aside.
    std::expected<void, QString> saveUser(const std::vector<Snippet>& snippets) const;
    // Replaces a user snippet of the same trigger (any letter case) and puts this one last; a
    // damaged file that couldn't be set aside fails and stays as it is.
    std::expected<void, QString> add(const Snippet& snippet) const;
    // The built-ins that no user snippet replaces (letter case ignored), then the user's.
    std::expected<std::vector<Snippet>, QString> all() const;
    // What the last read set aside (or found damaged and couldn't), once.
    std::optional<QString> takeSetAsideNotice() const { return std::exchange(m_notice, std::nullopt); }

private:
    QString m_url;
    std::shared_ptr<TimeSource> m_time;
    mutable std::optional<QString> m_notice;
};

} // namespace orvek

#pragma once
// The user's named queries in favorites.json and snippets of their own in snippets.json (merged
// with the built-in snippets), both compact JSON arrays in the support directory. Every operation
// goes to the disk; a damaged file is reported and left as it is. Main thread.

#include "SQLKit/Snippets/Snippets.h"

#include <QDateTime>
#include <QString>
#include <QUuid>

#include <expected>
#include <optional>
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
    explicit FavoritesStore(const QString& directory);
    const QString& url() const { return m_url; }
    // No file: none. Any element that doesn't read fails the whole load.
    std::expected<std::vector<Favorite>, QString> load() const;
    std::expected<void, QString> save(const std::vector<Favorite>& favorites) const;
    // Sets an unreadable favorites.json aside as "favorites.corrupt-<local time>.json" beside it
    // (never over another file), so a new list can be written without losing it; the new path.
    std::expected<QString, QString> moveAside(const QDateTime& now) const;

private:
    QString m_url;
};

class SnippetStore {
public:
    explicit SnippetStore(const QString& directory);
    const QString& url() const { return m_url; }
    // The file's snippets; none without a file.
    std::expected<std::vector<Snippet>, QString> user() const;
    // Writes them all as the user's own (isBuiltIn false).
    std::expected<void, QString> saveUser(const std::vector<Snippet>& snippets) const;
    // Replaces a user snippet of the same trigger (any letter case) and puts this one last; a
    // damaged file fails and stays as it is.
    std::expected<void, QString> add(const Snippet& snippet) const;
    // The built-ins that no user snippet replaces (letter case ignored), then the user's.
    std::expected<std::vector<Snippet>, QString> all() const;

private:
    QString m_url;
};

} // namespace orvek

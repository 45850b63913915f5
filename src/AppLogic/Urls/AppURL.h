#pragma once
// The application's own URLs: "orvek://editor" brings up the editor window; "orvek://query?sql=...
// &connection=...&database=..." opens the text in a new query tab. A URL only ever opens text in a
// tab: it never runs it and never connects by itself.

#include "Persistence/SavedConnection.h"

#include <QString>
#include <QUrl>

#include <optional>
#include <variant>
#include <vector>

namespace orvek {

struct AppURL {
    struct NewQuery {
        QString sql;
        std::optional<QString> connectionName;
        std::optional<QString> database;
        bool operator==(const NewQuery&) const = default;
    };
    struct OpenEditor {
        bool operator==(const OpenEditor&) const = default;
    };

    std::variant<NewQuery, OpenEditor> value;

    bool operator==(const AppURL&) const = default;

    // Nothing for another scheme, no host or an unknown host. Query items are matched by exact name,
    // the first of a name winning; an item without "=" has no value, one with "=" and nothing after
    // it has the empty value. Percent escapes are decoded; "+" stays "+".
    static std::optional<AppURL> parse(const QUrl& url);

    // The saved connection a new query names: the first whose name is exactly the given one. None
    // when no name is given or none matches; the tab then opens unconnected, never on another
    // connection.
    static std::optional<QUuid> connectionFor(const NewQuery& query,
                                              const std::vector<SavedConnection>& saved);
};

} // namespace orvek

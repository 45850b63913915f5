#pragma once
// What the editor window model is built from, and the loaders it hands its tabs: apart from the
// model, so that the composition building a window does not take every tab kind's declarations.

#include "AppLogic/Catalog/CatalogError.h"
#include "AppLogic/Environment/AppEnvironment.h"
#include "SQLClient/SQLConnection.h"
#include "SQLClient/SQLError.h"

#include <QDateTime>
#include <QString>

#include <qcoro/qcorotask.h>

#include <expected>
#include <functional>
#include <memory>
#include <optional>

namespace orvek {

class EditorSessionStore;
class EditorTabModel;
class FavoritesStore;
class HistoryStore;
class LocalHistoryStore;
class PersistedToggle;
class SnippetStore;
class UserDefaults;
struct SchemaSnapshot;
struct TableDetail;

// Opens one connection of a tab; safe to call from any thread, each call a new connection.
using TabConnector = std::function<QCoro::Task<ConnectResult>()>;
// Reads the light catalog of one database over an open connection.
using SchemaLoaderFunction =
    std::function<QCoro::Task<std::expected<std::optional<SchemaSnapshot>, SQLError>>(
        std::shared_ptr<StreamingSQLConnection>, std::optional<QString>)>;

// Reads the catalog detail of a table for a tab: (tab, database, schema, name).
using TableDetailLoader =
    std::function<QCoro::Task<CatalogResult<TableDetail>>(EditorTabModel&, QString, QString, QString)>;

// What the window model is built from; the editor window passes the live ones.
struct EditorWindowServices {
    AppEnvironment env;
    std::shared_ptr<EditorSessionStore> sessionStore; // none: no session is read or written
    std::shared_ptr<HistoryStore> history;            // none: runs are not recorded
    SchemaLoaderFunction schemaLoader;
    PersistedToggle* actualPlan = nullptr; // outlive the window model
    PersistedToggle* statistics = nullptr;
    std::shared_ptr<LocalHistoryStore> localHistory; // none: "history-local" beside the session
    std::shared_ptr<UserDefaults> defaults;          // none: the standard user defaults
    std::function<QDateTime()> now;                  // none: the current time
    std::shared_ptr<FavoritesStore> favorites;       // none: no favourites are kept
    std::shared_ptr<SnippetStore> snippets;          // none: the built-in snippets only
};

} // namespace orvek

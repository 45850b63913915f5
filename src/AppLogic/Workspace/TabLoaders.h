#pragma once
// How the editor window opens its tabs' connections and reads their catalogs: apart from what the
// window is built from, so that the files naming these need neither the environment nor the window.

#include "AppLogic/Catalog/CatalogError.h"
#include "SQLClient/SQLConnection.h"
#include "SQLClient/SQLError.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <expected>
#include <functional>
#include <memory>
#include <optional>

namespace orvek {

class EditorTabModel;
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

} // namespace orvek

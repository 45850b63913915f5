#pragma once
// The 103 folder kinds of the object explorer: titles, subfolders, the kind of object each lists,
// the items shown without asking the server, whether a server offers the folder, and the catalog
// statement that lists it with the reading of its rows into items.

#include "AppLogic/Explorer/ServerInfo.h"
#include "SQLClient/SQLRow.h"
#include "SQLKit/Explorer/ExplorerItem.h"

#include <QString>
#include <QStringView>

#include <array>
#include <optional>
#include <vector>

namespace orvek {

// The raw value is the case name; the order is fixed.
enum class ExplorerFolder {
    databases, systemDatabases, databaseSnapshots, security, logins, serverRoles, credentials, audits,
    serverAuditSpecifications, serverObjects, backupDevices, endpoints, linkedServers, serverTriggers,
    replication, localPublications, localSubscriptions, alwaysOn, availabilityGroups,
    availabilityReplicas, availabilityDatabases, management, extendedEvents, xeSessions, serverLogs,
    databaseMail, maintenancePlans, integrationServices, ssisProjects, agent, jobs, jobActivity, alerts,
    operators, proxies, agentErrorLogs, xeventProfiler, databaseDiagrams, tables, systemTables,
    fileTables, externalTables, graphTables, views, systemViews, externalResources, externalDataSources,
    externalFileFormats, synonyms, programmability, storedProcedures, systemStoredProcedures, functions,
    tableValuedFunctions, scalarValuedFunctions, aggregateFunctions, systemFunctions, databaseTriggers,
    assemblies, types, systemDataTypes, userDefinedDataTypes, userDefinedTableTypes, clrTypes,
    xmlSchemaCollections, rules, defaults, sequences, serviceBroker, messageTypes, contracts, queues,
    services, routes, remoteServiceBindings, brokerPriorities, storage, fullTextCatalogs,
    fullTextStoplists, partitionSchemes, partitionFunctions, searchPropertyLists, databaseSecurity, users,
    roles, databaseRoles, applicationRoles, schemas, asymmetricKeys, certificates, symmetricKeys,
    alwaysEncryptedKeys, columnMasterKeys, columnEncryptionKeys, databaseAuditSpecifications,
    securityPolicies, columns, keys, constraints, triggers, indexes, statistics, parameters,
};

// Whether a server offers a folder.
struct FolderAvailability {
    enum class Kind { unavailable, available, hidden };
    Kind kind = Kind::available;
    QString reason; // unavailable only: shown as the folder's note

    static FolderAvailability unavailable(QString reason) { return {Kind::unavailable, std::move(reason)}; }
    static FolderAvailability available() { return {Kind::available, {}}; }
    static FolderAvailability hidden() { return {Kind::hidden, {}}; }
    bool operator==(const FolderAvailability&) const = default;
};

namespace ExplorerFolders {

inline constexpr int count = 103;
const std::array<ExplorerFolder, count>& allCases();
QString rawValue(ExplorerFolder folder);
// Exactly one of the 103 names, case included.
std::optional<ExplorerFolder> fromRawValue(QStringView raw);

QString title(ExplorerFolder folder);
const std::vector<ExplorerFolder>& children(ExplorerFolder folder);
// Absent for container folders that list no objects.
std::optional<ExplorerItemKind> itemKind(ExplorerFolder folder);
// Items shown without a statement: the trace templates of the XEvent Profiler folder.
std::vector<ExplorerItem> staticItems(ExplorerFolder folder);
FolderAvailability availability(ExplorerFolder folder, const ServerInfo& info);
inline bool isAvailable(ExplorerFolder folder, const ServerInfo& info) {
    return availability(folder, info).kind == FolderAvailability::Kind::available;
}

const std::vector<ExplorerFolder>& serverFolders();
const std::vector<ExplorerFolder>& databaseFolders();
// master, model, msdb, tempdb.
const QStringList& systemDatabaseNames();
// The folders below an object of the kind, in display order; none for leaf kinds.
const std::vector<ExplorerFolder>& childFolders(ExplorerItemKind kind);

// The statement that lists a folder node with this database and parent on a server; absent when the
// folder lists nothing from the catalog there. Database- and object-level statements come wrapped
// in the database's sp_executesql.
std::optional<QString> sql(ExplorerFolder folder, const std::optional<QString>& database,
                           const std::optional<ExplorerItem>& parent, const ServerInfo& info);
// Whether `sql` gives a statement, without building it.
bool hasStatement(ExplorerFolder folder, const std::optional<QString>& database, bool hasParent);
// The items of the statement's rows, in row order.
std::vector<ExplorerItem> items(ExplorerFolder folder, const std::vector<SQLRow>& rows,
                                const std::optional<QString>& database,
                                const std::optional<ExplorerItem>& parent);

// The pieces of `sql`, exposed for the tests of each level.
std::optional<QString> serverSQL(ExplorerFolder folder, const std::optional<ExplorerItem>& parent);
std::optional<QString> databaseSQL(ExplorerFolder folder, const ServerInfo& info);
std::optional<QString> objectSQL(ExplorerFolder folder, const QString& objectReference);
// EXEC [db].sys.sp_executesql N'…'; with the statement's apostrophes doubled.
QString wrapped(const QString& statement, const QString& database);
// N'…' with every apostrophe doubled.
QString nLiteral(QStringView text);

} // namespace ExplorerFolders

} // namespace orvek

/*
 * Keeps the fixed facts about the explorer's folders in one table and answers questions about a
 * folder from its row. The ExplorerFolder value is the row's index, so the enum, the table and
 * count have to agree in order and length. serverFolders and databaseFolders give the top level
 * below a server and a database, children gives folders nested in a folder, and childFolders leads
 * from a catalog object to the folders below it. availability combines a row's rule letter with
 * the facts in ServerInfo. The tables are built on first use and then only read, so returned
 * references stay valid until the program ends.
 */
#include "AppLogic/Explorer/ExplorerFolder.h"

#include "AppLogic/Explorer/ProfilerTemplate.h"

#include <QHash>

using namespace Qt::Literals::StringLiterals;

namespace orvek::ExplorerFolders {

namespace {

using F = ExplorerFolder;
using K = ExplorerItemKind;

// Entries are filled by position, so the order of these fields is also the order of the values in
// each row. children and kind are independent of each other: databases has both, security has only
// children and logins has only a kind.
struct Spec {
    // Has to match the enumerator's spelling. Node ids contain it too, through
    // ExplorerIds::folder, so changing it changes the ids of the folder and everything below it.
    QString raw;
    // Display text, not a key: security and databaseSecurity share the title Security, and
    // serverTriggers and triggers share Triggers.
    QString title;
    // Subfolders in the order callers receive them. Folders that sit below an object, such as
    // columns or ssisProjects, are in no row's children and come from childFolders instead.
    std::vector<F> children;
    // Empty for pure containers such as programmability. Folders can share a kind, as databases
    // and systemDatabases do, so a kind can't be turned back into a folder.
    std::optional<K> kind;
    char rule; // availability rule letter, A to G
};

// The function-local static is initialised once, at the first call, even when several threads call
// together, and it doesn't depend on the order in which globals of other files are set up.
const std::vector<Spec>& specs() {
    // Rows follow the enum exactly, and the compiler doesn't check it. With the row of security
    // (3) left out, security would answer as logins, each later folder would be off by one, and
    // parameters (102) would read past the end. A new folder needs an enumerator, a row at the
    // same position and a higher count.
    static const std::vector<Spec> table = {
        {u"databases"_s, u"Databases"_s, {F::systemDatabases, F::databaseSnapshots}, K::database, 'A'},
        {u"systemDatabases"_s, u"System Databases"_s, {}, K::database, 'A'},
        {u"databaseSnapshots"_s, u"Database Snapshots"_s, {}, K::databaseSnapshot, 'A'},
        {u"security"_s, u"Security"_s,
         {F::logins, F::serverRoles, F::credentials, F::audits, F::serverAuditSpecifications}, std::nullopt, 'A'},
        {u"logins"_s, u"Logins"_s, {}, K::login, 'A'},
        {u"serverRoles"_s, u"Server Roles"_s, {}, K::serverRole, 'A'},
        {u"credentials"_s, u"Credentials"_s, {}, K::credential, 'B'},
        {u"audits"_s, u"Audits"_s, {}, K::serverAudit, 'B'},
        {u"serverAuditSpecifications"_s, u"Server Audit Specifications"_s, {}, K::serverAuditSpecification, 'B'},
        {u"serverObjects"_s, u"Server Objects"_s,
         {F::backupDevices, F::endpoints, F::linkedServers, F::serverTriggers}, std::nullopt, 'B'},
        {u"backupDevices"_s, u"Backup Devices"_s, {}, K::backupDevice, 'B'},
        {u"endpoints"_s, u"Endpoints"_s, {}, K::endpoint, 'B'},
        {u"linkedServers"_s, u"Linked Servers"_s, {}, K::linkedServer, 'B'},
        {u"serverTriggers"_s, u"Triggers"_s, {}, K::serverTrigger, 'B'},
        {u"replication"_s, u"Replication"_s, {F::localPublications, F::localSubscriptions}, std::nullopt, 'B'},
        {u"localPublications"_s, u"Local Publications"_s, {}, K::publication, 'E'},
        {u"localSubscriptions"_s, u"Local Subscriptions"_s, {}, K::subscription, 'E'},
        {u"alwaysOn"_s, u"Always On High Availability"_s, {F::availabilityGroups}, std::nullopt, 'B'},
        {u"availabilityGroups"_s, u"Availability Groups"_s, {}, K::availabilityGroup, 'B'},
        {u"availabilityReplicas"_s, u"Availability Replicas"_s, {}, K::availabilityReplica, 'A'},
        {u"availabilityDatabases"_s, u"Availability Databases"_s, {}, K::availabilityDatabase, 'A'},
        {u"management"_s, u"Management"_s,
         {F::extendedEvents, F::serverLogs, F::databaseMail, F::maintenancePlans}, std::nullopt, 'B'},
        {u"extendedEvents"_s, u"Extended Events"_s, {F::xeSessions}, std::nullopt, 'B'},
        {u"xeSessions"_s, u"Sessions"_s, {}, K::xeSession, 'B'},
        {u"serverLogs"_s, u"SQL Server Logs"_s, {}, K::errorLog, 'B'},
        {u"databaseMail"_s, u"Database Mail"_s, {}, K::mailProfile, 'B'},
        {u"maintenancePlans"_s, u"Maintenance Plans"_s, {}, K::maintenancePlan, 'B'},
        {u"integrationServices"_s, u"Integration Services Catalogs"_s, {}, K::ssisFolder, 'F'},
        {u"ssisProjects"_s, u"Projects"_s, {}, K::ssisProject, 'A'},
        {u"agent"_s, u"SQL Server Agent"_s,
         {F::jobs, F::jobActivity, F::alerts, F::operators, F::proxies, F::agentErrorLogs}, std::nullopt, 'G'},
        {u"jobs"_s, u"Jobs"_s, {}, K::job, 'A'},
        {u"jobActivity"_s, u"Job Activity"_s, {}, K::jobActivity, 'A'},
        {u"alerts"_s, u"Alerts"_s, {}, K::alert, 'A'},
        {u"operators"_s, u"Operators"_s, {}, K::operator_, 'A'},
        {u"proxies"_s, u"Proxies"_s, {}, K::proxy, 'A'},
        {u"agentErrorLogs"_s, u"Error Logs"_s, {}, K::agentErrorLog, 'A'},
        {u"xeventProfiler"_s, u"XEvent Profiler"_s, {}, K::profilerTemplate, 'B'},
        {u"databaseDiagrams"_s, u"Database Diagrams"_s, {}, K::diagram, 'A'},
        {u"tables"_s, u"Tables"_s, {F::systemTables, F::fileTables, F::externalTables, F::graphTables}, K::table, 'A'},
        {u"systemTables"_s, u"System Tables"_s, {}, K::systemTable, 'A'},
        {u"fileTables"_s, u"FileTables"_s, {}, K::fileTable, 'B'},
        {u"externalTables"_s, u"External Tables"_s, {}, K::externalTable, 'C'},
        {u"graphTables"_s, u"Graph Tables"_s, {}, K::graphTable, 'D'},
        {u"views"_s, u"Views"_s, {F::systemViews}, K::view, 'A'},
        {u"systemViews"_s, u"System Views"_s, {}, K::systemView, 'A'},
        {u"externalResources"_s, u"External Resources"_s, {F::externalDataSources, F::externalFileFormats},
         std::nullopt, 'C'},
        {u"externalDataSources"_s, u"External Data Sources"_s, {}, K::externalDataSource, 'C'},
        {u"externalFileFormats"_s, u"External File Formats"_s, {}, K::externalFileFormat, 'C'},
        {u"synonyms"_s, u"Synonyms"_s, {}, K::synonym, 'A'},
        {u"programmability"_s, u"Programmability"_s,
         {F::storedProcedures, F::functions, F::databaseTriggers, F::assemblies, F::types, F::rules, F::defaults,
          F::sequences},
         std::nullopt, 'A'},
        {u"storedProcedures"_s, u"Stored Procedures"_s, {F::systemStoredProcedures}, K::procedure, 'A'},
        {u"systemStoredProcedures"_s, u"System Stored Procedures"_s, {}, K::systemProcedure, 'A'},
        {u"functions"_s, u"Functions"_s,
         {F::tableValuedFunctions, F::scalarValuedFunctions, F::aggregateFunctions, F::systemFunctions},
         std::nullopt, 'A'},
        {u"tableValuedFunctions"_s, u"Table-valued Functions"_s, {}, K::tableFunction, 'A'},
        {u"scalarValuedFunctions"_s, u"Scalar-valued Functions"_s, {}, K::scalarFunction, 'A'},
        {u"aggregateFunctions"_s, u"Aggregate Functions"_s, {}, K::aggregateFunction, 'A'},
        {u"systemFunctions"_s, u"System Functions"_s, {}, K::systemFunction, 'A'},
        {u"databaseTriggers"_s, u"Database Triggers"_s, {}, K::databaseTrigger, 'A'},
        {u"assemblies"_s, u"Assemblies"_s, {}, K::assembly, 'B'},
        {u"types"_s, u"Types"_s,
         {F::systemDataTypes, F::userDefinedDataTypes, F::userDefinedTableTypes, F::clrTypes,
          F::xmlSchemaCollections},
         std::nullopt, 'A'},
        {u"systemDataTypes"_s, u"System Data Types"_s, {}, K::systemType, 'A'},
        {u"userDefinedDataTypes"_s, u"User-Defined Data Types"_s, {}, K::userDefinedDataType, 'A'},
        {u"userDefinedTableTypes"_s, u"User-Defined Table Types"_s, {}, K::userDefinedTableType, 'A'},
        {u"clrTypes"_s, u"User-Defined Types"_s, {}, K::clrType, 'B'},
        {u"xmlSchemaCollections"_s, u"XML Schema Collections"_s, {}, K::xmlSchemaCollection, 'A'},
        {u"rules"_s, u"Rules"_s, {}, K::rule, 'A'},
        {u"defaults"_s, u"Defaults"_s, {}, K::defaultObject, 'A'},
        {u"sequences"_s, u"Sequences"_s, {}, K::sequence, 'A'},
        {u"serviceBroker"_s, u"Service Broker"_s,
         {F::messageTypes, F::contracts, F::queues, F::services, F::routes, F::remoteServiceBindings,
          F::brokerPriorities},
         std::nullopt, 'A'},
        {u"messageTypes"_s, u"Message Types"_s, {}, K::messageType, 'A'},
        {u"contracts"_s, u"Contracts"_s, {}, K::contract, 'A'},
        {u"queues"_s, u"Queues"_s, {}, K::queue, 'A'},
        {u"services"_s, u"Services"_s, {}, K::service, 'A'},
        {u"routes"_s, u"Routes"_s, {}, K::route, 'A'},
        {u"remoteServiceBindings"_s, u"Remote Service Bindings"_s, {}, K::remoteServiceBinding, 'A'},
        {u"brokerPriorities"_s, u"Broker Priorities"_s, {}, K::brokerPriority, 'A'},
        {u"storage"_s, u"Storage"_s,
         {F::fullTextCatalogs, F::fullTextStoplists, F::partitionSchemes, F::partitionFunctions,
          F::searchPropertyLists},
         std::nullopt, 'A'},
        {u"fullTextCatalogs"_s, u"Full Text Catalogs"_s, {}, K::fullTextCatalog, 'A'},
        {u"fullTextStoplists"_s, u"Full Text Stoplists"_s, {}, K::fullTextStoplist, 'A'},
        {u"partitionSchemes"_s, u"Partition Schemes"_s, {}, K::partitionScheme, 'A'},
        {u"partitionFunctions"_s, u"Partition Functions"_s, {}, K::partitionFunction, 'A'},
        {u"searchPropertyLists"_s, u"Search Property Lists"_s, {}, K::searchPropertyList, 'A'},
        {u"databaseSecurity"_s, u"Security"_s,
         {F::users, F::roles, F::schemas, F::asymmetricKeys, F::certificates, F::symmetricKeys,
          F::alwaysEncryptedKeys, F::databaseAuditSpecifications, F::securityPolicies},
         std::nullopt, 'A'},
        {u"users"_s, u"Users"_s, {}, K::user, 'A'},
        {u"roles"_s, u"Roles"_s, {F::databaseRoles, F::applicationRoles}, std::nullopt, 'A'},
        {u"databaseRoles"_s, u"Database Roles"_s, {}, K::databaseRole, 'A'},
        {u"applicationRoles"_s, u"Application Roles"_s, {}, K::applicationRole, 'A'},
        {u"schemas"_s, u"Schemas"_s, {}, K::schema, 'A'},
        {u"asymmetricKeys"_s, u"Asymmetric Keys"_s, {}, K::asymmetricKey, 'A'},
        {u"certificates"_s, u"Certificates"_s, {}, K::certificate, 'A'},
        {u"symmetricKeys"_s, u"Symmetric Keys"_s, {}, K::symmetricKey, 'A'},
        {u"alwaysEncryptedKeys"_s, u"Always Encrypted Keys"_s, {F::columnMasterKeys, F::columnEncryptionKeys},
         std::nullopt, 'C'},
        {u"columnMasterKeys"_s, u"Column Master Keys"_s, {}, K::columnMasterKey, 'C'},
        {u"columnEncryptionKeys"_s, u"Column Encryption Keys"_s, {}, K::columnEncryptionKey, 'C'},
        {u"databaseAuditSpecifications"_s, u"Database Audit Specifications"_s, {}, K::databaseAuditSpecification,
         'A'},
        {u"securityPolicies"_s, u"Security Policies"_s, {}, K::securityPolicy, 'C'},
        {u"columns"_s, u"Columns"_s, {}, K::column, 'A'},
        {u"keys"_s, u"Keys"_s, {}, K::primaryKey, 'A'},
        {u"constraints"_s, u"Constraints"_s, {}, K::checkConstraint, 'A'},
        {u"triggers"_s, u"Triggers"_s, {}, K::trigger, 'A'},
        {u"indexes"_s, u"Indexes"_s, {}, K::index, 'A'},
        {u"statistics"_s, u"Statistics"_s, {}, K::statistic, 'A'},
        {u"parameters"_s, u"Parameters"_s, {}, K::parameter, 'A'},
    };
    return table;
}

// The index isn't range-checked, so the value has to be a real enumerator, 0 to 102. Text from
// outside should become a folder through fromRawValue, which can refuse it, and not through a
// cast.
const Spec& spec(F folder) {
    return specs()[size_t(folder)];
}

} // namespace

// The folders in enum order, built once. fromRawValue fills its lookup from this array.
const std::array<ExplorerFolder, count>& allCases() {
    static const std::array<ExplorerFolder, count> all = [] {
        std::array<ExplorerFolder, count> a{};
        // Casting 0 to 102 works because no enumerator has an explicit value. If count were larger
        // than the enum, this would make folders without a row; if smaller, the last folders would
        // be absent here and unknown to fromRawValue.
        for (int i = 0; i < count; ++i)
            a[size_t(i)] = ExplorerFolder(i);
        return a;
    }();
    return all;
}

QString rawValue(ExplorerFolder folder) {
    return spec(folder).raw;
}

// The inverse of rawValue, by a hash instead of a walk over the table. Unknown or empty text gives
// nullopt, and so does a title: "tables" is found, "Tables" is not.
std::optional<ExplorerFolder> fromRawValue(QStringView raw) {
    static const QHash<QString, ExplorerFolder> byName = [] {
        QHash<QString, ExplorerFolder> h;
        // Names have to be unique: insert replaces an equal key, so the earlier of two folders
        // with the same name could no longer be found.
        for (ExplorerFolder f : allCases())
            h.insert(rawValue(f), f);
        return h;
    }();
    // The hash is keyed by QString, so the view is copied into a string for the search.
    const auto it = byName.constFind(raw.toString());
    if (it == byName.constEnd()) return std::nullopt;
    return *it;
}

QString title(ExplorerFolder folder) {
    return spec(folder).title;
}

// A reference into the table, empty when the folder has no subfolders. The list is the same for
// every server; whether a subfolder is offered is a separate question to availability.
const std::vector<ExplorerFolder>& children(ExplorerFolder folder) {
    return spec(folder).children;
}

std::optional<ExplorerItemKind> itemKind(ExplorerFolder folder) {
    return spec(folder).kind;
}

// Gives one item per profiler template, in the order of ProfilerTemplates::allCases, each carrying
// the template's raw value. Any other folder gets an empty list, which says nothing about whether
// the server has objects for it.
std::vector<ExplorerItem> staticItems(ExplorerFolder folder) {
    std::vector<ExplorerItem> items;
    if (folder != F::xeventProfiler) return items;
    for (ProfilerTemplate t : ProfilerTemplates::allCases())
        items.push_back(ExplorerItem{K::profilerTemplate, std::nullopt, ProfilerTemplates::rawValue(t),
                                     std::nullopt, {}});
    return items;
}

// Judges the folder by its own letter and never looks at the folder above. On edition 5, agent is
// unavailable while jobs, with rule A, still answers available, so a caller has to ask about the
// containing folder as well.
FolderAvailability availability(ExplorerFolder folder, const ServerInfo& info) {
    const bool azure = info.engineEdition == 5;
    switch (spec(folder).rule) {
    case 'B':
        return azure ? FolderAvailability::hidden() : FolderAvailability::available();
    // Needs version 13 or later, except on Azure, where the version doesn't count: with version
    // 12, externalTables is hidden on edition 3 but available on edition 5.
    case 'C':
        return info.version < 13 && !azure ? FolderAvailability::hidden() : FolderAvailability::available();
    // Unlike rule C this makes no exception for Azure: edition 5 with version 12 shows
    // externalTables but hides graphTables.
    case 'D':
        return info.version < 14 ? FolderAvailability::hidden() : FolderAvailability::available();
    // Has no Azure test of its own, because replication, the folder holding both folders with this
    // rule, is already hidden there by rule B.
    case 'E':
        return info.isDistributor ? FolderAvailability::available()
                                  : FolderAvailability::unavailable(u"Not configured"_s);
    // Both conditions must hold. A missing SSISDB hides the folder without a reason, where rule E
    // keeps the folder and explains.
    case 'F':
        return info.hasSSISDB && !azure ? FolderAvailability::available() : FolderAvailability::hidden();
    case 'G':
        // Tested before the agent's state, so editions 4 and 5 get the edition as the reason even
        // when agentRunning is false as well.
        if (info.engineEdition == 4 || azure)
            return FolderAvailability::unavailable(u"not available on this edition"_s);
        if (info.agentRunning == false) return FolderAvailability::unavailable(u"Agent not running"_s);
        return FolderAvailability::available();
    // Rule A ends here. So does a letter without a case, so a mistyped rule makes a folder
    // available everywhere instead of failing.
    default:
        return FolderAvailability::available();
    }
}

// Top-level folders below a server, in list order and unfiltered: integrationServices is present
// even where availability hides it.
const std::vector<ExplorerFolder>& serverFolders() {
    static const std::vector<ExplorerFolder> list = {
        F::databases,   F::security,           F::serverObjects, F::replication,   F::alwaysOn,
        F::management,  F::integrationServices, F::agent,        F::xeventProfiler,
    };
    return list;
}

// Top-level folders below a database. childFolders returns this same list for databases and for
// snapshots.
const std::vector<ExplorerFolder>& databaseFolders() {
    static const std::vector<ExplorerFolder> list = {
        F::databaseDiagrams, F::tables,         F::views,         F::externalResources, F::synonyms,
        F::programmability,  F::serviceBroker,  F::storage,       F::databaseSecurity,
    };
    return list;
}

// The names are lower case, and QStringList::contains compares case by default, so a caller with
// names in another case has to ask for a case-insensitive match.
const QStringList& systemDatabaseNames() {
    static const QStringList names = {u"master"_s, u"model"_s, u"msdb"_s, u"tempdb"_s};
    return names;
}

// Chooses by kind alone, without looking at the server or the single object. The lists are static
// because the result is a reference and must outlive the call.
const std::vector<ExplorerFolder>& childFolders(ExplorerItemKind kind) {
    static const std::vector<ExplorerFolder> none;
    static const std::vector<ExplorerFolder> availabilityGroup = {F::availabilityReplicas,
                                                                  F::availabilityDatabases};
    static const std::vector<ExplorerFolder> ssisFolder = {F::ssisProjects};
    static const std::vector<ExplorerFolder> table = {F::columns,  F::keys,    F::constraints,
                                                      F::triggers, F::indexes, F::statistics};
    // The table list without keys and constraints.
    static const std::vector<ExplorerFolder> view = {F::columns, F::triggers, F::indexes, F::statistics};
    static const std::vector<ExplorerFolder> routine = {F::parameters};
    switch (kind) {
    case K::database:
    case K::databaseSnapshot:
        return databaseFolders();
    case K::availabilityGroup:
        return availabilityGroup;
    case K::ssisFolder:
        return ssisFolder;
    case K::table:
    case K::systemTable:
    case K::fileTable:
    case K::externalTable:
    case K::graphTable:
        return table;
    case K::view:
    case K::systemView:
        return view;
    // Procedures and functions of every sort, system ones included, have parameters as their only
    // folder.
    case K::procedure:
    case K::systemProcedure:
    case K::tableFunction:
    case K::scalarFunction:
    case K::aggregateFunction:
    case K::systemFunction:
        return routine;
    // A kind without a case counts as a leaf, so a new kind that has folders below it needs a case
    // here, or they won't appear.
    default:
        return none;
    }
}

} // namespace orvek::ExplorerFolders

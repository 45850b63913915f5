// The catalog statements of the server-level and object-level folders, the choice and wrapping of a
// folder's statement, and the reading of result rows into items.

#include "AppLogic/Catalog/SchemaLoader.h"
#include "AppLogic/Explorer/ExplorerFolder.h"
#include "AppLogic/Explorer/QueryLines.h"
#include "SQLKit/Catalog/ObjectScripter.h"
#include "SQLKit/Tools/ToolSQL.h"
#include "TextKit/SQLQuote.h"

#include <QStringList>

using namespace Qt::Literals::StringLiterals;

namespace orvek::ExplorerFolders {

namespace {

using F = ExplorerFolder;

// The shared head of the three database folders' statements, built on first use and kept. It stops
// after FROM, so each caller appends its own WHERE and ORDER BY. The aliases matter beyond the
// SQL: `n` becomes the item's name and the other aliases become the keys of its details.
const QString& dbColumns() {
    static const QString text = queryLines({
        u"SELECT name AS n, state_desc AS state, database_id, SUSER_SNAME(owner_sid) AS owner, CONVERT(nvarchar(19), create_date, 120) AS created,"_s,
        u"       compatibility_level, collation_name AS collation, recovery_model_desc AS recovery_model, user_access_desc AS user_access,"_s,
        u"       is_read_only AS read_only, DB_NAME(source_database_id) AS source_database"_s,
        u"FROM sys.databases"_s,
    });
    return text;
}

// The system databases' names as a parenthesised list for IN, each quoted as a literal, joined
// once. `databases` uses it with NOT IN and `systemDatabases` with IN, so both folders split on
// the same names and a change to the list moves a database from one to the other.
const QString& systemList() {
    static const QString text = [] {
        QStringList names;
        for (const QString& name : systemDatabaseNames())
            names << nLiteral(name);
        return u'(' + names.join(u", ") + u')';
    }();
    return text;
}

// Builds a batch rather than one SELECT: a procedure's result can't be queried directly, so it is
// first inserted into a table variable. INSERT ... EXEC matches columns by position, so the
// columns of `@logs` must keep the number and order of the procedure's result. Archive 0 is
// labelled "Current - <date>", archive 3 "Archive #3 - <date>". A NULL date would make the whole
// label NULL, as `+` with NULL gives NULL.
QString errorLogs(int which) {
    return queryLines({
        u"DECLARE @logs TABLE (archive int, log_date nvarchar(40), size bigint);"_s,
        u"INSERT @logs EXEC master.sys.xp_enumerrorlogs "_s + QString::number(which) + u';',
        u"SELECT CASE archive WHEN 0 THEN N'Current' ELSE N'Archive #' + CAST(archive AS nvarchar(10)) END + N' - ' + log_date AS n,"_s,
        u"       archive, log_date, size AS size_bytes"_s,
        u"FROM @logs ORDER BY archive"_s,
    });
}

// No parent and a parent without this detail both give empty text, so the callers below can build
// their statement without telling the two apart.
QString detailOf(const std::optional<ExplorerItem>& parent, const QString& key) {
    if (!parent) return {};
    return parent->value(key).value_or(QString());
}

// The id comes from the parent item's details, where the `availabilityGroups` statement put it as
// text. Without a parent the literal holds empty text, which equals no group's id, so the
// statement stays valid and lists nothing.
QString groupLiteral(const std::optional<ExplorerItem>& parent) {
    return nLiteral(detailOf(parent, u"group_id"_s));
}

// The result goes into the SQL without quotes, so the detail's text is never passed on as it
// stands: it must be an optional sign and ASCII digits, is converted, and is written again from
// the number. "+007" gives 7; "12a", a lone "-", empty text and a number too large for 64 bits all
// give -1.
QString folderNumber(const std::optional<ExplorerItem>& parent) {
    const QString text = detailOf(parent, u"folder_id"_s);
    qsizetype i = 0;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) ++i;
    bool digits = i < text.size();
    // Checked before converting because `toLongLong` alone would also take text with spaces around
    // the number.
    for (qsizetype j = i; j < text.size(); ++j)
        if (text[j] < u'0' || text[j] > u'9') digits = false;
    bool ok = false;
    const qlonglong value = digits ? text.toLongLong(&ok) : 0;
    return ok ? QString::number(value) : u"-1"_s;
}

// The same form as `folderNumber` takes, but a failure is reported as no value instead of -1,
// since here -1 can be a real number: SQL Server gives a `max_length` of -1 for the max types.
// "+5" gives 5; "", "-", "5 " and "9223372036854775808" (one past the largest qint64) give none.
std::optional<qint64> strictNumber(const std::optional<QString>& text) {
    if (!text) return std::nullopt;
    qsizetype i = 0;
    if (i < text->size() && ((*text)[i] == u'+' || (*text)[i] == u'-')) ++i;
    if (i == text->size()) return std::nullopt;
    for (qsizetype j = i; j < text->size(); ++j)
        if ((*text)[j] < u'0' || (*text)[j] > u'9') return std::nullopt;
    bool ok = false;
    const qint64 value = text->toLongLong(&ok);
    if (!ok) return std::nullopt;
    return value;
}

// The detail in which a folder's statement leaves the bare type name, for `items` to build the
// full type text from. It is chosen by folder and not by looking for a `type` detail, because
// logins, keys, indexes and others use that alias for something that is no data type. Renaming the
// alias in a statement means changing it here too.
std::optional<QString> typeKey(F folder) {
    switch (folder) {
    case F::columns:
    case F::parameters:
        return u"type"_s;
    case F::userDefinedDataTypes:
        return u"base_type"_s;
    case F::partitionFunctions:
        return u"data_type"_s;
    default:
        return std::nullopt;
    }
}

} // namespace

QString nLiteral(QStringView text) {
    return SQLQuote::unicodeLiteral(text);
}

// `sql` applies this to the database-level and object-level statements, whose catalog views show
// the current database. Server-level statements go without it: they read server-wide views or name
// master, msdb or SSISDB themselves.
QString wrapped(const QString& statement, const QString& database) {
    return ToolSQL::inDatabase(database, statement);
}

// No value means the folder isn't a server-level one, which `sql` and `hasStatement` take as the
// sign to try the next level. The parent is read for availability replicas, availability databases
// and SSIS projects; these must still return a statement without one, as `hasStatement` asks with
// no parent. Each statement has to name its main column `n`, or `items` drops its rows.
std::optional<QString> serverSQL(ExplorerFolder folder, const std::optional<ExplorerItem>& parent) {
    switch (folder) {
    case F::databases:
        // Snapshots are left out by their source database, since they have a folder of their own.
        return dbColumns() + u"\nWHERE source_database_id IS NULL AND name NOT IN "_s + systemList() +
               u" ORDER BY name"_s;
    case F::systemDatabases:
        return dbColumns() + u"\nWHERE name IN "_s + systemList() + u" ORDER BY name"_s;
    case F::databaseSnapshots:
        return dbColumns() + u"\nWHERE source_database_id IS NOT NULL ORDER BY name"_s;
    case F::logins:
        // The join is a LEFT JOIN because `sys.sql_logins` holds SQL logins alone; an inner join
        // would lose the Windows logins and groups. Server roles (type R) share this view and are
        // listed by `serverRoles`.
        return queryLines({
            u"SELECT p.name AS n, p.type_desc AS type, p.is_disabled AS disabled, p.default_database_name AS default_database,"_s,
            u"       p.default_language_name AS default_language, CONVERT(nvarchar(19), p.create_date, 120) AS created, CONVERT(nvarchar(19), p.modify_date, 120) AS modified,"_s,
            u"       l.is_policy_checked AS check_policy, l.is_expiration_checked AS check_expiration"_s,
            u"FROM sys.server_principals p LEFT JOIN sys.sql_logins l ON l.principal_id = p.principal_id"_s,
            u"WHERE p.type IN ('S', 'U', 'G', 'E', 'X', 'C', 'K') ORDER BY p.name"_s,
        });
    case F::serverRoles:
        return queryLines({
            u"SELECT name AS n, is_fixed_role AS fixed, SUSER_NAME(owning_principal_id) AS owner, CONVERT(nvarchar(19), create_date, 120) AS created, CONVERT(nvarchar(19), modify_date, 120) AS modified"_s,
            u"FROM sys.server_principals WHERE type = 'R' ORDER BY name"_s,
        });
    case F::credentials:
        return u"SELECT name AS n, credential_identity, CONVERT(nvarchar(19), create_date, 120) AS created, CONVERT(nvarchar(19), modify_date, 120) AS modified FROM sys.credentials ORDER BY name"_s;
    case F::audits:
        return u"SELECT name AS n, type_desc AS type, on_failure_desc AS on_failure, is_state_enabled AS enabled, CONVERT(nvarchar(19), create_date, 120) AS created FROM sys.server_audits ORDER BY name"_s;
    case F::serverAuditSpecifications:
        return u"SELECT name AS n, is_state_enabled AS enabled, CONVERT(nvarchar(19), create_date, 120) AS created FROM sys.server_audit_specifications ORDER BY name"_s;
    case F::backupDevices:
        return u"SELECT name AS n, type_desc AS type, physical_name FROM sys.backup_devices ORDER BY name"_s;
    case F::endpoints:
        // Endpoints that don't use TCP have no row in `sys.tcp_endpoints`; the LEFT JOIN keeps
        // them, with a NULL port and address.
        return queryLines({
            u"SELECT e.name AS n, e.endpoint_id, e.protocol_desc AS protocol, e.type_desc AS type, e.state_desc AS state,"_s,
            u"       SUSER_NAME(e.principal_id) AS owner, t.port, t.ip_address"_s,
            u"FROM sys.endpoints e LEFT JOIN sys.tcp_endpoints t ON t.endpoint_id = e.endpoint_id ORDER BY e.name"_s,
        });
    case F::linkedServers:
        return queryLines({
            u"SELECT name AS n, product, provider, data_source, location, provider_string, catalog, CONVERT(nvarchar(19), modify_date, 120) AS modified"_s,
            u"FROM sys.servers WHERE is_linked = 1 ORDER BY name"_s,
        });
    case F::serverTriggers:
        return u"SELECT name AS n, is_disabled AS disabled, CONVERT(nvarchar(19), create_date, 120) AS created, CONVERT(nvarchar(19), modify_date, 120) AS modified FROM sys.server_triggers ORDER BY name"_s;
    case F::localPublications:
        return u"SELECT name AS n, is_published AS transactional, is_merge_published AS merge_published FROM sys.databases WHERE is_published = 1 OR is_merge_published = 1 ORDER BY name"_s;
    case F::localSubscriptions:
        return u"SELECT name AS n FROM sys.databases WHERE is_subscribed = 1 ORDER BY name"_s;
    case F::availabilityGroups:
        // The id is cast to text because it travels as a detail of the group's item and is
        // compared as text again by the two folders below the group. 36 characters hold a GUID
        // written with its hyphens.
        return u"SELECT name AS n, CAST(group_id AS nvarchar(36)) AS group_id, failure_condition_level, automated_backup_preference_desc AS backup_preference FROM sys.availability_groups ORDER BY name"_s;
    case F::availabilityReplicas:
        return queryLines({
            u"SELECT replica_server_name AS n, availability_mode_desc AS availability_mode, failover_mode_desc AS failover_mode, endpoint_url"_s,
            u"FROM sys.availability_replicas WHERE CAST(group_id AS nvarchar(36)) = "_s +
                groupLiteral(parent) + u" ORDER BY replica_server_name"_s,
        });
    case F::availabilityDatabases:
        return queryLines({
            u"SELECT database_name AS n FROM sys.availability_databases_cluster"_s,
            u"WHERE CAST(group_id AS nvarchar(36)) = "_s + groupLiteral(parent) +
                u" ORDER BY database_name"_s,
        });
    case F::xeSessions:
        // The first view lists the sessions defined on the server, the second those running now,
        // so a defined session without a match is shown with `running` 0.
        return queryLines({
            u"SELECT s.name AS n, CASE WHEN r.name IS NULL THEN 0 ELSE 1 END AS running, s.startup_state AS starts_with_server"_s,
            u"FROM sys.server_event_sessions s LEFT JOIN sys.dm_xe_sessions r ON r.name = s.name ORDER BY s.name"_s,
        });
    case F::serverLogs:
        return errorLogs(1);
    case F::agentErrorLogs:
        return errorLogs(2);
    case F::databaseMail:
        return u"SELECT name AS n, description, profile_id, CONVERT(nvarchar(19), last_mod_datetime, 120) AS modified FROM msdb.dbo.sysmail_profile ORDER BY name"_s;
    case F::maintenancePlans:
        return u"SELECT name AS n, description, owner, CONVERT(nvarchar(19), create_date, 120) AS created FROM msdb.dbo.sysmaintplan_plans ORDER BY name"_s;
    case F::integrationServices:
        return u"SELECT name AS n, folder_id, description, created_by_name AS created_by, CONVERT(nvarchar(19), created_time, 120) AS created FROM SSISDB.catalog.folders ORDER BY name"_s;
    case F::ssisProjects:
        // `folder_id` is compared with a bare number, hence `folderNumber` and not a literal.
        return queryLines({
            u"SELECT name AS n, project_id, description, deployed_by_name AS deployed_by, CONVERT(nvarchar(19), last_deployed_time, 120) AS deployed"_s,
            u"FROM SSISDB.catalog.projects WHERE folder_id = "_s + folderNumber(parent) + u" ORDER BY name"_s,
        });
    case F::jobs:
        return queryLines({
            u"SELECT j.name AS n, CAST(j.job_id AS nvarchar(36)) AS job_id, j.enabled, j.description, SUSER_SNAME(j.owner_sid) AS owner,"_s,
            u"       c.name AS category, CONVERT(nvarchar(19), j.date_created, 120) AS created, CONVERT(nvarchar(19), j.date_modified, 120) AS modified"_s,
            u"FROM msdb.dbo.sysjobs j LEFT JOIN msdb.dbo.syscategories c ON c.category_id = j.category_id ORDER BY j.name"_s,
        });
    case F::jobActivity:
        // `sysjobactivity` can hold a row for a job from each Agent session, so the newest
        // session's row is taken; a plain join would list the job several times. OUTER APPLY keeps
        // jobs without activity: their dates are NULL, so the CASE gives "Idle". A start without a
        // stop gives "Executing".
        return queryLines({
            u"SELECT j.name AS n, j.enabled,"_s,
            u"       CASE WHEN a.start_execution_date IS NOT NULL AND a.stop_execution_date IS NULL THEN N'Executing' ELSE N'Idle' END AS status,"_s,
            u"       CONVERT(nvarchar(19), a.start_execution_date, 120) AS last_started, CONVERT(nvarchar(19), a.stop_execution_date, 120) AS last_finished, CONVERT(nvarchar(19), a.next_scheduled_run_date, 120) AS next_run"_s,
            u"FROM msdb.dbo.sysjobs j"_s,
            u"OUTER APPLY (SELECT TOP (1) * FROM msdb.dbo.sysjobactivity x WHERE x.job_id = j.job_id ORDER BY x.session_id DESC) a"_s,
            u"ORDER BY j.name"_s,
        });
    case F::alerts:
        return u"SELECT name AS n, enabled, severity, message_id, database_name, occurrence_count FROM msdb.dbo.sysalerts ORDER BY name"_s;
    case F::operators:
        return u"SELECT name AS n, enabled, email_address, pager_address FROM msdb.dbo.sysoperators ORDER BY name"_s;
    case F::proxies:
        return u"SELECT p.name AS n, p.enabled, p.description, c.name AS credential FROM msdb.dbo.sysproxies p LEFT JOIN sys.credentials c ON c.credential_id = p.credential_id ORDER BY p.name"_s;
    default:
        return std::nullopt;
    }
}

// `ref` is an SQL expression for the object's id, put into the statement as it is, not a name to
// be quoted here. When it evaluates to NULL, as OBJECT_ID does for an object that isn't found, the
// comparison matches nothing and the folder comes back empty instead of failing.
std::optional<QString> objectSQL(ExplorerFolder folder, const QString& ref) {
    switch (folder) {
    case F::columns:
        // Length, precision and scale are selected raw because `items` combines them with `type`
        // into one type text. Ordering by `column_id` gives the table's own column order, not the
        // alphabet.
        return queryLines({
            u"SELECT c.name AS n, TYPE_NAME(c.user_type_id) AS type, c.max_length, c.precision, c.scale, c.is_nullable AS nullable,"_s,
            u"       c.is_identity AS is_identity, c.is_computed AS computed, c.column_id, c.collation_name AS collation"_s,
            u"FROM sys.columns c WHERE c.object_id = "_s + ref + u" ORDER BY c.column_id"_s,
        });
    case F::keys:
        // Each row carries its own item kind in `k`, as one folder mixes three kinds. In a UNION
        // the column names come from the first SELECT, so aliases there are the ones that count,
        // and the second must list its columns in the same order.
        return queryLines({
            u"SELECT k.name AS n, CASE k.type WHEN 'PK' THEN N'primaryKey' ELSE N'uniqueKey' END AS k, k.type_desc AS type, CONVERT(nvarchar(19), k.create_date, 120) AS created"_s,
            u"FROM sys.key_constraints k WHERE k.parent_object_id = "_s + ref,
            u"UNION ALL"_s,
            u"SELECT f.name, N'foreignKey', f.type_desc, CONVERT(nvarchar(19), f.create_date, 120) AS created"_s,
            u"FROM sys.foreign_keys f WHERE f.parent_object_id = "_s + ref,
            u"ORDER BY n"_s,
        });
    case F::constraints:
        // Both halves need the same columns: a check constraint gets a typed NULL for the column
        // name, and a default constraint, which can't be disabled, gets 0 for `disabled`.
        return queryLines({
            u"SELECT c.name AS n, N'checkConstraint' AS k, c.definition, CAST(NULL AS sysname) AS column_name, c.is_disabled AS disabled"_s,
            u"FROM sys.check_constraints c WHERE c.parent_object_id = "_s + ref,
            u"UNION ALL"_s,
            u"SELECT dc.name, N'defaultConstraint', dc.definition, COL_NAME(dc.parent_object_id, dc.parent_column_id), 0"_s,
            u"FROM sys.default_constraints dc WHERE dc.parent_object_id = "_s + ref,
            u"ORDER BY n"_s,
        });
    case F::triggers:
        return u"SELECT t.name AS n, t.object_id, t.is_disabled AS disabled, t.is_instead_of_trigger AS instead_of, CONVERT(nvarchar(19), t.create_date, 120) AS created, CONVERT(nvarchar(19), t.modify_date, 120) AS modified FROM sys.triggers t WHERE t.parent_id = "_s +
               ref + u" ORDER BY t.name"_s;
    case F::indexes:
        // Index id 0 is the row of a heap, a table without a clustered index, and is no index to
        // show.
        return queryLines({
            u"SELECT i.name AS n, i.index_id, i.type_desc AS type, i.is_unique AS is_unique, i.is_primary_key AS primary_key,"_s,
            u"       i.is_unique_constraint AS unique_constraint, i.filter_definition AS filter, i.fill_factor"_s,
            u"FROM sys.indexes i WHERE i.object_id = "_s + ref +
                u" AND i.index_id > 0 AND i.is_hypothetical = 0 AND i.name IS NOT NULL ORDER BY i.name"_s,
        });
    case F::statistics:
        return queryLines({
            u"SELECT st.name AS n, st.stats_id, st.auto_created, st.user_created, st.no_recompute, st.filter_definition AS filter,"_s,
            u"       CONVERT(nvarchar(19), STATS_DATE(st.object_id, st.stats_id), 120) AS updated"_s,
            u"FROM sys.stats st WHERE st.object_id = "_s + ref + u" ORDER BY st.name"_s,
        });
    case F::parameters:
        // Parameter 0 is a scalar function's return value and has no name of its own, so it is
        // shown as "Returns"; ordering by id puts it first.
        return queryLines({
            u"SELECT CASE WHEN p.parameter_id = 0 THEN N'Returns' ELSE p.name END AS n, TYPE_NAME(p.user_type_id) AS type, p.max_length, p.precision, p.scale,"_s,
            u"       p.is_output AS is_output, p.has_default_value AS has_default, p.parameter_id"_s,
            u"FROM sys.parameters p WHERE p.object_id = "_s + ref + u" ORDER BY p.parameter_id"_s,
        });
    default:
        return std::nullopt;
    }
}

// Tries the levels from the server down and takes the first that knows the folder. A server-level
// folder therefore gets its statement even when a database is given, and gets it unwrapped. No
// value means no level has a statement, or the database or parent it needs is absent.
// `hasStatement` repeats these conditions and must change with them.
std::optional<QString> sql(ExplorerFolder folder, const std::optional<QString>& database,
                           const std::optional<ExplorerItem>& parent, const ServerInfo& info) {
    if (auto server = serverSQL(folder, parent)) return server;
    if (!database) return std::nullopt;
    if (auto inDatabase = databaseSQL(folder, info)) return wrapped(*inDatabase, *database);
    if (!parent) return std::nullopt;
    // The parent's name, already quoted as an identifier, becomes text inside the SQL, so it is
    // quoted a second time as a literal. OBJECT_ID looks in the current database, which is why the
    // result must be wrapped for the right one.
    const QString reference = u"OBJECT_ID("_s + nLiteral(parent->quotedName()) + u')';
    if (auto onObject = objectSQL(folder, reference)) return wrapped(*onObject, *database);
    return std::nullopt;
}

// Tells whether `sql` would give a statement, without building one at each call. For `columns`, an
// object-level folder, a database alone gives false; a database and a parent give true. This holds
// as long as whether a folder has a statement depends on its kind and not on the server's version
// or the parent's details.
bool hasStatement(ExplorerFolder folder, const std::optional<QString>& database, bool hasParent) {
    enum Level : char { none, serverLevel, databaseLevel, objectLevel };
    // Which level's statement a folder has is fixed by its kind; found once by asking each level.
    static const std::array<Level, count> levels = [] {
        // Indexed by the folder's enum value, so the values must stay below `count`.
        std::array<Level, count> out{};
        const ServerInfo anyServer;
        for (ExplorerFolder f : allCases()) {
            const auto i = size_t(f);
            // The same order as in `sql`, so a folder known to two levels is filed under the one
            // that `sql` would use. The arguments are placeholders: the texts are thrown away and
            // just their presence counts.
            if (serverSQL(f, std::nullopt))
                out[i] = serverLevel;
            else if (databaseSQL(f, anyServer))
                out[i] = databaseLevel;
            else if (objectSQL(f, QString()))
                out[i] = objectLevel;
            else
                out[i] = none;
        }
        return out;
    }();
    switch (levels[size_t(folder)]) {
    case serverLevel:
        return true;
    case databaseLevel:
        return database.has_value();
    case objectLevel:
        return database.has_value() && hasParent;
    default:
        return false;
    }
}

// Turns rows into items by column name, not position, so a statement may order its columns freely.
// A folder without an item kind gives no items, and a row without a name is skipped, so the result
// can be shorter than `rows`.
std::vector<ExplorerItem> items(ExplorerFolder folder, const std::vector<SQLRow>& rows,
                                const std::optional<QString>& database,
                                const std::optional<ExplorerItem>& parent) {
    std::vector<ExplorerItem> result;
    const auto folderKind = itemKind(folder);
    if (!folderKind) return result;
    const auto key = typeKey(folder);
    result.reserve(rows.size());
    for (const SQLRow& row : rows) {
        const auto name = row.value(u"n").stringValue();
        if (!name) continue;
        ExplorerItem item;
        item.name = *name;
        // Bounded by both lists, so a row with fewer values than columns isn't read past its end.
        for (qsizetype c = 0; c < row.columns.size() && size_t(c) < row.values.size(); ++c) {
            const QString& column = row.columns[c];
            const QString lower = column.toLower();
            // These three are read separately below and above as name, schema and kind, so they
            // don't appear among the details. The comparison ignores case, while the details keep
            // the column's name as the server sent it.
            if (lower == u"n" || lower == u"s" || lower == u"k") continue;
            if (auto text = row.values[size_t(c)].stringValue()) item.detail.insert(column, *text);
        }
        if (parent) {
            item.detail.insert(u"parent_name"_s, parent->name);
            if (parent->schema) item.detail.insert(u"parent_schema"_s, *parent->schema);
        }
        // Runs after the columns are copied, since it reads them back from the details. Without a
        // `max_length` no type text is made; a missing precision or scale is passed on as no
        // value. For partition functions the key read is `data_type` itself, the same one written
        // here; its old value is read before the insert.
        if (key && item.detail.contains(*key) && item.detail.contains(u"max_length"_s)) {
            item.detail.insert(u"data_type"_s,
                               SchemaLoader::typeText(item.detail.value(*key),
                                                      strictNumber(item.value(u"max_length"_s)),
                                                      strictNumber(item.value(u"precision"_s)),
                                                      strictNumber(item.value(u"scale"_s))));
        }
        item.kind = *folderKind;
        // The folder's kind is the default and a row may override it: in `keys`, a row with `k`
        // "foreignKey" becomes a foreign key. A name that isn't a known kind leaves the default.
        if (auto k = row.value(u"k").stringValue())
            if (auto named = ExplorerItemKinds::fromRawValue(*k)) item.kind = *named;
        // Columns, keys and the like have no schema column in their statements, so they take their
        // parent's: a column of a table in `dbo` gets `dbo`.
        if (auto schema = row.value(u"s").stringValue())
            item.schema = *schema;
        else if (parent)
            item.schema = parent->schema;
        item.database = database;
        result.push_back(std::move(item));
    }
    return result;
}

} // namespace orvek::ExplorerFolders

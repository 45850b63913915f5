// The catalog statements of the folders below a database, unwrapped: they run inside the database.

#include "AppLogic/Explorer/ExplorerFolder.h"
#include "AppLogic/Explorer/QueryLines.h"

#include <QStringList>

using namespace Qt::Literals::StringLiterals;

namespace orvek::ExplorerFolders {

namespace {

using F = ExplorerFolder;

// Columns shared by the object folders. They refer to the alias `o`, so a statement using them
// must give its catalog view that name. Style 120 writes a date as 2024-01-31 09:05:00, which is
// exactly the 19 characters of the target type.
const QString& objectCommon() {
    static const QString text =
        u"o.object_id, CONVERT(nvarchar(19), o.create_date, 120) AS created, CONVERT(nvarchar(19), o.modify_date, 120) AS modified"_s;
    return text;
}

// A condition that holds for objects marked as belonging to the database tools, such as the
// diagram table. Class 1 with minor_id 0 looks at the property on the object itself, not on one of
// its columns. It is correlated through `o.object_id`, so it too works only where `o` is in scope.
const QString& toolSupport() {
    static const QString text =
        u"EXISTS (SELECT 1 FROM sys.extended_properties ep WHERE ep.class = 1 AND ep.major_id = o.object_id AND ep.minor_id = 0 AND ep.name = N'microsoft_database_tools_support')"_s;
    return text;
}

// Builds the statement for a folder of schema-bound objects, with the schema as `s` and the name
// as `n`. `table` must be a catalog view with the columns of sys.objects. `filter` becomes the
// entire WHERE clause and can't be empty, which is why folders without a condition pass `1 = 1`.
// `extra` is a column list without a leading comma; the comma is added here only when there is
// something to follow it.
QString objects(const QString& table, const QString& filter, const QString& extra) {
    QString first = u"SELECT s.name AS s, o.name AS n, o.type_desc AS type, "_s + objectCommon();
    if (!extra.isEmpty()) first += u", "_s + extra;
    return QStringList{first, u"FROM "_s + table + u" o JOIN sys.schemas s ON s.schema_id = o.schema_id"_s,
                       u"WHERE "_s + filter + u" ORDER BY s.name, o.name"_s}
        .join(u'\n');
}

} // namespace

// Gives the statement that lists one folder, or nothing for a folder that has none here. Each
// statement names its main column `n`, and those listing objects inside schemas add `s`; the
// remaining columns differ by folder. The text must run in the context of the database being
// listed, since the views are not prefixed with a database name.
std::optional<QString> databaseSQL(ExplorerFolder folder, const ServerInfo& info) {
    switch (folder) {
    case F::tables: {
        // File tables and external tables also have rows in sys.tables, but they have folders of
        // their own, so they are left out here.
        QString filter = u"o.is_ms_shipped = 0 AND o.is_filetable = 0 AND o.is_external = 0"_s;
        // Graph columns exist from SQL Server 2017, major version 14. Naming them on version 13
        // would fail the whole statement with an invalid column, so the condition is added only
        // where they exist.
        if (info.version >= 14) filter += u" AND o.is_node = 0 AND o.is_edge = 0"_s;
        // Tables marked by the tools are listed under the system tables instead, where the same
        // condition is used without the NOT.
        filter += u" AND NOT "_s + toolSupport();
        return objects(u"sys.tables"_s, filter,
                       u"o.temporal_type_desc AS temporal_type, o.is_memory_optimized AS memory_optimized, o.lock_escalation_desc AS lock_escalation"_s);
    }
    case F::fileTables:
        return objects(u"sys.tables"_s, u"o.is_filetable = 1"_s, {});
    case F::externalTables:
        return objects(u"sys.external_tables"_s, u"1 = 1"_s, {});
    // The OR needs no parentheses because nothing is joined to the filter with AND. A row that
    // passes is one or the other, so whatever is not a node is an edge.
    case F::graphTables:
        return objects(u"sys.tables"_s, u"o.is_node = 1 OR o.is_edge = 1"_s,
                       u"CASE WHEN o.is_node = 1 THEN N'NODE' ELSE N'EDGE' END AS graph_type"_s);
    case F::views:
        // sys.views has no column for schema binding, so it is asked for through OBJECTPROPERTY.
        return objects(u"sys.views"_s, u"o.is_ms_shipped = 0"_s,
                       u"o.with_check_option, OBJECTPROPERTY(o.object_id, 'IsSchemaBound') AS schema_bound"_s);
    case F::systemViews:
        // Objects in the sys schema appear only in the `all_` views; sys.views would miss them.
        return objects(u"sys.all_views"_s, u"o.is_ms_shipped = 1"_s, {});
    case F::synonyms:
        return objects(u"sys.synonyms"_s, u"1 = 1"_s, u"o.base_object_name"_s);
    case F::storedProcedures:
        return objects(u"sys.procedures"_s, u"o.is_ms_shipped = 0"_s, {});
    case F::systemStoredProcedures:
        // P is a Transact-SQL procedure, X an extended one and PC a CLR one.
        return objects(u"sys.all_objects"_s, u"o.type IN ('P', 'X', 'PC') AND o.is_ms_shipped = 1"_s, {});
    case F::tableValuedFunctions:
        // TF is a multi-statement function, IF an inline one and FT a CLR one. The codes here, in
        // the scalar folder and in the aggregate folder don't overlap, so a user function shows up
        // in one folder only.
        return objects(u"sys.objects"_s, u"o.type IN ('TF', 'IF', 'FT') AND o.is_ms_shipped = 0"_s, {});
    case F::scalarValuedFunctions:
        return objects(u"sys.objects"_s, u"o.type IN ('FN', 'FS') AND o.is_ms_shipped = 0"_s, {});
    case F::aggregateFunctions:
        return objects(u"sys.objects"_s, u"o.type = 'AF' AND o.is_ms_shipped = 0"_s, {});
    case F::systemFunctions:
        // System functions share a single folder, so the six codes that are split over three
        // folders for user functions are put together here.
        return objects(u"sys.all_objects"_s,
                       u"o.type IN ('FN', 'IF', 'TF', 'AF', 'FS', 'FT') AND o.is_ms_shipped = 1"_s, {});
    case F::rules:
        return objects(u"sys.objects"_s, u"o.type = 'R'"_s, {});
    case F::defaults:
        // Type D also covers the DEFAULT constraints of columns. Those have their table as parent,
        // so a parent of 0 leaves just the standalone defaults.
        return objects(u"sys.objects"_s, u"o.type = 'D' AND o.parent_object_id = 0"_s, {});
    case F::sequences:
        // The sequence's values are sql_variant in the catalog, so they are cast to text to give
        // one fixed column type. The longest, a 38-digit decimal with a minus sign, takes 39 of
        // the 40 characters.
        return objects(u"sys.sequences"_s, u"1 = 1"_s,
                       queryLines({
                           u"TYPE_NAME(o.user_type_id) AS data_type, o.precision, o.scale, CAST(o.start_value AS nvarchar(40)) AS start_value,"_s,
                           u"CAST(o.increment AS nvarchar(40)) AS increment, CAST(o.minimum_value AS nvarchar(40)) AS minimum_value,"_s,
                           u"CAST(o.maximum_value AS nvarchar(40)) AS maximum_value, o.is_cycling AS cycling, o.is_cached AS cached, o.cache_size,"_s,
                           u"CAST(o.current_value AS nvarchar(40)) AS current_value"_s,
                       }));
    case F::queues:
        return objects(u"sys.service_queues"_s, u"1 = 1"_s,
                       u"o.is_receive_enabled AS receive_enabled, o.is_activation_enabled AS activation_enabled"_s);
    case F::securityPolicies:
        return objects(u"sys.security_policies"_s, u"1 = 1"_s,
                       u"o.is_enabled AS enabled, o.is_schema_bound AS schema_bound"_s);
    case F::databaseDiagrams:
        // The diagram table exists only once diagram support was installed in the database.
        // Without it the ELSE branch still returns a result set with the column `n` and no rows,
        // so the folder reads as empty instead of failing on an unknown table.
        return queryLines({
            u"IF OBJECT_ID(N'dbo.sysdiagrams') IS NOT NULL"_s,
            u"    SELECT name AS n, diagram_id, USER_NAME(principal_id) AS owner, version FROM dbo.sysdiagrams ORDER BY name"_s,
            u"ELSE"_s,
            u"    SELECT CAST(NULL AS sysname) AS n WHERE 1 = 0"_s,
        });
    case F::systemTables:
        // Takes the internal base tables (S) together with the user tables (U) that the tables
        // folder leaves out as shipped or marked by the tools. The inner parentheses tie both of
        // those tests to type U; without them, a marked object of another type would be listed as
        // a table. The alias `o` is required by the inserted condition.
        return queryLines({
            u"SELECT s.name AS s, o.name AS n, o.type_desc AS type, o.object_id, CONVERT(nvarchar(19), o.create_date, 120) AS created, CONVERT(nvarchar(19), o.modify_date, 120) AS modified"_s,
            u"FROM sys.all_objects o JOIN sys.schemas s ON s.schema_id = o.schema_id"_s,
            u"WHERE o.type = 'S' OR (o.type = 'U' AND (o.is_ms_shipped = 1 OR "_s + toolSupport() + u"))"_s,
            u"ORDER BY s.name, o.name"_s,
        });
    case F::externalDataSources:
        // External data sources belong to no schema, so there is no `s` column here.
        return u"SELECT name AS n, location, type_desc AS type FROM sys.external_data_sources ORDER BY name"_s;
    case F::externalFileFormats:
        return u"SELECT name AS n, format_type FROM sys.external_file_formats ORDER BY name"_s;
    case F::databaseTriggers:
        // Parent class 0 means triggers on the database itself; triggers on a table or view have
        // that object as parent and are left out.
        return u"SELECT name AS n, object_id, is_disabled AS disabled, type_desc AS type, CONVERT(nvarchar(19), create_date, 120) AS created, CONVERT(nvarchar(19), modify_date, 120) AS modified FROM sys.triggers WHERE parent_class = 0 ORDER BY name"_s;
    case F::assemblies:
        return u"SELECT name AS n, clr_name, permission_set_desc AS permission_set, is_user_defined AS user_defined, CONVERT(nvarchar(19), create_date, 120) AS created FROM sys.assemblies ORDER BY name"_s;
    case F::systemDataTypes:
        return u"SELECT name AS n, max_length, precision, scale, is_nullable AS nullable FROM sys.types WHERE is_user_defined = 0 ORDER BY name"_s;
    case F::userDefinedDataTypes:
        // Alias types only: table types and CLR types also count as user-defined but have their
        // own folders. The base type is looked up by system_type_id, which an alias shares with
        // the type it is built on.
        return queryLines({
            u"SELECT s.name AS s, t.name AS n, TYPE_NAME(t.system_type_id) AS base_type, t.max_length, t.precision, t.scale, t.is_nullable AS nullable"_s,
            u"FROM sys.types t JOIN sys.schemas s ON s.schema_id = t.schema_id"_s,
            u"WHERE t.is_user_defined = 1 AND t.is_table_type = 0 AND t.is_assembly_type = 0 ORDER BY s.name, t.name"_s,
        });
    case F::userDefinedTableTypes:
        // The id returned is that of the table behind the type, not the type's own id; the type's
        // columns are recorded under it in the catalog.
        return u"SELECT s.name AS s, t.name AS n, t.type_table_object_id AS object_id FROM sys.table_types t JOIN sys.schemas s ON s.schema_id = t.schema_id ORDER BY s.name, t.name"_s;
    case F::clrTypes:
        // The LEFT JOIN keeps a type in the list even when its assembly's row isn't visible to the
        // login.
        return u"SELECT s.name AS s, t.name AS n, t.assembly_class, a.name AS assembly FROM sys.assembly_types t JOIN sys.schemas s ON s.schema_id = t.schema_id LEFT JOIN sys.assemblies a ON a.assembly_id = t.assembly_id ORDER BY s.name, t.name"_s;
    case F::xmlSchemaCollections:
        // Collection 1 is the built-in one that each database has, so the list starts above it.
        return u"SELECT s.name AS s, x.name AS n, CONVERT(nvarchar(19), x.create_date, 120) AS created, CONVERT(nvarchar(19), x.modify_date, 120) AS modified FROM sys.xml_schema_collections x JOIN sys.schemas s ON s.schema_id = x.schema_id WHERE x.xml_collection_id > 1 ORDER BY s.name, x.name"_s;
    case F::messageTypes:
        return u"SELECT name AS n, validation_desc AS validation, USER_NAME(principal_id) AS owner FROM sys.service_message_types ORDER BY name"_s;
    case F::contracts:
        return u"SELECT name AS n, USER_NAME(principal_id) AS owner FROM sys.service_contracts ORDER BY name"_s;
    case F::services:
        // A service whose queue can't be seen still appears, with an empty queue name.
        return u"SELECT v.name AS n, q.name AS queue, USER_NAME(v.principal_id) AS owner FROM sys.services v LEFT JOIN sys.service_queues q ON q.object_id = v.service_queue_id ORDER BY v.name"_s;
    case F::routes:
        return u"SELECT name AS n, address, broker_instance, remote_service_name AS remote_service FROM sys.routes ORDER BY name"_s;
    case F::remoteServiceBindings:
        return u"SELECT name AS n, remote_service_name AS remote_service, USER_NAME(remote_principal_id) AS remote_user FROM sys.remote_service_bindings ORDER BY name"_s;
    case F::brokerPriorities:
        return u"SELECT name AS n, priority, local_service_id, remote_service_name AS remote_service FROM sys.conversation_priorities ORDER BY name"_s;
    case F::fullTextCatalogs:
        return u"SELECT name AS n, is_default AS is_default, is_accent_sensitivity_on AS accent_sensitive, USER_NAME(principal_id) AS owner FROM sys.fulltext_catalogs ORDER BY name"_s;
    case F::fullTextStoplists:
        return u"SELECT name AS n, USER_NAME(principal_id) AS owner, CONVERT(nvarchar(19), create_date, 120) AS created, CONVERT(nvarchar(19), modify_date, 120) AS modified FROM sys.fulltext_stoplists ORDER BY name"_s;
    case F::partitionSchemes:
        return u"SELECT ps.name AS n, pf.name AS function_name, ps.is_default FROM sys.partition_schemes ps JOIN sys.partition_functions pf ON pf.function_id = ps.function_id ORDER BY ps.name"_s;
    case F::partitionFunctions:
        // A partition function has one parameter, so the join adds its data type without
        // multiplying rows. The test on parameter_id stands in the ON clause: in WHERE it would
        // drop functions that found no parameter row. The fanout counts partitions, one more than
        // the boundary values, so three boundaries give 4.
        return queryLines({
            u"SELECT pf.name AS n, pf.function_id, pf.type_desc AS type, pf.fanout, pf.boundary_value_on_right AS range_right,"_s,
            u"       TYPE_NAME(pp.user_type_id) AS data_type, pp.max_length, pp.precision, pp.scale, CONVERT(nvarchar(19), pf.create_date, 120) AS created"_s,
            u"FROM sys.partition_functions pf LEFT JOIN sys.partition_parameters pp ON pp.function_id = pf.function_id AND pp.parameter_id = 1"_s,
            u"ORDER BY pf.name"_s,
        });
    case F::searchPropertyLists:
        return u"SELECT name AS n, USER_NAME(principal_id) AS owner, CONVERT(nvarchar(19), create_date, 120) AS created FROM sys.registered_search_property_lists ORDER BY name"_s;
    case F::users:
        // The codes cover SQL users (S), Windows users and groups (U, G), external users and
        // groups (E, X) and users mapped to a certificate or asymmetric key (C, K). Roles are
        // principals too, but their codes R and A are left to the next two folders. The login is
        // found by its SID and is null for a user that matches none.
        return queryLines({
            u"SELECT p.name AS n, p.type_desc AS type, p.default_schema_name AS default_schema, SUSER_SNAME(p.sid) AS login,"_s,
            u"       p.authentication_type_desc AS authentication, CONVERT(nvarchar(19), p.create_date, 120) AS created, CONVERT(nvarchar(19), p.modify_date, 120) AS modified"_s,
            u"FROM sys.database_principals p WHERE p.type IN ('S', 'U', 'G', 'E', 'X', 'C', 'K') ORDER BY p.name"_s,
        });
    case F::databaseRoles:
        return u"SELECT name AS n, is_fixed_role AS fixed, USER_NAME(owning_principal_id) AS owner, CONVERT(nvarchar(19), create_date, 120) AS created, CONVERT(nvarchar(19), modify_date, 120) AS modified FROM sys.database_principals WHERE type = 'R' ORDER BY name"_s;
    case F::applicationRoles:
        return u"SELECT name AS n, default_schema_name AS default_schema, CONVERT(nvarchar(19), create_date, 120) AS created, CONVERT(nvarchar(19), modify_date, 120) AS modified FROM sys.database_principals WHERE type = 'A' ORDER BY name"_s;
    case F::schemas:
        return u"SELECT s.name AS n, USER_NAME(s.principal_id) AS owner, s.schema_id FROM sys.schemas s ORDER BY s.name"_s;
    case F::asymmetricKeys:
        return u"SELECT name AS n, algorithm_desc AS algorithm, key_length, USER_NAME(principal_id) AS owner FROM sys.asymmetric_keys ORDER BY name"_s;
    case F::certificates:
        return u"SELECT name AS n, subject, issuer_name AS issuer, CONVERT(nvarchar(19), start_date, 120) AS valid_from, CONVERT(nvarchar(19), expiry_date, 120) AS expires, USER_NAME(principal_id) AS owner FROM sys.certificates ORDER BY name"_s;
    case F::symmetricKeys:
        return u"SELECT name AS n, algorithm_desc AS algorithm, key_length, USER_NAME(principal_id) AS owner, CONVERT(nvarchar(19), create_date, 120) AS created FROM sys.symmetric_keys ORDER BY name"_s;
    case F::columnMasterKeys:
        // The master key itself is kept outside the database; the catalog knows only its provider
        // and the path to it.
        return u"SELECT name AS n, key_store_provider_name AS key_store_provider, key_path, CONVERT(nvarchar(19), create_date, 120) AS created FROM sys.column_master_keys ORDER BY name"_s;
    case F::columnEncryptionKeys:
        return u"SELECT name AS n, CONVERT(nvarchar(19), create_date, 120) AS created, CONVERT(nvarchar(19), modify_date, 120) AS modified FROM sys.column_encryption_keys ORDER BY name"_s;
    case F::databaseAuditSpecifications:
        return u"SELECT name AS n, is_state_enabled AS enabled, CONVERT(nvarchar(19), create_date, 120) AS created FROM sys.database_audit_specifications ORDER BY name"_s;
    // Callers must expect an empty result. This label also keeps the compiler from warning about
    // an unhandled folder, so a new enumerator without a case ends up here silently.
    default:
        return std::nullopt;
    }
}

} // namespace orvek::ExplorerFolders

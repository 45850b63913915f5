/*
 * Checks the SQL text that ExplorerFolders gives for a folder and the items it makes from result
 * rows. No server takes part: expectations are on strings and on SQLRow values built by hand. The
 * general entry point, reached through sqlOf, picks the statement by folder, database, parent and
 * version and wraps database-level and object-level ones for their database, while databaseSQL and
 * objectSQL give the text before wrapping. Several tests split a statement on newlines and compare
 * one line by its index, so moving a line break fails them as surely as changing a word.
 */
#include "AppLogic/Explorer/ExplorerFolder.h"

#include <gtest/gtest.h>

using namespace orvek;
using F = ExplorerFolder;

namespace {

ServerInfo version(int v) {
    ServerInfo i;
    i.version = v;
    return i;
}

ExplorerItem table(const QString& schema, const QString& name, const QString& database = QStringLiteral("Sales")) {
    return ExplorerItem{ExplorerItemKind::table, schema, name, database, {}};
}

// The defaults, no parent and version 16, let a test name just what it is about. A missing
// database or parent is passed on as nullopt, which is how the tests reach the cases without a
// statement.
std::optional<QString> sqlOf(F folder, std::optional<QString> database, std::optional<ExplorerItem> parent = {},
                             ServerInfo info = version(16)) {
    return ExplorerFolders::sql(folder, database, parent, info);
}

SQLValue textValue(const QString& t) {
    return SQLValue::fromString(t);
}

} // namespace

// Calling sp_executesql through a database's name runs the statement in that database, whichever
// one the connection is currently in.
TEST(FolderQueries, DatabaseLevelStatementsAreWrappedForTheirDatabase) {
    EXPECT_EQ(sqlOf(F::schemas, QStringLiteral("Sales")),
              QStringLiteral("EXEC [Sales].sys.sp_executesql N'SELECT s.name AS n, USER_NAME(s.principal_id) AS owner, "
                             "s.schema_id FROM sys.schemas s ORDER BY s.name';"));
    // A closing bracket inside a bracketed name is doubled, so a]b becomes [a]]b]; otherwise the
    // name would end after the a.
    EXPECT_TRUE(sqlOf(F::schemas, QStringLiteral("a]b"))->startsWith(QStringLiteral("EXEC [a]]b].sys.sp_executesql N'")));
    // Apostrophes of the statement itself are doubled by the wrapping.
    EXPECT_TRUE(sqlOf(F::databaseDiagrams, QStringLiteral("Sales"))->contains(QStringLiteral("OBJECT_ID(N''dbo.sysdiagrams'')")));
    // A database-level folder has no statement without a database. The two folders after it have
    // none even with one.
    EXPECT_EQ(sqlOf(F::schemas, std::nullopt), std::nullopt);
    EXPECT_EQ(sqlOf(F::programmability, QStringLiteral("Sales")), std::nullopt);
    EXPECT_EQ(sqlOf(F::xeventProfiler, QStringLiteral("Sales")), std::nullopt);
}

TEST(FolderQueries, ObjectLevelStatementsNameTheirObjectTwiceEscaped) {
    const auto columns = sqlOf(F::columns, QStringLiteral("Sales"), table(QStringLiteral("dbo"), QStringLiteral("O'Brien")));
    ASSERT_TRUE(columns);
    // The name passes through two literals. O'Brien becomes O''Brien inside the OBJECT_ID literal,
    // and wrapping for sp_executesql doubles every apostrophe again, giving O''''Brien and turning
    // the literal's own quotes into two each.
    EXPECT_TRUE(columns->contains(QStringLiteral("WHERE c.object_id = OBJECT_ID(N''[dbo].[O''''Brien]'') ORDER BY c.column_id")))
        << columns->toStdString();
    // Columns need both a database and a parent object; either one missing gives no statement.
    EXPECT_EQ(sqlOf(F::columns, std::nullopt, table(QStringLiteral("dbo"), QStringLiteral("Orders"))), std::nullopt);
    EXPECT_EQ(sqlOf(F::columns, QStringLiteral("Sales")), std::nullopt);
    // The object expression goes in as given and nothing is wrapped here, so its apostrophes stay
    // single.
    const auto keys = ExplorerFolders::objectSQL(F::keys, QStringLiteral("OBJECT_ID(N'[dbo].[Orders]')"));
    ASSERT_TRUE(keys);
    EXPECT_EQ(keys->split(u'\n').size(), 6);
    EXPECT_EQ(keys->split(u'\n')[4], QStringLiteral("FROM sys.foreign_keys f WHERE f.parent_object_id = OBJECT_ID(N'[dbo].[Orders]')"));
}

TEST(FolderQueries, ServerLevelStatements) {
    // Whatever the database and parent, a server-level folder gives its own statement.
    EXPECT_EQ(sqlOf(F::databases, QStringLiteral("Sales"), table(QStringLiteral("dbo"), QStringLiteral("T"))),
              sqlOf(F::databases, std::nullopt));
    const QString databases = *sqlOf(F::databases, std::nullopt);
    EXPECT_EQ(databases.split(u'\n').size(), 5);
    // A database with a source_database_id is a snapshot, so snapshots are left out along with the
    // four system databases.
    EXPECT_TRUE(databases.endsWith(QStringLiteral(
        "\nWHERE source_database_id IS NULL AND name NOT IN (N'master', N'model', N'msdb', N'tempdb') ORDER BY name")));
    EXPECT_TRUE(databases.startsWith(QStringLiteral("SELECT name AS n, state_desc AS state, database_id,")));

    // The folder_id is written into the statement as a bare number, without quotes, so just a
    // wholly numeric text may get there: "12" is used as it is, while "12a" and a missing parent
    // both become -1.
    ExplorerItem folder{ExplorerItemKind::ssisFolder, std::nullopt, QStringLiteral("Finance"), std::nullopt,
                        {{QStringLiteral("folder_id"), QStringLiteral("12")}}};
    EXPECT_TRUE(sqlOf(F::ssisProjects, std::nullopt, folder)->endsWith(QStringLiteral("WHERE folder_id = 12 ORDER BY name")));
    folder.detail[QStringLiteral("folder_id")] = QStringLiteral("12a");
    EXPECT_TRUE(sqlOf(F::ssisProjects, std::nullopt, folder)->endsWith(QStringLiteral("WHERE folder_id = -1 ORDER BY name")));
    EXPECT_TRUE(sqlOf(F::ssisProjects, std::nullopt)->endsWith(QStringLiteral("WHERE folder_id = -1 ORDER BY name")));

    // The group_id is compared as text, so it goes into a quoted literal: a missing one gives N'',
    // and it's becomes it''s. The apostrophe is doubled once, not twice, since a server-level
    // statement isn't wrapped.
    ExplorerItem group{ExplorerItemKind::availabilityGroup, std::nullopt, QStringLiteral("AG"), std::nullopt, {}};
    EXPECT_TRUE(sqlOf(F::availabilityReplicas, std::nullopt, group)
                    ->contains(QStringLiteral("WHERE CAST(group_id AS nvarchar(36)) = N'' ORDER BY replica_server_name")));
    group.detail[QStringLiteral("group_id")] = QStringLiteral("it's");
    EXPECT_TRUE(sqlOf(F::availabilityDatabases, std::nullopt, group)->contains(QStringLiteral("= N'it''s' ORDER BY")));
    EXPECT_TRUE(sqlOf(F::agentErrorLogs, std::nullopt)->contains(QStringLiteral("\nINSERT @logs EXEC master.sys.xp_enumerrorlogs 2;\n")));
}

TEST(FolderQueries, TablesLeaveOutGraphTablesFromVersion14) {
    const QString support = QStringLiteral(
        "EXISTS (SELECT 1 FROM sys.extended_properties ep WHERE ep.class = 1 AND ep.major_id = o.object_id AND "
        "ep.minor_id = 0 AND ep.name = N'microsoft_database_tools_support')");
    // The columns is_node and is_edge exist in sys.tables from version 14 on. Naming them on
    // version 13 would fail the whole statement, so the condition must depend on the version.
    const auto v13 = ExplorerFolders::databaseSQL(F::tables, version(13));
    const auto v14 = ExplorerFolders::databaseSQL(F::tables, version(14));
    ASSERT_TRUE(v13 && v14);
    EXPECT_EQ(v13->split(u'\n')[2],
              QStringLiteral("WHERE o.is_ms_shipped = 0 AND o.is_filetable = 0 AND o.is_external = 0 AND NOT ") + support +
                  QStringLiteral(" ORDER BY s.name, o.name"));
    EXPECT_EQ(v14->split(u'\n')[2],
              QStringLiteral("WHERE o.is_ms_shipped = 0 AND o.is_filetable = 0 AND o.is_external = 0 AND o.is_node = 0 "
                             "AND o.is_edge = 0 AND NOT ") +
                  support + QStringLiteral(" ORDER BY s.name, o.name"));
    // The aliases are a contract with items(): s and n become an item's schema and name, while
    // others, such as type and created, become keys of its detail.
    EXPECT_EQ(v13->split(u'\n')[0],
              QStringLiteral("SELECT s.name AS s, o.name AS n, o.type_desc AS type, o.object_id, CONVERT(nvarchar(19), "
                             "o.create_date, 120) AS created, CONVERT(nvarchar(19), o.modify_date, 120) AS modified, "
                             "o.temporal_type_desc AS temporal_type, o.is_memory_optimized AS memory_optimized, "
                             "o.lock_escalation_desc AS lock_escalation"));
    const auto sequences = ExplorerFolders::databaseSQL(F::sequences, version(16));
    ASSERT_TRUE(sequences);
    EXPECT_EQ(sequences->split(u'\n').size(), 6);
    EXPECT_TRUE(sequences->split(u'\n')[0].endsWith(QStringLiteral(", TYPE_NAME(o.user_type_id) AS data_type, o.precision, "
                                                                   "o.scale, CAST(o.start_value AS nvarchar(40)) AS start_value,")));
    EXPECT_EQ(sequences->split(u'\n')[4], QStringLiteral("FROM sys.sequences o JOIN sys.schemas s ON s.schema_id = o.schema_id"));
    EXPECT_TRUE(ExplorerFolders::databaseSQL(F::xmlSchemaCollections, version(16))->contains(QStringLiteral("x.xml_collection_id > 1")));
    // Containers have no statement of their own, columns belong to an object and databases to the
    // server, so databaseSQL gives nothing for any of them.
    for (F container : {F::programmability, F::types, F::roles, F::storage, F::columns, F::databases})
        EXPECT_EQ(ExplorerFolders::databaseSQL(container, version(16)), std::nullopt);
}

TEST(FolderQueries, RowsBecomeItems) {
    const QStringList columns = {QStringLiteral("n"), QStringLiteral("k"), QStringLiteral("type"), QStringLiteral("created")};
    // The second row has a null name and is skipped, so four rows give three items and items[1]
    // comes from the third row.
    const std::vector<SQLRow> keys = {
        SQLRow(columns, {textValue(QStringLiteral("PK_Orders")), textValue(QStringLiteral("primaryKey")),
                         textValue(QStringLiteral("PRIMARY_KEY_CONSTRAINT")), SQLValue::null()}),
        SQLRow(columns, {SQLValue::null(), textValue(QStringLiteral("foreignKey")), SQLValue::null(),
                         SQLValue::null()}),
        SQLRow(columns, {textValue(QStringLiteral("FK_Customer")), textValue(QStringLiteral("foreignKey")),
                         textValue(QStringLiteral("FOREIGN_KEY_CONSTRAINT")),
                         textValue(QStringLiteral("2024-01-02 03:04:05"))}),
        SQLRow(columns, {textValue(QStringLiteral("odd")), textValue(QStringLiteral("nonsense")),
                         SQLValue::null(), SQLValue::null()}),
    };
    const ExplorerItem orders = table(QStringLiteral("dbo"), QStringLiteral("Orders"));
    const auto items = ExplorerFolders::items(F::keys, keys, QStringLiteral("Sales"), orders);
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[0].kind, ExplorerItemKind::primaryKey);
    EXPECT_EQ(items[1].kind, ExplorerItemKind::foreignKey);
    EXPECT_EQ(items[2].kind, ExplorerItemKind::primaryKey); // a "k" naming no kind keeps the folder's
    EXPECT_EQ(items[1].schema, QStringLiteral("dbo"));       // the parent's schema
    EXPECT_EQ(items[1].database, QStringLiteral("Sales"));
    // The columns n and k are used up by the name and the kind and don't appear in the detail. The
    // parent's name and schema are added to it.
    EXPECT_EQ(items[1].detail, (CatalogRow{{QStringLiteral("type"), QStringLiteral("FOREIGN_KEY_CONSTRAINT")},
                                           {QStringLiteral("created"), QStringLiteral("2024-01-02 03:04:05")},
                                           {QStringLiteral("parent_name"), QStringLiteral("Orders")},
                                           {QStringLiteral("parent_schema"), QStringLiteral("dbo")}}));
    EXPECT_TRUE(items[0].isObjectChild());

    const QStringList typed = {QStringLiteral("n"), QStringLiteral("type"), QStringLiteral("max_length"),
                               QStringLiteral("precision"), QStringLiteral("scale")};
    const auto column = [&](const char* type, qint64 length, qint64 precision, qint64 scale) {
        return SQLRow(typed,
                      {textValue(QStringLiteral("c")), textValue(QString::fromUtf8(type)),
                       SQLValue::fromInt(length), SQLValue::fromInt(precision), SQLValue::fromInt(scale)});
    };
    // For nvarchar, max_length counts bytes, two to a character, so 100 reads as nvarchar(50), and
    // -1 means max. For decimal the length 9 plays no part: precision 10 and scale 2 give
    // decimal(10,2).
    const auto cols = ExplorerFolders::items(
        F::columns, {column("nvarchar", 100, 0, 0), column("nvarchar", -1, 0, 0), column("decimal", 9, 10, 2)},
        QStringLiteral("Sales"), orders);
    ASSERT_EQ(cols.size(), 3u);
    EXPECT_EQ(cols[0].detail.value(QStringLiteral("data_type")), QStringLiteral("nvarchar(50)"));
    EXPECT_EQ(cols[1].detail.value(QStringLiteral("data_type")), QStringLiteral("nvarchar(max)"));
    EXPECT_EQ(cols[2].detail.value(QStringLiteral("data_type")), QStringLiteral("decimal(10,2)"));

    // Only "n": an empty detail; a container folder lists nothing whatever the rows.
    const std::vector<SQLRow> bare = {
        SQLRow({QStringLiteral("n"), QStringLiteral("s")},
               {textValue(QStringLiteral("Orders")), textValue(QStringLiteral("Sales"))})};
    const auto tables = ExplorerFolders::items(F::tables, bare, QStringLiteral("Shop"), std::nullopt);
    ASSERT_EQ(tables.size(), 1u);
    // With no parent, the schema comes from the row's s column, here "Sales", and the database
    // from the argument, "Shop".
    EXPECT_EQ(tables[0], (ExplorerItem{ExplorerItemKind::table, QStringLiteral("Sales"), QStringLiteral("Orders"),
                                       QStringLiteral("Shop"), {}}));
    EXPECT_TRUE(ExplorerFolders::items(F::programmability, bare, QStringLiteral("Shop"), std::nullopt).empty());
}

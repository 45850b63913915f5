#include "SQLKit/Catalog/CatalogScripter.h"

#include <gtest/gtest.h>

using namespace orvek;
using K = ExplorerItemKind;

namespace {

ExplorerItem item(K kind, const QString& name, std::optional<QString> schema = std::nullopt,
                  CatalogRow detail = {}) {
    return ExplorerItem{kind, std::move(schema), name, u"db"_qs, std::move(detail)};
}

const QString note =
    u"-- Partial script: SQL Server never returns a login's password. Replace the <\u2026> placeholder "
    u"before running: it is a syntax error until you do.\n"_qs;

} // namespace

TEST(CatalogScripterSupport, TypeNames) {
    for (const char16_t* ok : {u"int", u"nvarchar(max)", u"nvarchar (50)", u"decimal(18,2)",
                               u"decimal(18, 2)", u"[dbo].[Phone]", u"[a;b].[c]", u"[a]]b].[c]"})
        EXPECT_TRUE(CatalogScripter::isTypeName(QString::fromUtf16(ok)))
            << QString::fromUtf16(ok).toStdString();
    for (const char16_t* bad : {u"", u"varchar(MAX)", u"decimal(18,  2)", u"dbo.Phone", u"[dbo]",
                                u"int NOT NULL", u"int; DROP TABLE t", u"[a]].[b]", u"int(\u0664)", u"int\n"})
        EXPECT_FALSE(CatalogScripter::isTypeName(QString::fromUtf16(bad)))
            << QString::fromUtf16(bad).toStdString();
}

TEST(CatalogScripterSupport, FlagsIntegersKeys) {
    EXPECT_TRUE(CatalogScripter::flag(u"TRUE"_qs));
    EXPECT_TRUE(CatalogScripter::flag(u"True"_qs));
    EXPECT_TRUE(CatalogScripter::flag(u"1"_qs));
    for (const QString& v : {u"yes"_qs, u"0"_qs, QString(), u" 1"_qs})
        EXPECT_FALSE(CatalogScripter::flag(v));
    EXPECT_FALSE(CatalogScripter::flag(std::nullopt));
    EXPECT_EQ(CatalogScripter::integer(u"-12"_qs), u"-12");
    for (const QString& v : {u"12.0"_qs, u"+12"_qs, QString(), u"-"_qs})
        EXPECT_EQ(CatalogScripter::integer(v), u"0");
    EXPECT_EQ(CatalogScripter::integer(std::nullopt), u"0");
    EXPECT_EQ(CatalogScripter::key({{u"a"_qs, false}, {u"b]c"_qs, true}}), u"[a], [b]]c] DESC");
    EXPECT_TRUE(CatalogScripter::builtInUsers().contains(u"INFORMATION_SCHEMA"_qs));
    EXPECT_FALSE(CatalogScripter::builtInUsers().contains(u"information_schema"_qs));
}

TEST(CatalogScripterCreate, Logins) {
    CatalogRow row{{u"type"_qs, u"SQL_LOGIN"_qs},
                   {u"disabled"_qs, u"0"_qs},
                   {u"default_database"_qs, u"master"_qs},
                   {u"check_policy"_qs, u"1"_qs},
                   {u"check_expiration"_qs, u"0"_qs}};
    EXPECT_EQ(CatalogScripter::create(item(K::login, u"app"_qs, {}, row), {}),
              note +
                  u"CREATE LOGIN [app] WITH PASSWORD = <password, sysname, ?>, DEFAULT_DATABASE = [master], "
                  u"CHECK_POLICY = ON, CHECK_EXPIRATION = OFF;\nALTER LOGIN [app] DISABLE;\n"
                  u"-- The login was enabled: run ALTER LOGIN [app] ENABLE; once the password is set."_qs);
    row[u"disabled"_qs] = u"1"_qs;
    EXPECT_EQ(CatalogScripter::create(item(K::login, u"app"_qs, {}, row), {}).count(u'\n'), 2);
    EXPECT_EQ(
        CatalogScripter::create(item(K::login, u"D\\G"_qs, {}, {{u"type"_qs, u"WINDOWS_GROUP"_qs}}), {}),
        u"CREATE LOGIN [D\\G] FROM WINDOWS;");
    EXPECT_EQ(CatalogScripter::create(
                  item(K::login, u"c"_qs, {}, {{u"type"_qs, u"CERTIFICATE_MAPPED_LOGIN"_qs}}), {}),
              u"-- Not scriptable: logins mapped to a certificate, an asymmetric key or an external provider "
              u"aren't "
              u"scripted.");
}

TEST(CatalogScripterCreate, EnabledLoginCommentStaysOneLine) {
    // A login name with a line break must not turn the rest of the comment into a statement.
    const QString name = u"x\nDROP DATABASE prod; --"_qs;
    const QString script = CatalogScripter::create(
        item(K::login, name, {}, {{u"type"_qs, u"SQL_LOGIN"_qs}, {u"disabled"_qs, u"0"_qs}}), {});
    const QStringList lines = script.split(u'\n');
    ASSERT_EQ(lines.size(),
              6); // note, CREATE and ALTER (each name spans two lines inside its brackets), comment
    EXPECT_EQ(lines.last(),
              u"-- The login was enabled: run ALTER LOGIN [x DROP DATABASE prod; --] ENABLE; once the "
              u"password is set.");
    const QString fixed =
        CatalogScripter::create(item(K::serverRole, name, {}, {{u"fixed"_qs, u"1"_qs}}), {});
    EXPECT_EQ(fixed, u"-- x DROP DATABASE prod; -- is a fixed role: only its members are scripted.");
}

TEST(CatalogScripterCreate, RolesAndUsers) {
    EXPECT_EQ(
        CatalogScripter::create(item(K::databaseRole, u"public"_qs), {{}, {}, {u"a"_qs, u"b]"_qs}, {}}),
        u"-- public is a fixed role: only its members are scripted.\nALTER ROLE [public] ADD MEMBER [a];\n"
        u"ALTER ROLE [public] ADD MEMBER [b]]];");
    EXPECT_EQ(CatalogScripter::create(item(K::databaseRole, u"r"_qs, {}, {{u"owner"_qs, u"dbo"_qs}}), {}),
              u"CREATE ROLE [r];");
    EXPECT_EQ(CatalogScripter::create(item(K::databaseRole, u"r"_qs, {}, {{u"owner"_qs, u"Sales"_qs}}), {}),
              u"CREATE ROLE [r] AUTHORIZATION [Sales];");
    EXPECT_EQ(CatalogScripter::create(item(K::serverRole, u"s"_qs, {}, {{u"owner"_qs, u"x"_qs}}),
                                      {{}, {}, {u"m"_qs}, {}}),
              u"CREATE SERVER ROLE [s];\nALTER SERVER ROLE [s] ADD MEMBER [m];");

    EXPECT_EQ(CatalogScripter::create(item(K::user, u"guest"_qs, {}, {{u"type"_qs, u"SQL_USER"_qs}}), {}),
              u"-- Not scriptable: guest is a built-in user.");
    EXPECT_EQ(CatalogScripter::create(item(K::user, u"Guest"_qs, {}, {{u"type"_qs, u"SQL_USER"_qs}}), {}),
              u"CREATE USER [Guest] WITHOUT LOGIN;");
    EXPECT_EQ(CatalogScripter::create(item(K::user, u"u"_qs), {}),
              u"-- Not scriptable: users mapped to a certificate or an asymmetric key aren't scripted.");
    EXPECT_TRUE(
        CatalogScripter::create(item(K::user, u"u"_qs, {},
                                     {{u"authentication"_qs, u"DATABASE"_qs},
                                      {u"login"_qs, u"l"_qs},
                                      {u"default_schema"_qs, u"s"_qs}}),
                                {})
            .endsWith(u"\nCREATE USER [u] WITH PASSWORD = <password, sysname, ?>, DEFAULT_SCHEMA = [s];"));
    EXPECT_EQ(
        CatalogScripter::create(
            item(K::user, u"u"_qs, {}, {{u"login"_qs, u"L'x"_qs}, {u"default_schema"_qs, u"s"_qs}}), {}),
        u"CREATE USER [u] FOR LOGIN [L'x] WITH DEFAULT_SCHEMA = [s];");
    EXPECT_EQ(CatalogScripter::create(item(K::user, u"u"_qs, {}, {{u"type"_qs, u"EXTERNAL_USER"_qs}}), {}),
              u"CREATE USER [u] FROM EXTERNAL PROVIDER;");
}

TEST(CatalogScripterCreate, PartitionFunctionLinkedServerEndpoint) {
    auto values = [](std::initializer_list<const char16_t*> vs) {
        std::vector<CatalogRow> rows;
        for (const char16_t* v : vs)
            rows.push_back({{u"value"_qs, QString::fromUtf16(v)}});
        rows.push_back({{u"other"_qs, u"x"_qs}});
        return rows;
    };
    CatalogDefinition d;
    d.sets[u"values"_qs] = values({u"1", u"100", u"1e3", u"abc", u"1; DROP"});
    EXPECT_EQ(
        CatalogScripter::create(item(K::partitionFunction, u"pf"_qs, {},
                                     {{u"data_type"_qs, u"int"_qs}, {u"range_right"_qs, u"1"_qs}}),
                                d),
        u"CREATE PARTITION FUNCTION [pf] (int) AS RANGE RIGHT FOR VALUES (1, 100, 1e3, N'abc', N'1; DROP');");
    d.sets[u"values"_qs] = values({u"2024-01-01"});
    EXPECT_EQ(
        CatalogScripter::create(item(K::partitionFunction, u"pf"_qs, {}, {{u"data_type"_qs, u"date"_qs}}), d),
        u"CREATE PARTITION FUNCTION [pf] (date) AS RANGE LEFT FOR VALUES (N'2024-01-01');");
    EXPECT_EQ(
        CatalogScripter::create(item(K::partitionFunction, u"pf"_qs, {}, {{u"data_type"_qs, u"int"_qs}}), {}),
        u"CREATE PARTITION FUNCTION [pf] (int) AS RANGE LEFT FOR VALUES ();");
    EXPECT_EQ(CatalogScripter::create(
                  item(K::partitionFunction, u"pf"_qs, {}, {{u"data_type"_qs, u"int) AS x"_qs}}), {}),
              u"-- Not scriptable: the function's parameter type isn't visible.");

    EXPECT_EQ(
        CatalogScripter::create(item(K::linkedServer, u"L'S\n"_qs, {}, {{u"provider"_qs, u"SQLNCLI"_qs}}),
                                {}),
        u"-- Partial script: linked server logins and passwords aren't scripted.\n"
        u"EXEC master.dbo.sp_addlinkedserver @server = N'L''S\n', @srvproduct = N'', @provider = "
        u"N'SQLNCLI';\n"
        u"-- EXEC master.dbo.sp_addlinkedsrvlogin @rmtsrvname = N'L''S ', @useself = N'False', @rmtuser = "
        u"N'<user>', @rmtpassword = N'<password>';");

    CatalogRow ep{{u"endpoint_id"_qs, u"65536"_qs},
                  {u"protocol"_qs, u"TCP"_qs},
                  {u"port"_qs, u"5022"_qs},
                  {u"state"_qs, u"started"_qs},
                  {u"type"_qs, u"DATABASE_MIRRORING"_qs}};
    EXPECT_EQ(CatalogScripter::create(item(K::endpoint, u"Mirror"_qs, {}, ep), {}),
              u"-- Partial script: authentication and encryption options use their defaults.\n"
              u"CREATE ENDPOINT [Mirror] STATE = STOPPED AS TCP (LISTENER_PORT = 5022) FOR "
              u"DATABASE_MIRRORING (ROLE = ALL);");
    ep[u"endpoint_id"_qs] = u"65535"_qs;
    EXPECT_EQ(CatalogScripter::create(item(K::endpoint, u"e"_qs, {}, ep), {}),
              u"-- Not scriptable: system endpoints belong to SQL Server.");
    ep[u"endpoint_id"_qs] = u"70000"_qs;
    ep.remove(u"port"_qs);
    EXPECT_EQ(CatalogScripter::create(item(K::endpoint, u"e"_qs, {}, ep), {}),
              u"-- Not scriptable: only TCP endpoints are scripted.");
}

TEST(CatalogScripterCreate, AgentJob) {
    EXPECT_EQ(CatalogScripter::create(item(K::job, u"Nightly"_qs, {}, {{u"enabled"_qs, u"1"_qs}}), {}),
              u"EXEC msdb.dbo.sp_add_job @job_name = N'Nightly', @enabled = 1;\n"
              u"EXEC msdb.dbo.sp_add_jobserver @job_name = N'Nightly', @server_name = N'(local)';");
    CatalogDefinition d;
    d.sets[u"steps"_qs] = {
        {{u"step_id"_qs, u"1"_qs}, {u"step_name"_qs, u"s"_qs}, {u"command"_qs, u"PRINT 'x'\nGO"_qs}}};
    d.sets[u"schedules"_qs] = {{{u"name"_qs, u"daily"_qs},
                                {u"active_start_time"_qs, u"90000"_qs},
                                {u"active_end_time"_qs, u"09:00"_qs}}};
    const QString script = CatalogScripter::create(
        item(K::job, u"J'b"_qs, {}, {{u"enabled"_qs, u"True"_qs}, {u"owner"_qs, u"sa"_qs}}), d);
    EXPECT_EQ(
        script,
        u"EXEC msdb.dbo.sp_add_job @job_name = N'J''b', @enabled = 0, @owner_login_name = N'sa';\n"
        u"EXEC msdb.dbo.sp_add_jobstep @job_name = N'J''b', @step_id = 1, @step_name = N's', @subsystem = "
        u"N'TSQL', "
        u"@command = N'PRINT ''x''\nGO', @on_success_action = 0, @on_fail_action = 0, @retry_attempts = 0, "
        u"@retry_interval = 0;\n"
        u"EXEC msdb.dbo.sp_add_jobschedule @job_name = N'J''b', @name = N'daily', @enabled = 0, @freq_type = "
        u"0, "
        u"@freq_interval = 0, @freq_subday_type = 0, @freq_subday_interval = 0, @freq_relative_interval = 0, "
        u"@freq_recurrence_factor = 0, @active_start_date = 0, @active_end_date = 0, @active_start_time = "
        u"90000, "
        u"@active_end_time = 0;\n"
        u"EXEC msdb.dbo.sp_add_jobserver @job_name = N'J''b', @server_name = N'(local)';");
}

TEST(CatalogScripterCreate, TemplatesAndNotes) {
    struct Case {
        ExplorerItem item;
        CatalogDefinition definition;
        QString expected;
    };
    CatalogDefinition view;
    view.text = u"create view v as select 1"_qs;
    CatalogDefinition rule;
    rule.text = u"CREATE RULE r AS @v > 0"_qs;
    CatalogDefinition hex;
    hex.sets[u"content"_qs] = {{{u"hex"_qs, u"0x"_qs}}};
    CatalogDefinition badHex;
    badHex.sets[u"content"_qs] = {{{u"hex"_qs, u"0x12; DROP"_qs}}};
    CatalogDefinition tableType;
    tableType.sets[u"columns"_qs] = {
        {{u"n"_qs, u"a"_qs}, {u"data_type"_qs, u"int"_qs}},
        {{u"n"_qs, u"b"_qs}, {u"data_type"_qs, u"nvarchar(50)"_qs}, {u"nullable"_qs, u"1"_qs}}};
    CatalogDefinition upperMax;
    upperMax.sets[u"columns"_qs] = {{{u"n"_qs, u"a"_qs}, {u"data_type"_qs, u"varchar(MAX)"_qs}}};
    CatalogDefinition groups;
    groups.sets[u"filegroups"_qs] = {
        {{u"n"_qs, u"FG1"_qs}}, {{u"x"_qs, u"?"_qs}}, {{u"n"_qs, u"PRIMARY"_qs}}};
    CatalogDefinition stats;
    stats.sets[u"columns"_qs] = {{{u"n"_qs, u"a"_qs}}, {{u"n"_qs, u"b"_qs}}};
    const CatalogRow child{{u"parent_name"_qs, u"T"_qs}, {u"parent_schema"_qs, u"dbo"_qs}};
    auto childWith = [&](CatalogRow extra) {
        CatalogRow r = child;
        r.insert(extra);
        return r;
    };
    const Case cases[] = {
        {item(K::database, u"Sales"_qs, {}, {{u"collation"_qs, u"Latin1_General_CI_AS"_qs}}),
         {},
         u"-- Partial script: files, filegroups and database options aren't scripted.\nCREATE DATABASE "
         u"[Sales] COLLATE "
         u"Latin1_General_CI_AS;"_qs},
        {item(K::database, u"Sales"_qs, {}, {{u"collation"_qs, u"x' y"_qs}}),
         {},
         u"-- Partial script: files, filegroups and database options aren't scripted.\nCREATE DATABASE [Sales];"_qs},
        {item(K::credential, u"c"_qs),
         {},
         u"-- Partial script: SQL Server never returns a credential's secret. Replace the <\u2026> "
         u"placeholder before "
         u"running: it is a syntax error until you do.\nCREATE CREDENTIAL [c] WITH IDENTITY = N'<identity>', "
         u"SECRET = "
         u"<secret, sysname, ?>;"_qs},
        {item(K::view, u"v"_qs, u"dbo"_qs), view, u"CREATE OR ALTER view v as select 1"_qs},
        {item(K::view, u"v"_qs, u"dbo"_qs),
         {},
         u"-- Not scriptable: the definition is encrypted or not visible to this login."_qs},
        {item(K::rule, u"r"_qs, u"dbo"_qs), rule, u"CREATE RULE r AS @v > 0"_qs},
        {item(K::table, u"t"_qs, u"dbo"_qs),
         {},
         u"-- Not scriptable: the table isn't visible to this login."_qs},
        {item(K::systemTable, u"t"_qs, u"sys"_qs),
         {},
         u"-- Not scriptable: system objects belong to SQL Server."_qs},
        {item(K::synonym, u"s"_qs, u"dbo"_qs, {{u"base_object_name"_qs, u"[x].[dbo].[T]"_qs}}),
         {},
         u"CREATE SYNONYM [dbo].[s] FOR [x].[dbo].[T];"_qs},
        {item(K::assembly, u"a"_qs, {}, {{u"permission_set"_qs, u"UNSAFE_ACCESS"_qs}}), hex,
         u"CREATE ASSEMBLY [a] FROM 0x WITH PERMISSION_SET = UNSAFE;"_qs},
        {item(K::assembly, u"a"_qs), badHex,
         u"-- Not scriptable: the assembly is larger than 64 KB or isn't visible; script it from SSMS or keep the DLL."_qs},
        {item(K::assembly, u"a"_qs),
         {},
         u"-- Not scriptable: the assembly is larger than 64 KB or isn't visible; script it from SSMS or keep the DLL."_qs},
        {item(K::userDefinedDataType, u"Phone"_qs, u"dbo"_qs, {{u"data_type"_qs, u"nvarchar(20)"_qs}}),
         {},
         u"CREATE TYPE [dbo].[Phone] FROM nvarchar(20) NOT NULL;"_qs},
        {item(K::userDefinedDataType, u"P"_qs, u"dbo"_qs, {{u"data_type"_qs, u"int; DROP TABLE x"_qs}}),
         {},
         u"-- Not scriptable: the base type isn't a valid type name."_qs},
        {item(K::userDefinedTableType, u"TT"_qs, u"dbo"_qs), tableType,
         u"CREATE TYPE [dbo].[TT] AS TABLE (\n    [a] int NOT NULL,\n    [b] nvarchar(50) NULL\n);"_qs},
        {item(K::userDefinedTableType, u"TT"_qs, u"dbo"_qs), upperMax,
         u"-- Not scriptable: the table type's columns aren't visible to this login."_qs},
        {item(K::xmlSchemaCollection, u"x"_qs, u"dbo"_qs), rule,
         u"CREATE XML SCHEMA COLLECTION [dbo].[x] AS N'CREATE RULE r AS @v > 0';"_qs},
        {item(K::sequence, u"Seq"_qs, u"dbo"_qs,
              {{u"data_type"_qs, u"bigint"_qs},
               {u"start_value"_qs, u"1.000"_qs},
               {u"increment"_qs, u"1"_qs},
               {u"maximum_value"_qs, u"9.5"_qs},
               {u"cycling"_qs, u"true"_qs},
               {u"cached"_qs, u"0"_qs}}),
         {},
         u"CREATE SEQUENCE [dbo].[Seq] AS bigint START WITH 1 INCREMENT BY 1 CYCLE NO CACHE;"_qs},
        {item(K::sequence, u"S"_qs, u"dbo"_qs,
              {{u"data_type"_qs, u"int"_qs}, {u"cached"_qs, u"1"_qs}, {u"cache_size"_qs, u"50"_qs}}),
         {},
         u"CREATE SEQUENCE [dbo].[S] AS int NO CYCLE CACHE 50;"_qs},
        {item(K::fullTextCatalog, u"ft"_qs, {},
              {{u"accent_sensitive"_qs, u"1"_qs}, {u"is_default"_qs, u"1"_qs}}),
         {},
         u"CREATE FULLTEXT CATALOG [ft] WITH ACCENT_SENSITIVITY = ON AS DEFAULT;"_qs},
        {item(K::partitionScheme, u"ps"_qs, {}, {{u"function_name"_qs, u"pf"_qs}}), groups,
         u"CREATE PARTITION SCHEME [ps] AS PARTITION [pf] TO ([FG1], [PRIMARY]);"_qs},
        {item(K::partitionScheme, u"ps"_qs), groups,
         u"-- Not scriptable: the scheme's function or filegroups aren't visible."_qs},
        {item(K::schema, u"s"_qs, {}, {{u"owner"_qs, u"o]"_qs}}),
         {},
         u"CREATE SCHEMA [s] AUTHORIZATION [o]]];"_qs},
        {item(K::certificate, u"c"_qs),
         {},
         u"-- Not scriptable: key material can't be read back from the catalog."_qs},
        {item(K::checkConstraint, u"CK"_qs, u"dbo"_qs, childWith({{u"definition"_qs, u"([a]>(0))"_qs}})),
         {},
         u"ALTER TABLE [dbo].[T] ADD CONSTRAINT [CK] CHECK ([a]>(0));"_qs},
        {item(K::defaultConstraint, u"DF"_qs, u"dbo"_qs,
              childWith({{u"definition"_qs, u"((0))"_qs}, {u"column_name"_qs, u"a"_qs}})),
         {},
         u"ALTER TABLE [dbo].[T] ADD CONSTRAINT [DF] DEFAULT ((0)) FOR [a];"_qs},
        {item(K::defaultConstraint, u"DF"_qs, u"dbo"_qs, childWith({{u"definition"_qs, u"((0))"_qs}})),
         {},
         u"-- Not scriptable: the default's definition isn't visible."_qs},
        {item(K::statistic, u"st"_qs, u"dbo"_qs, childWith({{u"filter"_qs, u"([a]>(1))"_qs}})), stats,
         u"CREATE STATISTICS [st] ON [dbo].[T] ([a], [b]) WHERE ([a]>(1));"_qs},
        {item(K::parameter, u"@p"_qs, {}, child),
         {},
         u"-- Not scriptable: Orvek Riva Dovero doesn't script this kind of object. Its catalog row is under "
         u"Properties."_qs},
        {item(K::queue, u"q"_qs, u"dbo"_qs),
         {},
         u"-- Not scriptable: Orvek Riva Dovero doesn't script this kind of object. Its catalog row is under "
         u"Properties."_qs},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CatalogScripter::create(c.item, c.definition), c.expected) << c.item.id().toStdString();
}

TEST(CatalogScripterTableChild, KeysForeignKeysIndexes) {
    TableDetail t;
    t.schema = u"dbo"_qs;
    t.name = u"Orders"_qs;
    t.primaryKey = KeyDetail{
        u"PK_Orders"_qs, KeyDetail::Kind::primaryKey, true, {{u"Id"_qs, true}, {u"Region"_qs, false}}};
    t.uniques = {KeyDetail{u"UQ"_qs, KeyDetail::Kind::unique, false, {{u"Code"_qs, false}}}};
    t.foreignKeys = {
        ForeignKeyDetail{u"FK"_qs, {u"C"_qs}, u"dbo"_qs, u"P"_qs, {u"Id"_qs}, u"CASCADE"_qs, u"SET_NULL"_qs}};
    t.indexes = {IndexDetail{u"IX"_qs, true, false, {{u"a"_qs, false}}, {u"b"_qs}, u"([a]>(0))"_qs}};
    const CatalogRow parent{{u"parent_name"_qs, u"Orders"_qs}, {u"parent_schema"_qs, u"dbo"_qs}};
    CatalogDefinition d;
    d.table = t;
    auto script = [&](K kind, const QString& name) {
        return CatalogScripter::create(item(kind, name, u"dbo"_qs, parent), d);
    };
    EXPECT_EQ(script(K::primaryKey, u"PK_Orders"_qs),
              u"ALTER TABLE [dbo].[Orders] ADD CONSTRAINT [PK_Orders] PRIMARY KEY CLUSTERED ([Id] DESC, "
              u"[Region]);");
    EXPECT_EQ(script(K::index, u"PK_Orders"_qs), script(K::primaryKey, u"PK_Orders"_qs));
    EXPECT_EQ(script(K::uniqueKey, u"UQ"_qs),
              u"ALTER TABLE [dbo].[Orders] ADD CONSTRAINT [UQ] UNIQUE NONCLUSTERED ([Code]);");
    EXPECT_EQ(script(K::foreignKey, u"FK"_qs),
              u"ALTER TABLE [dbo].[Orders] ADD CONSTRAINT [FK] FOREIGN KEY ([C]) REFERENCES "
              u"[dbo].[P] ([Id]) ON DELETE CASCADE ON UPDATE SET NULL;");
    EXPECT_EQ(
        script(K::index, u"IX"_qs),
        u"CREATE UNIQUE NONCLUSTERED INDEX [IX] ON [dbo].[Orders] ([a]) INCLUDE ([b]) WHERE ([a]>(0));");
    EXPECT_EQ(script(K::index, u"CCI"_qs),
              u"-- Not scriptable: columnstore, XML, spatial and full-text indexes aren't "
              u"scripted by Orvek Riva Dovero.");
    EXPECT_EQ(CatalogScripter::create(item(K::index, u"IX"_qs, u"dbo"_qs), d),
              u"-- Not scriptable: the table isn't visible to this login.");
    EXPECT_EQ(CatalogScripter::create(item(K::index, u"IX"_qs, u"dbo"_qs, parent), {}),
              u"-- Not scriptable: the table isn't visible to this login.");
}

TEST(CatalogScripterDrop, Families) {
    const CatalogRow parent{{u"parent_name"_qs, u"T"_qs}, {u"parent_schema"_qs, u"dbo"_qs}};
    struct Case {
        ExplorerItem item;
        QString expected;
    };
    CatalogRow pkIndex = parent;
    pkIndex[u"primary_key"_qs] = u"1"_qs;
    const Case cases[] = {
        {item(K::table, u"Orders"_qs, u"dbo"_qs), u"DROP TABLE IF EXISTS [dbo].[Orders];"_qs},
        {item(K::view, u"a]b"_qs, u"s"_qs), u"DROP VIEW IF EXISTS [s].[a]]b];"_qs},
        {item(K::login, u"O'Brien"_qs),
         u"IF EXISTS (SELECT 1 FROM sys.server_principals WHERE name = N'O''Brien') DROP LOGIN [O'Brien];"_qs},
        {item(K::serverRole, u"r"_qs, {}, {{u"fixed"_qs, u"1"_qs}}),
         u"-- Not scriptable: fixed roles can't be dropped."_qs},
        {item(K::serverRole, u"r"_qs),
         u"IF EXISTS (SELECT 1 FROM sys.server_principals WHERE name = N'r' AND type = 'R') DROP SERVER ROLE [r];"_qs},
        {item(K::databaseRole, u"public"_qs), u"DROP ROLE IF EXISTS [public];"_qs},
        {item(K::endpoint, u"e"_qs, {}, {{u"endpoint_id"_qs, u"65535"_qs}}),
         u"-- Not scriptable: system endpoints can't be dropped."_qs},
        {item(K::endpoint, u"e"_qs, {}, {{u"endpoint_id"_qs, u"65536"_qs}}),
         u"IF EXISTS (SELECT 1 FROM sys.endpoints WHERE name = N'e') DROP ENDPOINT [e];"_qs},
        {item(K::job, u"Nightly"_qs), u"IF EXISTS (SELECT 1 FROM msdb.dbo.sysjobs WHERE name = N'Nightly') "
                                      u"EXEC msdb.dbo.sp_delete_job @job_name = "
                                      u"N'Nightly';"_qs},
        {item(K::linkedServer, u"L"_qs), u"IF EXISTS (SELECT 1 FROM sys.servers WHERE name = N'L' AND "
                                         u"is_linked = 1) EXEC master.dbo.sp_dropserver "
                                         u"@server = N'L', @droplogins = 'droplogins';"_qs},
        {item(K::xmlSchemaCollection, u"x"_qs),
         u"IF EXISTS (SELECT 1 FROM sys.xml_schema_collections x JOIN sys.schemas s ON s.schema_id = "
         u"x.schema_id WHERE "
         u"s.name = N'dbo' AND x.name = N'x') DROP XML SCHEMA COLLECTION [x];"_qs},
        {item(K::queue, u"q'"_qs, u"dbo"_qs),
         u"IF OBJECT_ID(N'[dbo].[q'']') IS NOT NULL DROP QUEUE [dbo].[q'];"_qs},
        {item(K::index, u"PK"_qs, u"dbo"_qs, pkIndex),
         u"ALTER TABLE [dbo].[T] DROP CONSTRAINT IF EXISTS [PK];"_qs},
        {item(K::index, u"IX"_qs, u"dbo"_qs, parent), u"DROP INDEX IF EXISTS [IX] ON [dbo].[T];"_qs},
        {item(K::statistic, u"st"_qs, u"dbo"_qs, parent),
         u"IF EXISTS (SELECT 1 FROM sys.stats WHERE object_id = OBJECT_ID(N'[dbo].[T]') AND name = N'st') "
         u"DROP "
         u"STATISTICS [dbo].[T].[st];"_qs},
        {item(K::column, u"c"_qs, u"dbo"_qs), u"-- Not scriptable: the column's table isn't known."_qs},
        {item(K::column, u"c"_qs, u"dbo"_qs, parent), u"ALTER TABLE [dbo].[T] DROP COLUMN IF EXISTS [c];"_qs},
        {item(K::trigger, u"tr"_qs, u"dbo"_qs, parent), u"DROP TRIGGER IF EXISTS [dbo].[tr];"_qs},
        {item(K::serverTrigger, u"st"_qs), u"DROP TRIGGER IF EXISTS [st] ON ALL SERVER;"_qs},
        {item(K::operator_, u"op"_qs), u"IF EXISTS (SELECT 1 FROM msdb.dbo.sysoperators WHERE name = N'op') "
                                       u"EXEC msdb.dbo.sp_delete_operator @name = "
                                       u"N'op';"_qs},
        {item(K::parameter, u"@p"_qs, {}, parent),
         u"-- Not scriptable: there's no DROP for this kind of node."_qs},
        {item(K::diagram, u"d"_qs), u"-- Not scriptable: there's no DROP for this kind of node."_qs},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CatalogScripter::drop(c.item), c.expected) << c.item.id().toStdString();
    // Every kind gives one line.
    for (K kind : ExplorerItemKinds::all()) {
        const QString text = CatalogScripter::drop(item(kind, u"n"_qs, u"dbo"_qs, parent));
        EXPECT_FALSE(text.contains(u'\n')) << ExplorerItemKinds::rawValue(kind).toStdString();
        EXPECT_TRUE(text.endsWith(u';') || text.startsWith(u"-- Not scriptable:")) << text.toStdString();
    }
}

TEST(CatalogScripterDropAndCreate, Joining) {
    EXPECT_EQ(CatalogScripter::dropAndCreate(item(K::applicationRole, u"ar"_qs), {}),
              u"IF EXISTS (SELECT 1 FROM sys.database_principals WHERE name = N'ar' AND type = 'A') DROP "
              u"APPLICATION ROLE "
              u"[ar];\n-- Partial script: SQL Server never returns an application role's password. Replace "
              u"the <\u2026> "
              u"placeholder before running: it is a syntax error until you do.\nCREATE APPLICATION ROLE [ar] "
              u"WITH PASSWORD "
              u"= <password, sysname, ?>;\nGO");
    EXPECT_EQ(CatalogScripter::dropAndCreate(item(K::schema, u"s"_qs), {}),
              u"DROP SCHEMA IF EXISTS [s];\nGO\nCREATE SCHEMA [s];\nGO");
    EXPECT_EQ(CatalogScripter::dropAndCreate(item(K::systemTable, u"t"_qs, u"sys"_qs), {}),
              u"-- Not scriptable: system objects belong to SQL Server.");
    EXPECT_EQ(
        CatalogScripter::dropAndCreate(item(K::serverRole, u"sysadmin"_qs, {}, {{u"fixed"_qs, u"1"_qs}}), {}),
        u"-- Not scriptable: fixed roles can't be dropped.");
    TableDetail t;
    t.schema = u"dbo"_qs;
    t.name = u"T"_qs;
    ColumnDetail a;
    a.name = u"a"_qs;
    a.type = u"int"_qs;
    t.columns = {a};
    CatalogDefinition d;
    d.table = t;
    EXPECT_EQ(CatalogScripter::dropAndCreate(item(K::table, u"T"_qs, u"dbo"_qs), d),
              u"DROP TABLE IF EXISTS [dbo].[T];\nGO\nCREATE TABLE [dbo].[T] (\n    [a] int NULL\n);\nGO");
}

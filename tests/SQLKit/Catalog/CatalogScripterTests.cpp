/*
 * Compares whole T-SQL scripts that CatalogScripter builds for explorer items, to create an
 * object, drop it or do both. The input is an item with its catalog row, where flags and numbers
 * are text, plus a definition holding source text, named row sets, members or table detail. Names
 * are escaped for the place they land in, brackets or a string literal, and values that must go in
 * bare are checked first. When a needed part is missing or fails its check, the expected output is
 * a "-- Not scriptable" comment instead of a broken statement.
 */
#include "SQLKit/Catalog/CatalogScripter.h"

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

using namespace orvek;
using K = ExplorerItemKind;

namespace {

// The default empty row stands for an object about which the catalog gave no details. Passing {}
// as the schema means no schema, which is how server-level items are built below.
ExplorerItem item(K kind, const QString& name, std::optional<QString> schema = std::nullopt,
                  CatalogRow detail = {}) {
    return ExplorerItem{kind, std::move(schema), name, u"db"_s, std::move(detail)};
}

// Ends with a line break because the first statement follows directly. The <password, sysname, ?>
// placeholder it speaks of can't be parsed as T-SQL, so a script that nobody edited can't create a
// login with a guessable password.
const QString note =
    u"-- Partial script: SQL Server never returns a login's password. Replace the <\u2026> placeholder "
    u"before running: it is a syntax error until you do.\n"_s;

} // namespace

// Type names go into scripts without quoting, so this check is what keeps other SQL out of that
// position. It takes a plain name with an optional length or precision, or two bracketed parts.
TEST(CatalogScripterSupport, TypeNames) {
    // At most one space is allowed before the parenthesis and after the comma. In [a]]b].[c] the
    // doubled bracket is an escaped one, so the first part is the name a]b.
    for (const char16_t* ok : {u"int", u"nvarchar(max)", u"nvarchar (50)", u"decimal(18,2)",
                               u"decimal(18, 2)", u"[dbo].[Phone]", u"[a;b].[c]", u"[a]]b].[c]"})
        EXPECT_TRUE(CatalogScripter::isTypeName(QString::fromUtf16(ok)))
            << QString::fromUtf16(ok).toStdString();
    // [a]].[b] fails because ]] doesn't close the name: the whole text is one part called a].[b.
    // The trailing line break is a case of its own, since a $ anchor in a regular expression can
    // match just before it. Digits outside ASCII are refused as well.
    for (const char16_t* bad : {u"", u"varchar(MAX)", u"decimal(18,  2)", u"dbo.Phone", u"[dbo]",
                                u"int NOT NULL", u"int; DROP TABLE t", u"[a]].[b]", u"int(\u0664)", u"int\n"})
        EXPECT_FALSE(CatalogScripter::isTypeName(QString::fromUtf16(bad)))
            << QString::fromUtf16(bad).toStdString();
}

TEST(CatalogScripterSupport, FlagsIntegersKeys) {
    // Case doesn't matter for the word true, but spaces aren't trimmed, so " 1" counts as false,
    // like an absent value.
    EXPECT_TRUE(CatalogScripter::flag(u"TRUE"_s));
    EXPECT_TRUE(CatalogScripter::flag(u"True"_s));
    EXPECT_TRUE(CatalogScripter::flag(u"1"_s));
    for (const QString& v : {u"yes"_s, u"0"_s, QString(), u" 1"_s})
        EXPECT_FALSE(CatalogScripter::flag(v));
    EXPECT_FALSE(CatalogScripter::flag(std::nullopt));
    // The result stays text because it is pasted into the script.
    EXPECT_EQ(CatalogScripter::integer(u"-12"_s), u"-12");
    // Anything but an optional minus and digits turns into 0, even "+12" and "12.0", so a numeric
    // argument is never left blank or filled with other text.
    for (const QString& v : {u"12.0"_s, u"+12"_s, QString(), u"-"_s})
        EXPECT_EQ(CatalogScripter::integer(v), u"0");
    EXPECT_EQ(CatalogScripter::integer(std::nullopt), u"0");
    // The bool marks a descending column. Ascending is left unwritten, and a closing bracket
    // inside a name is doubled.
    EXPECT_EQ(CatalogScripter::key({{u"a"_s, false}, {u"b]c"_s, true}}), u"[a], [b]]c] DESC");
    // The lookup is case-sensitive, which decides the guest and Guest cases in RolesAndUsers.
    EXPECT_TRUE(CatalogScripter::builtInUsers().contains(u"INFORMATION_SCHEMA"_s));
    EXPECT_FALSE(CatalogScripter::builtInUsers().contains(u"information_schema"_s));
}

TEST(CatalogScripterCreate, Logins) {
    CatalogRow row{{u"type"_s, u"SQL_LOGIN"_s},
                   {u"disabled"_s, u"0"_s},
                   {u"default_database"_s, u"master"_s},
                   {u"check_policy"_s, u"1"_s},
                   {u"check_expiration"_s, u"0"_s}};
    // The login is disabled right after it is created, even though the row says it was enabled.
    // The earlier state survives as a closing comment, so enabling stays a deliberate step after
    // the password is set.
    EXPECT_EQ(CatalogScripter::create(item(K::login, u"app"_s, {}, row), {}),
              note +
                  u"CREATE LOGIN [app] WITH PASSWORD = <password, sysname, ?>, DEFAULT_DATABASE = [master], "
                  u"CHECK_POLICY = ON, CHECK_EXPIRATION = OFF;\nALTER LOGIN [app] DISABLE;\n"
                  u"-- The login was enabled: run ALTER LOGIN [app] ENABLE; once the password is set."_s);
    row[u"disabled"_s] = u"1"_s;
    // Two line breaks mean three lines: the note, CREATE and ALTER. A login that was already
    // disabled gets no closing comment.
    EXPECT_EQ(CatalogScripter::create(item(K::login, u"app"_s, {}, row), {}).count(u'\n'), 2);
    // Windows logins have no password in SQL Server, so neither the note nor the placeholder
    // appears.
    EXPECT_EQ(CatalogScripter::create(item(K::login, u"D\\G"_s, {}, {{u"type"_s, u"WINDOWS_GROUP"_s}}), {}),
              u"CREATE LOGIN [D\\G] FROM WINDOWS;");
    EXPECT_EQ(
        CatalogScripter::create(item(K::login, u"c"_s, {}, {{u"type"_s, u"CERTIFICATE_MAPPED_LOGIN"_s}}), {}),
        u"-- Not scriptable: logins mapped to a certificate, an asymmetric key or an external provider "
        u"aren't "
        u"scripted.");
}

TEST(CatalogScripterCreate, EnabledLoginCommentStaysOneLine) {
    // A login name with a line break must not turn the rest of the comment into a statement.
    const QString name = u"x\nDROP DATABASE prod; --"_s;
    // The row has no policy or database fields, which keeps the script down to the parts that
    // carry the name.
    const QString script = CatalogScripter::create(
        item(K::login, name, {}, {{u"type"_s, u"SQL_LOGIN"_s}, {u"disabled"_s, u"0"_s}}), {});
    const QStringList lines = script.split(u'\n');
    ASSERT_EQ(lines.size(),
              6); // note, CREATE and ALTER (each name spans two lines inside its brackets), comment
    // Inside brackets a line break is part of the name and is kept, but in a comment it becomes a
    // space. Otherwise DROP DATABASE prod would start a new line and run as a statement.
    EXPECT_EQ(lines.last(),
              u"-- The login was enabled: run ALTER LOGIN [x DROP DATABASE prod; --] ENABLE; once the "
              u"password is set.");
    // The same flattening applies to the fixed role notice, where the name follows the comment
    // mark directly.
    const QString fixed = CatalogScripter::create(item(K::serverRole, name, {}, {{u"fixed"_s, u"1"_s}}), {});
    EXPECT_EQ(fixed, u"-- x DROP DATABASE prod; -- is a fixed role: only its members are scripted.");
}

TEST(CatalogScripterCreate, RolesAndUsers) {
    // The public role counts as fixed by its name, as this row has no fixed flag, so there is no
    // CREATE ROLE and just the members are added. Members sit in the third position of the
    // definition, so a reordering of its fields would silently change what these braces mean. The
    // member b] comes out as [b]]].
    EXPECT_EQ(
        CatalogScripter::create(item(K::databaseRole, u"public"_s), {{}, {}, {u"a"_s, u"b]"_s}, {}}),
        u"-- public is a fixed role: only its members are scripted.\nALTER ROLE [public] ADD MEMBER [a];\n"
        u"ALTER ROLE [public] ADD MEMBER [b]]];");
    // An owner of dbo adds no AUTHORIZATION clause, while any other owner, such as Sales below,
    // does.
    EXPECT_EQ(CatalogScripter::create(item(K::databaseRole, u"r"_s, {}, {{u"owner"_s, u"dbo"_s}}), {}),
              u"CREATE ROLE [r];");
    EXPECT_EQ(CatalogScripter::create(item(K::databaseRole, u"r"_s, {}, {{u"owner"_s, u"Sales"_s}}), {}),
              u"CREATE ROLE [r] AUTHORIZATION [Sales];");
    EXPECT_EQ(CatalogScripter::create(item(K::serverRole, u"s"_s, {}, {{u"owner"_s, u"x"_s}}),
                                      {{}, {}, {u"m"_s}, {}}),
              u"CREATE SERVER ROLE [s];\nALTER SERVER ROLE [s] ADD MEMBER [m];");

    EXPECT_EQ(CatalogScripter::create(item(K::user, u"guest"_s, {}, {{u"type"_s, u"SQL_USER"_s}}), {}),
              u"-- Not scriptable: guest is a built-in user.");
    // Guest differs from guest in case, so it is scripted as an ordinary user. Having no login in
    // its row, it becomes a user WITHOUT LOGIN.
    EXPECT_EQ(CatalogScripter::create(item(K::user, u"Guest"_s, {}, {{u"type"_s, u"SQL_USER"_s}}), {}),
              u"CREATE USER [Guest] WITHOUT LOGIN;");
    // With an empty row there is neither a type nor a login to go by, and the user ends in the
    // refusal.
    EXPECT_EQ(CatalogScripter::create(item(K::user, u"u"_s), {}),
              u"-- Not scriptable: users mapped to a certificate or an asymmetric key aren't scripted.");
    // DATABASE authentication wins over the login in the same row: the script asks for a password
    // and doesn't mention l. Matching the end from a line break on leaves the note's wording open
    // but still requires a line before the statement.
    EXPECT_TRUE(
        CatalogScripter::create(
            item(K::user, u"u"_s, {},
                 {{u"authentication"_s, u"DATABASE"_s}, {u"login"_s, u"l"_s}, {u"default_schema"_s, u"s"_s}}),
            {})
            .endsWith(u"\nCREATE USER [u] WITH PASSWORD = <password, sysname, ?>, DEFAULT_SCHEMA = [s];"));
    // A quote needs no escaping inside brackets, so L'x stays as it is. The login alone is enough
    // here, without a type in the row.
    EXPECT_EQ(CatalogScripter::create(
                  item(K::user, u"u"_s, {}, {{u"login"_s, u"L'x"_s}, {u"default_schema"_s, u"s"_s}}), {}),
              u"CREATE USER [u] FOR LOGIN [L'x] WITH DEFAULT_SCHEMA = [s];");
    EXPECT_EQ(CatalogScripter::create(item(K::user, u"u"_s, {}, {{u"type"_s, u"EXTERNAL_USER"_s}}), {}),
              u"CREATE USER [u] FROM EXTERNAL PROVIDER;");
}

TEST(CatalogScripterCreate, PartitionFunctionLinkedServerEndpoint) {
    // Builds one row per boundary value and then adds a row with no value field. That last row
    // must be skipped, so five values give five boundaries and no empty sixth.
    auto values = [](std::initializer_list<const char16_t*> vs) {
        std::vector<CatalogRow> rows;
        for (const char16_t* v : vs)
            rows.push_back({{u"value"_s, QString::fromUtf16(v)}});
        rows.push_back({{u"other"_s, u"x"_s}});
        return rows;
    };
    CatalogDefinition d;
    // Boundaries that read as numbers are written bare and the rest become N'...' literals. 1e3 is
    // a number, but "1; DROP" isn't, although it starts with a digit, so it stays harmless text
    // inside quotes.
    d.sets[u"values"_s] = values({u"1", u"100", u"1e3", u"abc", u"1; DROP"});
    EXPECT_EQ(
        CatalogScripter::create(
            item(K::partitionFunction, u"pf"_s, {}, {{u"data_type"_s, u"int"_s}, {u"range_right"_s, u"1"_s}}),
            d),
        u"CREATE PARTITION FUNCTION [pf] (int) AS RANGE RIGHT FOR VALUES (1, 100, 1e3, N'abc', N'1; DROP');");
    // Replaces the earlier set in the same definition. The row has no range_right, which gives
    // RANGE LEFT, and the date is quoted because its dashes keep it from being a number.
    d.sets[u"values"_s] = values({u"2024-01-01"});
    EXPECT_EQ(
        CatalogScripter::create(item(K::partitionFunction, u"pf"_s, {}, {{u"data_type"_s, u"date"_s}}), d),
        u"CREATE PARTITION FUNCTION [pf] (date) AS RANGE LEFT FOR VALUES (N'2024-01-01');");
    EXPECT_EQ(
        CatalogScripter::create(item(K::partitionFunction, u"pf"_s, {}, {{u"data_type"_s, u"int"_s}}), {}),
        u"CREATE PARTITION FUNCTION [pf] (int) AS RANGE LEFT FOR VALUES ();");
    // Pasted in bare, this type would close the parameter list early and add SQL of its own, so
    // the whole function is refused.
    EXPECT_EQ(CatalogScripter::create(
                  item(K::partitionFunction, u"pf"_s, {}, {{u"data_type"_s, u"int) AS x"_s}}), {}),
              u"-- Not scriptable: the function's parameter type isn't visible.");

    // The name is escaped in two ways. In the live statement the quote is doubled and the line
    // break is kept, as it belongs to the literal. In the commented login line the break turns
    // into a space, because the text after it would otherwise leave the comment. A missing product
    // becomes an empty literal.
    EXPECT_EQ(
        CatalogScripter::create(item(K::linkedServer, u"L'S\n"_s, {}, {{u"provider"_s, u"SQLNCLI"_s}}), {}),
        u"-- Partial script: linked server logins and passwords aren't scripted.\n"
        u"EXEC master.dbo.sp_addlinkedserver @server = N'L''S\n', @srvproduct = N'', @provider = "
        u"N'SQLNCLI';\n"
        u"-- EXEC master.dbo.sp_addlinkedsrvlogin @rmtsrvname = N'L''S ', @useself = N'False', @rmtuser = "
        u"N'<user>', @rmtpassword = N'<password>';");

    CatalogRow ep{{u"endpoint_id"_s, u"65536"_s},
                  {u"protocol"_s, u"TCP"_s},
                  {u"port"_s, u"5022"_s},
                  {u"state"_s, u"started"_s},
                  {u"type"_s, u"DATABASE_MIRRORING"_s}};
    // The row says started, yet the script creates the endpoint stopped, so running it doesn't
    // open a port by itself.
    EXPECT_EQ(CatalogScripter::create(item(K::endpoint, u"Mirror"_s, {}, ep), {}),
              u"-- Partial script: authentication and encryption options use their defaults.\n"
              u"CREATE ENDPOINT [Mirror] STATE = STOPPED AS TCP (LISTENER_PORT = 5022) FOR "
              u"DATABASE_MIRRORING (ROLE = ALL);");
    // 65536 is the first id treated as a user endpoint: the row above passes with it, and 65535 is
    // refused as a system one.
    ep[u"endpoint_id"_s] = u"65535"_s;
    EXPECT_EQ(CatalogScripter::create(item(K::endpoint, u"e"_s, {}, ep), {}),
              u"-- Not scriptable: system endpoints belong to SQL Server.");
    ep[u"endpoint_id"_s] = u"70000"_s;
    // Without a port there is no LISTENER_PORT to write, so the endpoint is refused with the same
    // message as other protocols, although its protocol is still TCP.
    ep.remove(u"port"_s);
    EXPECT_EQ(CatalogScripter::create(item(K::endpoint, u"e"_s, {}, ep), {}),
              u"-- Not scriptable: only TCP endpoints are scripted.");
}

TEST(CatalogScripterCreate, AgentJob) {
    // A job without steps or schedules still ends with sp_add_jobserver, since SQL Server Agent
    // doesn't run a job that isn't assigned to a server.
    EXPECT_EQ(CatalogScripter::create(item(K::job, u"Nightly"_s, {}, {{u"enabled"_s, u"1"_s}}), {}),
              u"EXEC msdb.dbo.sp_add_job @job_name = N'Nightly', @enabled = 1;\n"
              u"EXEC msdb.dbo.sp_add_jobserver @job_name = N'Nightly', @server_name = N'(local)';");
    CatalogDefinition d;
    // The command holds both a quote and a line break: inside the N'...' literal the quote is
    // doubled and the break stays.
    d.sets[u"steps"_s] = {
        {{u"step_id"_s, u"1"_s}, {u"step_name"_s, u"s"_s}, {u"command"_s, u"PRINT 'x'\nGO"_s}}};
    // 90000 is a plain integer and is kept, while 09:00 isn't and becomes 0.
    d.sets[u"schedules"_s] = {
        {{u"name"_s, u"daily"_s}, {u"active_start_time"_s, u"90000"_s}, {u"active_end_time"_s, u"09:00"_s}}};
    const QString script = CatalogScripter::create(
        item(K::job, u"J'b"_s, {}, {{u"enabled"_s, u"True"_s}, {u"owner"_s, u"sa"_s}}), d);
    // Order matters: the job must exist before the procedures that add steps, schedules and a
    // server can find it by name. Numeric arguments missing from the rows are written as 0, and a
    // step without a subsystem gets TSQL.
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
    // The leading create is replaced by CREATE OR ALTER and the rest of the text is left
    // untouched, including its case.
    view.text = u"create view v as select 1"_s;
    CatalogDefinition rule;
    // T-SQL has no CREATE OR ALTER for rules, so this text must come out unchanged. It also serves
    // as the text of the XML schema collection row, where its content doesn't matter, just that it
    // ends up inside N'...'.
    rule.text = u"CREATE RULE r AS @v > 0"_s;
    CatalogDefinition hex;
    // A bare 0x is a valid empty binary literal, so it is accepted.
    hex.sets[u"content"_s] = {{{u"hex"_s, u"0x"_s}}};
    CatalogDefinition badHex;
    // Assembly bytes are written without quotes, so one character that isn't a hex digit refuses
    // the whole assembly.
    badHex.sets[u"content"_s] = {{{u"hex"_s, u"0x12; DROP"_s}}};
    CatalogDefinition tableType;
    // The first column has no nullable field and is written NOT NULL; the second sets it and gets
    // NULL.
    tableType.sets[u"columns"_s] = {
        {{u"n"_s, u"a"_s}, {u"data_type"_s, u"int"_s}},
        {{u"n"_s, u"b"_s}, {u"data_type"_s, u"nvarchar(50)"_s}, {u"nullable"_s, u"1"_s}}};
    CatalogDefinition upperMax;
    // Upper-case MAX fails the type name check, and a single such column refuses the whole table
    // type rather than leaving the column out.
    upperMax.sets[u"columns"_s] = {{{u"n"_s, u"a"_s}, {u"data_type"_s, u"varchar(MAX)"_s}}};
    CatalogDefinition groups;
    // The middle row has no n field and must be skipped, which leaves FG1 and PRIMARY in their
    // order. The order counts because a partition scheme assigns filegroups to partitions by
    // position.
    groups.sets[u"filegroups"_s] = {{{u"n"_s, u"FG1"_s}}, {{u"x"_s, u"?"_s}}, {{u"n"_s, u"PRIMARY"_s}}};
    CatalogDefinition stats;
    stats.sets[u"columns"_s] = {{{u"n"_s, u"a"_s}}, {{u"n"_s, u"b"_s}}};
    const CatalogRow child{{u"parent_name"_s, u"T"_s}, {u"parent_schema"_s, u"dbo"_s}};
    // Works on a copy, so the fields one case adds don't show up in the next one.
    auto childWith = [&](CatalogRow extra) {
        CatalogRow r = child;
        r.insert(extra);
        return r;
    };
    // An optional part that can't be used is dropped, while a required one refuses the script. The
    // collation "x' y" is left out and the database is still created, but a bad base type ends in
    // a refusal. In the sequence rows 1.000 becomes START WITH 1, whereas the maximum 9.5 isn't a
    // whole number and its clause disappears. A cached flag of 0 gives NO CACHE, and 1 with a size
    // of 50 gives CACHE 50.
    const Case cases[] = {
        {item(K::database, u"Sales"_s, {}, {{u"collation"_s, u"Latin1_General_CI_AS"_s}}),
         {},
         u"-- Partial script: files, filegroups and database options aren't scripted.\nCREATE DATABASE "
         u"[Sales] COLLATE "
         u"Latin1_General_CI_AS;"_s},
        {item(K::database, u"Sales"_s, {}, {{u"collation"_s, u"x' y"_s}}),
         {},
         u"-- Partial script: files, filegroups and database options aren't scripted.\nCREATE DATABASE [Sales];"_s},
        {item(K::credential, u"c"_s),
         {},
         u"-- Partial script: SQL Server never returns a credential's secret. Replace the <\u2026> "
         u"placeholder before "
         u"running: it is a syntax error until you do.\nCREATE CREDENTIAL [c] WITH IDENTITY = N'<identity>', "
         u"SECRET = "
         u"<secret, sysname, ?>;"_s},
        {item(K::view, u"v"_s, u"dbo"_s), view, u"CREATE OR ALTER view v as select 1"_s},
        {item(K::view, u"v"_s, u"dbo"_s),
         {},
         u"-- Not scriptable: the definition is encrypted or not visible to this login."_s},
        {item(K::rule, u"r"_s, u"dbo"_s), rule, u"CREATE RULE r AS @v > 0"_s},
        {item(K::table, u"t"_s, u"dbo"_s),
         {},
         u"-- Not scriptable: the table isn't visible to this login."_s},
        {item(K::systemTable, u"t"_s, u"sys"_s),
         {},
         u"-- Not scriptable: system objects belong to SQL Server."_s},
        {item(K::synonym, u"s"_s, u"dbo"_s, {{u"base_object_name"_s, u"[x].[dbo].[T]"_s}}),
         {},
         u"CREATE SYNONYM [dbo].[s] FOR [x].[dbo].[T];"_s},
        {item(K::assembly, u"a"_s, {}, {{u"permission_set"_s, u"UNSAFE_ACCESS"_s}}), hex,
         u"CREATE ASSEMBLY [a] FROM 0x WITH PERMISSION_SET = UNSAFE;"_s},
        {item(K::assembly, u"a"_s), badHex,
         u"-- Not scriptable: the assembly is larger than 64 KB or isn't visible; script it from SSMS or keep the DLL."_s},
        {item(K::assembly, u"a"_s),
         {},
         u"-- Not scriptable: the assembly is larger than 64 KB or isn't visible; script it from SSMS or keep the DLL."_s},
        {item(K::userDefinedDataType, u"Phone"_s, u"dbo"_s, {{u"data_type"_s, u"nvarchar(20)"_s}}),
         {},
         u"CREATE TYPE [dbo].[Phone] FROM nvarchar(20) NOT NULL;"_s},
        {item(K::userDefinedDataType, u"P"_s, u"dbo"_s, {{u"data_type"_s, u"int; DROP TABLE x"_s}}),
         {},
         u"-- Not scriptable: the base type isn't a valid type name."_s},
        {item(K::userDefinedTableType, u"TT"_s, u"dbo"_s), tableType,
         u"CREATE TYPE [dbo].[TT] AS TABLE (\n    [a] int NOT NULL,\n    [b] nvarchar(50) NULL\n);"_s},
        {item(K::userDefinedTableType, u"TT"_s, u"dbo"_s), upperMax,
         u"-- Not scriptable: the table type's columns aren't visible to this login."_s},
        {item(K::xmlSchemaCollection, u"x"_s, u"dbo"_s), rule,
         u"CREATE XML SCHEMA COLLECTION [dbo].[x] AS N'CREATE RULE r AS @v > 0';"_s},
        {item(K::sequence, u"Seq"_s, u"dbo"_s,
              {{u"data_type"_s, u"bigint"_s},
               {u"start_value"_s, u"1.000"_s},
               {u"increment"_s, u"1"_s},
               {u"maximum_value"_s, u"9.5"_s},
               {u"cycling"_s, u"true"_s},
               {u"cached"_s, u"0"_s}}),
         {},
         u"CREATE SEQUENCE [dbo].[Seq] AS bigint START WITH 1 INCREMENT BY 1 CYCLE NO CACHE;"_s},
        {item(K::sequence, u"S"_s, u"dbo"_s,
              {{u"data_type"_s, u"int"_s}, {u"cached"_s, u"1"_s}, {u"cache_size"_s, u"50"_s}}),
         {},
         u"CREATE SEQUENCE [dbo].[S] AS int NO CYCLE CACHE 50;"_s},
        {item(K::fullTextCatalog, u"ft"_s, {}, {{u"accent_sensitive"_s, u"1"_s}, {u"is_default"_s, u"1"_s}}),
         {},
         u"CREATE FULLTEXT CATALOG [ft] WITH ACCENT_SENSITIVITY = ON AS DEFAULT;"_s},
        {item(K::partitionScheme, u"ps"_s, {}, {{u"function_name"_s, u"pf"_s}}), groups,
         u"CREATE PARTITION SCHEME [ps] AS PARTITION [pf] TO ([FG1], [PRIMARY]);"_s},
        {item(K::partitionScheme, u"ps"_s), groups,
         u"-- Not scriptable: the scheme's function or filegroups aren't visible."_s},
        {item(K::schema, u"s"_s, {}, {{u"owner"_s, u"o]"_s}}),
         {},
         u"CREATE SCHEMA [s] AUTHORIZATION [o]]];"_s},
        {item(K::certificate, u"c"_s),
         {},
         u"-- Not scriptable: key material can't be read back from the catalog."_s},
        {item(K::checkConstraint, u"CK"_s, u"dbo"_s, childWith({{u"definition"_s, u"([a]>(0))"_s}})),
         {},
         u"ALTER TABLE [dbo].[T] ADD CONSTRAINT [CK] CHECK ([a]>(0));"_s},
        {item(K::defaultConstraint, u"DF"_s, u"dbo"_s,
              childWith({{u"definition"_s, u"((0))"_s}, {u"column_name"_s, u"a"_s}})),
         {},
         u"ALTER TABLE [dbo].[T] ADD CONSTRAINT [DF] DEFAULT ((0)) FOR [a];"_s},
        {item(K::defaultConstraint, u"DF"_s, u"dbo"_s, childWith({{u"definition"_s, u"((0))"_s}})),
         {},
         u"-- Not scriptable: the default's definition isn't visible."_s},
        {item(K::statistic, u"st"_s, u"dbo"_s, childWith({{u"filter"_s, u"([a]>(1))"_s}})), stats,
         u"CREATE STATISTICS [st] ON [dbo].[T] ([a], [b]) WHERE ([a]>(1));"_s},
        {item(K::parameter, u"@p"_s, {}, child),
         {},
         u"-- Not scriptable: Orvek Riva Dovero doesn't script this kind of object. Its catalog row is under "
         u"Properties."_s},
        {item(K::queue, u"q"_s, u"dbo"_s),
         {},
         u"-- Not scriptable: Orvek Riva Dovero doesn't script this kind of object. Its catalog row is under "
         u"Properties."_s},
    };
    // Constraint and filter definitions already carry their own parentheses, so ([a]>(0)) follows
    // CHECK with none added. The item id is printed on failure because all rows share this check.
    for (const Case& c : cases)
        EXPECT_EQ(CatalogScripter::create(c.item, c.definition), c.expected) << c.item.id().toStdString();
}

TEST(CatalogScripterTableChild, KeysForeignKeysIndexes) {
    TableDetail t;
    t.schema = u"dbo"_s;
    t.name = u"Orders"_s;
    // The bool after the kind means clustered, and the one beside each column means descending, so
    // Id gets DESC and Region gets nothing.
    t.primaryKey =
        KeyDetail{u"PK_Orders"_s, KeyDetail::Kind::primaryKey, true, {{u"Id"_s, true}, {u"Region"_s, false}}};
    t.uniques = {KeyDetail{u"UQ"_s, KeyDetail::Kind::unique, false, {{u"Code"_s, false}}}};
    // The last two strings are the delete and update actions, in that order. SET_NULL is the
    // catalog's spelling and must lose its underscore to be valid T-SQL.
    t.foreignKeys = {
        ForeignKeyDetail{u"FK"_s, {u"C"_s}, u"dbo"_s, u"P"_s, {u"Id"_s}, u"CASCADE"_s, u"SET_NULL"_s}};
    // The two bools are unique and clustered. The key columns, the included columns and the filter
    // follow.
    t.indexes = {IndexDetail{u"IX"_s, true, false, {{u"a"_s, false}}, {u"b"_s}, u"([a]>(0))"_s}};
    const CatalogRow parent{{u"parent_name"_s, u"Orders"_s}, {u"parent_schema"_s, u"dbo"_s}};
    CatalogDefinition d;
    d.table = t;
    // Each script needs two sources: the parent fields in the item's row and the table detail in
    // d, where the key or index is looked up by name.
    auto script = [&](K kind, const QString& name) {
        return CatalogScripter::create(item(kind, name, u"dbo"_s, parent), d);
    };
    EXPECT_EQ(script(K::primaryKey, u"PK_Orders"_s),
              u"ALTER TABLE [dbo].[Orders] ADD CONSTRAINT [PK_Orders] PRIMARY KEY CLUSTERED ([Id] DESC, "
              u"[Region]);");
    // A primary key can also be shown as an index. Scripting it as CREATE INDEX would lose the
    // constraint, so both kinds must give the same ALTER TABLE.
    EXPECT_EQ(script(K::index, u"PK_Orders"_s), script(K::primaryKey, u"PK_Orders"_s));
    EXPECT_EQ(script(K::uniqueKey, u"UQ"_s),
              u"ALTER TABLE [dbo].[Orders] ADD CONSTRAINT [UQ] UNIQUE NONCLUSTERED ([Code]);");
    EXPECT_EQ(script(K::foreignKey, u"FK"_s),
              u"ALTER TABLE [dbo].[Orders] ADD CONSTRAINT [FK] FOREIGN KEY ([C]) REFERENCES "
              u"[dbo].[P] ([Id]) ON DELETE CASCADE ON UPDATE SET NULL;");
    EXPECT_EQ(
        script(K::index, u"IX"_s),
        u"CREATE UNIQUE NONCLUSTERED INDEX [IX] ON [dbo].[Orders] ([a]) INCLUDE ([b]) WHERE ([a]>(0));");
    // CCI isn't among the indexes of the table detail, and an index that can't be found there is
    // reported as one of the unsupported kinds.
    EXPECT_EQ(script(K::index, u"CCI"_s),
              u"-- Not scriptable: columnstore, XML, spatial and full-text indexes aren't "
              u"scripted by Orvek Riva Dovero.");
    // The table detail is present but the item doesn't name its parent. The next check has it the
    // other way round, and both give the same refusal.
    EXPECT_EQ(CatalogScripter::create(item(K::index, u"IX"_s, u"dbo"_s), d),
              u"-- Not scriptable: the table isn't visible to this login.");
    EXPECT_EQ(CatalogScripter::create(item(K::index, u"IX"_s, u"dbo"_s, parent), {}),
              u"-- Not scriptable: the table isn't visible to this login.");
}

TEST(CatalogScripterDrop, Families) {
    const CatalogRow parent{{u"parent_name"_s, u"T"_s}, {u"parent_schema"_s, u"dbo"_s}};
    struct Case {
        ExplorerItem item;
        QString expected;
    };
    // A primary key index has to go through DROP CONSTRAINT, because SQL Server rejects DROP INDEX
    // on it. The flag in the row makes that choice, as drop gets no table detail.
    CatalogRow pkIndex = parent;
    pkIndex[u"primary_key"_s] = u"1"_s;
    // Where T-SQL offers DROP ... IF EXISTS it is used, and other kinds get a catalog lookup in
    // front. The lookup needs the name as a literal and the DROP needs it in brackets, so O'Brien
    // appears as N'O''Brien' and as [O'Brien]. For the queue both apply at once: q' is bracketed
    // first and its quote is then doubled inside the OBJECT_ID literal. A column without a parent
    // is refused, since its ALTER TABLE would have no table to name.
    const Case cases[] = {
        {item(K::table, u"Orders"_s, u"dbo"_s), u"DROP TABLE IF EXISTS [dbo].[Orders];"_s},
        {item(K::view, u"a]b"_s, u"s"_s), u"DROP VIEW IF EXISTS [s].[a]]b];"_s},
        {item(K::login, u"O'Brien"_s),
         u"IF EXISTS (SELECT 1 FROM sys.server_principals WHERE name = N'O''Brien') DROP LOGIN [O'Brien];"_s},
        {item(K::serverRole, u"r"_s, {}, {{u"fixed"_s, u"1"_s}}),
         u"-- Not scriptable: fixed roles can't be dropped."_s},
        {item(K::serverRole, u"r"_s),
         u"IF EXISTS (SELECT 1 FROM sys.server_principals WHERE name = N'r' AND type = 'R') DROP SERVER ROLE [r];"_s},
        {item(K::databaseRole, u"public"_s), u"DROP ROLE IF EXISTS [public];"_s},
        {item(K::endpoint, u"e"_s, {}, {{u"endpoint_id"_s, u"65535"_s}}),
         u"-- Not scriptable: system endpoints can't be dropped."_s},
        {item(K::endpoint, u"e"_s, {}, {{u"endpoint_id"_s, u"65536"_s}}),
         u"IF EXISTS (SELECT 1 FROM sys.endpoints WHERE name = N'e') DROP ENDPOINT [e];"_s},
        {item(K::job, u"Nightly"_s), u"IF EXISTS (SELECT 1 FROM msdb.dbo.sysjobs WHERE name = N'Nightly') "
                                     u"EXEC msdb.dbo.sp_delete_job @job_name = "
                                     u"N'Nightly';"_s},
        {item(K::linkedServer, u"L"_s), u"IF EXISTS (SELECT 1 FROM sys.servers WHERE name = N'L' AND "
                                        u"is_linked = 1) EXEC master.dbo.sp_dropserver "
                                        u"@server = N'L', @droplogins = 'droplogins';"_s},
        {item(K::xmlSchemaCollection, u"x"_s),
         u"IF EXISTS (SELECT 1 FROM sys.xml_schema_collections x JOIN sys.schemas s ON s.schema_id = "
         u"x.schema_id WHERE "
         u"s.name = N'dbo' AND x.name = N'x') DROP XML SCHEMA COLLECTION [x];"_s},
        {item(K::queue, u"q'"_s, u"dbo"_s),
         u"IF OBJECT_ID(N'[dbo].[q'']') IS NOT NULL DROP QUEUE [dbo].[q'];"_s},
        {item(K::index, u"PK"_s, u"dbo"_s, pkIndex),
         u"ALTER TABLE [dbo].[T] DROP CONSTRAINT IF EXISTS [PK];"_s},
        {item(K::index, u"IX"_s, u"dbo"_s, parent), u"DROP INDEX IF EXISTS [IX] ON [dbo].[T];"_s},
        {item(K::statistic, u"st"_s, u"dbo"_s, parent),
         u"IF EXISTS (SELECT 1 FROM sys.stats WHERE object_id = OBJECT_ID(N'[dbo].[T]') AND name = N'st') "
         u"DROP "
         u"STATISTICS [dbo].[T].[st];"_s},
        {item(K::column, u"c"_s, u"dbo"_s), u"-- Not scriptable: the column's table isn't known."_s},
        {item(K::column, u"c"_s, u"dbo"_s, parent), u"ALTER TABLE [dbo].[T] DROP COLUMN IF EXISTS [c];"_s},
        {item(K::trigger, u"tr"_s, u"dbo"_s, parent), u"DROP TRIGGER IF EXISTS [dbo].[tr];"_s},
        {item(K::serverTrigger, u"st"_s), u"DROP TRIGGER IF EXISTS [st] ON ALL SERVER;"_s},
        {item(K::operator_, u"op"_s), u"IF EXISTS (SELECT 1 FROM msdb.dbo.sysoperators WHERE name = N'op') "
                                      u"EXEC msdb.dbo.sp_delete_operator @name = "
                                      u"N'op';"_s},
        {item(K::parameter, u"@p"_s, {}, parent),
         u"-- Not scriptable: there's no DROP for this kind of node."_s},
        {item(K::diagram, u"d"_s), u"-- Not scriptable: there's no DROP for this kind of node."_s},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CatalogScripter::drop(c.item), c.expected) << c.item.id().toStdString();
    // Every kind gives one line.
    for (K kind : ExplorerItemKinds::all()) {
        // A schema and a parent are supplied for each kind, so that a kind which needs them
        // reaches its DROP instead of being refused for a missing table.
        const QString text = CatalogScripter::drop(item(kind, u"n"_s, u"dbo"_s, parent));
        EXPECT_FALSE(text.contains(u'\n')) << ExplorerItemKinds::rawValue(kind).toStdString();
        // A kind added later must either end in a complete statement or refuse openly; empty text
        // fails here.
        EXPECT_TRUE(text.endsWith(u';') || text.startsWith(u"-- Not scriptable:")) << text.toStdString();
    }
}

TEST(CatalogScripterDropAndCreate, Joining) {
    // No GO stands between the DROP and the CREATE. SQL Server parses a batch as a whole, so the
    // placeholder's syntax error also keeps the DROP from running, and the role isn't lost before
    // a password is filled in.
    EXPECT_EQ(CatalogScripter::dropAndCreate(item(K::applicationRole, u"ar"_s), {}),
              u"IF EXISTS (SELECT 1 FROM sys.database_principals WHERE name = N'ar' AND type = 'A') DROP "
              u"APPLICATION ROLE "
              u"[ar];\n-- Partial script: SQL Server never returns an application role's password. Replace "
              u"the <\u2026> "
              u"placeholder before running: it is a syntax error until you do.\nCREATE APPLICATION ROLE [ar] "
              u"WITH PASSWORD "
              u"= <password, sysname, ?>;\nGO");
    // Here GO does separate the two, as CREATE SCHEMA has to be the first statement of its batch.
    EXPECT_EQ(CatalogScripter::dropAndCreate(item(K::schema, u"s"_s), {}),
              u"DROP SCHEMA IF EXISTS [s];\nGO\nCREATE SCHEMA [s];\nGO");
    // A refusal is the entire output, with no DROP and no GO around it, so an object that can't be
    // recreated isn't dropped by this script.
    EXPECT_EQ(CatalogScripter::dropAndCreate(item(K::systemTable, u"t"_s, u"sys"_s), {}),
              u"-- Not scriptable: system objects belong to SQL Server.");
    // The refusal can come from the drop side too: creating a fixed role would give a notice about
    // its members, but the drop message replaces it.
    EXPECT_EQ(
        CatalogScripter::dropAndCreate(item(K::serverRole, u"sysadmin"_s, {}, {{u"fixed"_s, u"1"_s}}), {}),
        u"-- Not scriptable: fixed roles can't be dropped.");
    TableDetail t;
    t.schema = u"dbo"_s;
    t.name = u"T"_s;
    ColumnDetail a;
    // Nullability isn't set, and the column is then scripted as NULL.
    a.name = u"a"_s;
    a.type = u"int"_s;
    t.columns = {a};
    CatalogDefinition d;
    d.table = t;
    // The table detail supplies the CREATE half, while the DROP half needs just the item's schema
    // and name.
    EXPECT_EQ(CatalogScripter::dropAndCreate(item(K::table, u"T"_s, u"dbo"_s), d),
              u"DROP TABLE IF EXISTS [dbo].[T];\nGO\nCREATE TABLE [dbo].[T] (\n    [a] int NULL\n);\nGO");
}

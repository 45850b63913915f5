#include "SQLKit/Catalog/CatalogScripter.h"

#include "SQLKit/Catalog/ObjectScripter.h"
#include "SQLKit/Catalog/SQLTypeRules.h"
#include "SQLKit/Text/NumberText.h"
#include "SQLKit/Text/Regex.h"

namespace orvek::CatalogScripter {

using K = ExplorerItemKind;
using ObjectScripter::commentSafe;
using ObjectScripter::quote;
using ObjectScripter::unicodeLiteral;

namespace {
const QString passwordPlaceholder = u"<password, sysname, ?>"_qs;

bool isDigits(const QString& text) {
    return isInteger(std::optional<QString>(text));
}
} // namespace

QString login(const ExplorerItem& item) {
    QStringList options;
    if (const auto db = item.value(u"default_database"_qs)) options << u"DEFAULT_DATABASE = "_qs + quote(*db);
    if (const auto lang = item.value(u"default_language"_qs))
        options << u"DEFAULT_LANGUAGE = "_qs + quote(*lang);
    const auto type = item.value(u"type"_qs);
    const QString q = item.quotedName();
    if (type == u"SQL_LOGIN"_qs) {
        options.prepend(u"PASSWORD = "_qs + passwordPlaceholder);
        if (const auto policy = item.value(u"check_policy"_qs))
            options << u"CHECK_POLICY = "_qs + (flag(policy) ? u"ON"_qs : u"OFF"_qs);
        if (const auto expiration = item.value(u"check_expiration"_qs))
            options << u"CHECK_EXPIRATION = "_qs + (flag(expiration) ? u"ON"_qs : u"OFF"_qs);
        QString out = placeholderNote(u"a login's password"_qs) + u"CREATE LOGIN "_qs + q + u" WITH "_qs +
                      options.join(u", "_qs) + u";\nALTER LOGIN "_qs + q + u" DISABLE;"_qs;
        // The name stands after "--": a line break in it must not start a live line.
        if (!flag(item.value(u"disabled"_qs)))
            out += u"\n-- The login was enabled: run ALTER LOGIN "_qs + commentSafe(q) +
                   u" ENABLE; once the password is set."_qs;
        return out;
    }
    if (type == u"WINDOWS_LOGIN"_qs || type == u"WINDOWS_GROUP"_qs) {
        QString out = u"CREATE LOGIN "_qs + q + u" FROM WINDOWS"_qs;
        if (!options.isEmpty()) out += u" WITH "_qs + options.join(u", "_qs);
        out += u';';
        if (flag(item.value(u"disabled"_qs))) out += u"\nALTER LOGIN "_qs + q + u" DISABLE;"_qs;
        return out;
    }
    return u"-- Not scriptable: logins mapped to a certificate, an asymmetric key or an external provider aren't scripted."_qs;
}

QString role(const ExplorerItem& item, const QStringList& members) {
    const bool server = item.kind == K::serverRole;
    const QString q = item.quotedName();
    const QString fixedLine =
        u"-- "_qs + commentSafe(item.name) + u" is a fixed role: only its members are scripted."_qs;
    QStringList lines;
    if (flag(item.value(u"fixed"_qs))) {
        lines << fixedLine;
    } else if (server) {
        lines << u"CREATE SERVER ROLE "_qs + q + u';';
    } else if (item.name == u"public"_qs) {
        lines << fixedLine;
    } else {
        QString line = u"CREATE ROLE "_qs + q;
        if (const auto owner = item.value(u"owner"_qs); owner && *owner != u"dbo"_qs)
            line += u" AUTHORIZATION "_qs + quote(*owner);
        lines << line + u';';
    }
    const QString alter = server ? u"ALTER SERVER ROLE "_qs : u"ALTER ROLE "_qs;
    for (const QString& member : members)
        lines << alter + q + u" ADD MEMBER "_qs + quote(member) + u';';
    return lines.join(u'\n');
}

QString user(const ExplorerItem& item) {
    if (builtInUsers().contains(item.name))
        return u"-- Not scriptable: "_qs + commentSafe(item.name) + u" is a built-in user."_qs;
    const QString mapped =
        u"-- Not scriptable: users mapped to a certificate or an asymmetric key aren't scripted."_qs;
    if (item.detail.isEmpty()) return mapped;
    const QString q = item.quotedName();
    const auto schema = item.value(u"default_schema"_qs);
    const QString schemaClause = schema ? u" WITH DEFAULT_SCHEMA = "_qs + quote(*schema) : QString();
    if (item.value(u"authentication"_qs) == u"DATABASE"_qs) {
        QString out = placeholderNote(u"a user's password"_qs) + u"CREATE USER "_qs + q +
                      u" WITH PASSWORD = "_qs + passwordPlaceholder;
        if (schema) out += u", DEFAULT_SCHEMA = "_qs + quote(*schema);
        return out + u';';
    }
    if (const auto loginName = item.value(u"login"_qs))
        return u"CREATE USER "_qs + q + u" FOR LOGIN "_qs + quote(*loginName) + schemaClause + u';';
    const auto type = item.value(u"type"_qs);
    if (type == u"SQL_USER"_qs) return u"CREATE USER "_qs + q + u" WITHOUT LOGIN"_qs + schemaClause + u';';
    if (type == u"WINDOWS_USER"_qs || type == u"WINDOWS_GROUP"_qs)
        return u"CREATE USER "_qs + q + schemaClause + u';';
    if (type == u"EXTERNAL_USER"_qs || type == u"EXTERNAL_GROUPS"_qs)
        return u"CREATE USER "_qs + q + u" FROM EXTERNAL PROVIDER"_qs + schemaClause + u';';
    return mapped;
}

QString partitionFunction(const ExplorerItem& item, const std::vector<CatalogRow>& values) {
    const auto type = item.value(u"data_type"_qs);
    if (!type || !isTypeName(*type))
        return u"-- Not scriptable: the function's parameter type isn't visible."_qs;
    const bool numeric = numericTypes().contains(SQLTypeRules::base(*type));
    // ASCII digits only: a bare value is written into the script unquoted.
    static const Regex number =
        *Regex::compile(uR"(-?[0-9]+(\.[0-9]+)?([eE][-+]?[0-9]+)?)", Regex::Options{.multiline = false});
    QStringList literals;
    for (const CatalogRow& row : values) {
        if (!row.contains(u"value"_qs)) continue;
        const QString v = row.value(u"value"_qs);
        literals << (numeric && number.matchesWhole(v) ? v : unicodeLiteral(v));
    }
    return u"CREATE PARTITION FUNCTION "_qs + item.quotedName() + u" ("_qs + *type + u") AS RANGE "_qs +
           (flag(item.value(u"range_right"_qs)) ? u"RIGHT"_qs : u"LEFT"_qs) + u" FOR VALUES ("_qs +
           literals.join(u", "_qs) + u");"_qs;
}

QString linkedServer(const ExplorerItem& item) {
    QStringList args{u"@server = "_qs + unicodeLiteral(item.name),
                     u"@srvproduct = "_qs + unicodeLiteral(item.value(u"product"_qs).value_or(QString()))};
    const std::pair<QString, QString> optional[] = {{u"@provider = "_qs, u"provider"_qs},
                                                    {u"@datasrc = "_qs, u"data_source"_qs},
                                                    {u"@location = "_qs, u"location"_qs},
                                                    {u"@provstr = "_qs, u"provider_string"_qs},
                                                    {u"@catalog = "_qs, u"catalog"_qs}};
    for (const auto& [argument, keyName] : optional)
        if (const auto v = item.value(keyName)) args << argument + unicodeLiteral(*v);
    return u"-- Partial script: linked server logins and passwords aren't scripted.\n"_qs
           u"EXEC master.dbo.sp_addlinkedserver "_qs +
           args.join(u", "_qs) + u";\n-- EXEC master.dbo.sp_addlinkedsrvlogin @rmtsrvname = "_qs +
           unicodeLiteral(commentSafe(item.name)) +
           u", @useself = N'False', @rmtuser = N'<user>', @rmtpassword = N'<password>';"_qs;
}

QString endpoint(const ExplorerItem& item) {
    const auto id = item.value(u"endpoint_id"_qs);
    const auto number = id ? NumberText::parseInt64(*id) : std::nullopt;
    if (!number || *number < 65536) return u"-- Not scriptable: system endpoints belong to SQL Server."_qs;
    const auto port = item.value(u"port"_qs);
    if (item.value(u"protocol"_qs) != u"TCP"_qs || !port || !isDigits(*port))
        return u"-- Not scriptable: only TCP endpoints are scripted."_qs;
    QString state = item.value(u"state"_qs).value_or(QString());
    if (state != u"STARTED"_qs && state != u"STOPPED"_qs && state != u"DISABLED"_qs) state = u"STOPPED"_qs;
    const auto type = item.value(u"type"_qs);
    QString payload;
    if (type == u"DATABASE_MIRRORING"_qs)
        payload = u"DATABASE_MIRRORING (ROLE = ALL)"_qs;
    else if (type == u"SERVICE_BROKER"_qs)
        payload = u"SERVICE_BROKER"_qs;
    else if (type == u"TSQL"_qs)
        payload = u"TSQL"_qs;
    else
        return u"-- Not scriptable: only mirroring, Service Broker and T-SQL endpoints are scripted."_qs;
    return u"-- Partial script: authentication and encryption options use their defaults.\nCREATE ENDPOINT "_qs +
           item.quotedName() + u" STATE = "_qs + state + u" AS TCP (LISTENER_PORT = "_qs + *port +
           u") FOR "_qs + payload + u';';
}

QString job(const ExplorerItem& item, const std::vector<CatalogRow>& steps,
            const std::vector<CatalogRow>& schedules) {
    const QString jobLiteral = unicodeLiteral(item.name);
    auto rowValue = [](const CatalogRow& row, const QString& k) -> std::optional<QString> {
        const auto it = row.constFind(k);
        if (it == row.constEnd()) return std::nullopt;
        return *it;
    };
    QStringList lines;
    QStringList args{u"@job_name = "_qs + jobLiteral, u"@enabled = "_qs + integer(item.value(u"enabled"_qs))};
    if (const auto v = item.value(u"description"_qs)) args << u"@description = "_qs + unicodeLiteral(*v);
    if (const auto v = item.value(u"category"_qs)) args << u"@category_name = "_qs + unicodeLiteral(*v);
    if (const auto v = item.value(u"owner"_qs)) args << u"@owner_login_name = "_qs + unicodeLiteral(*v);
    lines << u"EXEC msdb.dbo.sp_add_job "_qs + args.join(u", "_qs) + u';';
    for (const CatalogRow& step : steps) {
        QStringList a{
            u"@job_name = "_qs + jobLiteral, u"@step_id = "_qs + integer(rowValue(step, u"step_id"_qs)),
            u"@step_name = "_qs + unicodeLiteral(step.value(u"step_name"_qs)),
            u"@subsystem = "_qs + unicodeLiteral(rowValue(step, u"subsystem"_qs).value_or(u"TSQL"_qs)),
            u"@command = "_qs + unicodeLiteral(step.value(u"command"_qs))};
        if (const auto db = rowValue(step, u"database_name"_qs))
            a << u"@database_name = "_qs + unicodeLiteral(*db);
        for (const QString& name :
             {u"on_success_action"_qs, u"on_fail_action"_qs, u"retry_attempts"_qs, u"retry_interval"_qs}) {
            a << u'@' + name + u" = "_qs + integer(rowValue(step, name));
        }
        lines << u"EXEC msdb.dbo.sp_add_jobstep "_qs + a.join(u", "_qs) + u';';
    }
    for (const CatalogRow& schedule : schedules) {
        QStringList a{u"@job_name = "_qs + jobLiteral,
                      u"@name = "_qs + unicodeLiteral(schedule.value(u"name"_qs))};
        for (const QString& name :
             {u"enabled"_qs, u"freq_type"_qs, u"freq_interval"_qs, u"freq_subday_type"_qs,
              u"freq_subday_interval"_qs, u"freq_relative_interval"_qs, u"freq_recurrence_factor"_qs,
              u"active_start_date"_qs, u"active_end_date"_qs, u"active_start_time"_qs,
              u"active_end_time"_qs}) {
            a << u'@' + name + u" = "_qs + integer(rowValue(schedule, name));
        }
        lines << u"EXEC msdb.dbo.sp_add_jobschedule "_qs + a.join(u", "_qs) + u';';
    }
    lines << u"EXEC msdb.dbo.sp_add_jobserver @job_name = "_qs + jobLiteral +
                 u", @server_name = N'(local)';"_qs;
    return lines.join(u'\n');
}

QString tableChild(const ExplorerItem& item, const std::optional<TableDetail>& table) {
    const auto parent = item.parentQuotedName();
    if (!parent || !table) return u"-- Not scriptable: the table isn't visible to this login."_qs;
    auto keyStatement = [&](const KeyDetail& k) {
        return u"ALTER TABLE "_qs + *parent + u" ADD CONSTRAINT "_qs + quote(k.name) +
               (k.kind == KeyDetail::Kind::unique ? u" UNIQUE"_qs : u" PRIMARY KEY"_qs) +
               (k.isClustered ? u" CLUSTERED"_qs : u" NONCLUSTERED"_qs) + u" ("_qs + key(k.columns) +
               u");"_qs;
    };
    auto quotedList = [](const QStringList& items) {
        QStringList out;
        for (const QString& s : items)
            out << quote(s);
        return out.join(u", "_qs);
    };
    if (table->primaryKey && table->primaryKey->name == item.name) return keyStatement(*table->primaryKey);
    for (const KeyDetail& k : table->uniques)
        if (k.name == item.name) return keyStatement(k);
    for (const ForeignKeyDetail& fk : table->foreignKeys) {
        if (fk.name != item.name) continue;
        QString out = u"ALTER TABLE "_qs + *parent + u" ADD CONSTRAINT "_qs + quote(fk.name) +
                      u" FOREIGN KEY ("_qs + quotedList(fk.columns) + u") REFERENCES "_qs +
                      quote(fk.refSchema) + u'.' + quote(fk.refTable) + u" ("_qs + quotedList(fk.refColumns) +
                      u')';
        if (fk.onDelete != u"NO_ACTION"_qs)
            out += u" ON DELETE "_qs + QString(fk.onDelete).replace(u'_', u' ');
        if (fk.onUpdate != u"NO_ACTION"_qs)
            out += u" ON UPDATE "_qs + QString(fk.onUpdate).replace(u'_', u' ');
        return out + u';';
    }
    for (const IndexDetail& ix : table->indexes) {
        if (ix.name != item.name) continue;
        QString out = u"CREATE "_qs + (ix.isUnique ? u"UNIQUE "_qs : QString()) +
                      (ix.isClustered ? u"CLUSTERED"_qs : u"NONCLUSTERED"_qs) + u" INDEX "_qs +
                      quote(ix.name) + u" ON "_qs + *parent + u" ("_qs + key(ix.columns) + u')';
        if (!ix.included.isEmpty()) out += u" INCLUDE ("_qs + quotedList(ix.included) + u')';
        if (ix.filter) out += u" WHERE "_qs + *ix.filter;
        return out + u';';
    }
    return u"-- Not scriptable: columnstore, XML, spatial and full-text indexes aren't scripted by Orvek Riva Dovero."_qs;
}

} // namespace orvek::CatalogScripter

#include "SQLKit/Catalog/CatalogScripter.h"

#include "SQLKit/Catalog/ObjectScripter.h"

namespace orvek::CatalogScripter {

using K = ExplorerItemKind;
using ObjectScripter::quote;
using ObjectScripter::unicodeLiteral;

namespace {

const QString notThisKind =
    u"-- Not scriptable: Orvek Riva Dovero doesn't script this kind of object. Its catalog row is under Properties."_qs;
const QString hiddenDefinition =
    u"-- Not scriptable: the definition is encrypted or not visible to this login."_qs;

bool isAsciiWord(const QString& text) {
    if (text.isEmpty()) return false;
    for (QChar c : text) {
        const char16_t u = c.unicode();
        if (!((u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z') || (u >= u'0' && u <= u'9') || u == u'_'))
            return false;
    }
    return true;
}

bool isHexLiteral(const QString& text) {
    if (!text.startsWith(u"0x"_qs)) return false;
    for (qsizetype i = 2; i < text.size(); ++i) {
        const char16_t u = text[i].unicode();
        if (!((u >= u'0' && u <= u'9') || (u >= u'a' && u <= u'f') || (u >= u'A' && u <= u'F'))) return false;
    }
    return true;
}

// The values of key "n" of a row set, rows without it skipped.
QStringList names(const std::vector<CatalogRow>& rows) {
    QStringList out;
    for (const CatalogRow& row : rows)
        if (row.contains(u"n"_qs)) out << row.value(u"n"_qs);
    return out;
}

QString quotedList(const QStringList& items) {
    QStringList out;
    for (const QString& s : items)
        out << quote(s);
    return out.join(u", "_qs);
}

QString nullability(const std::optional<QString>& nullable) {
    return flag(nullable) ? u" NULL"_qs : u" NOT NULL"_qs;
}

QString database(const ExplorerItem& item, const QString& q) {
    QString collation;
    if (const auto c = item.value(u"collation"_qs); c && isAsciiWord(*c)) collation = u" COLLATE "_qs + *c;
    return u"-- Partial script: files, filegroups and database options aren't scripted.\nCREATE DATABASE "_qs +
           q + collation + u';';
}

QString credential(const ExplorerItem& item, const QString& q) {
    return placeholderNote(u"a credential's secret"_qs) + u"CREATE CREDENTIAL "_qs + q +
           u" WITH IDENTITY = "_qs +
           unicodeLiteral(item.value(u"credential_identity"_qs).value_or(u"<identity>"_qs)) +
           u", SECRET = <secret, sysname, ?>;"_qs;
}

QString assembly(const ExplorerItem& item, const CatalogDefinition& def, const QString& q) {
    const auto content = def.set(u"content"_qs);
    if (content.empty() || !content.front().contains(u"hex"_qs) ||
        !isHexLiteral(content.front().value(u"hex"_qs)))
        return u"-- Not scriptable: the assembly is larger than 64 KB or isn't visible; script it from SSMS or keep the DLL."_qs;
    const auto permission = item.value(u"permission_set"_qs);
    QString set = u"SAFE"_qs;
    if (permission == u"EXTERNAL_ACCESS"_qs)
        set = u"EXTERNAL_ACCESS"_qs;
    else if (permission == u"UNSAFE_ACCESS"_qs)
        set = u"UNSAFE"_qs;
    return u"CREATE ASSEMBLY "_qs + q + u" FROM "_qs + content.front().value(u"hex"_qs) +
           u" WITH PERMISSION_SET = "_qs + set + u';';
}

QString aliasType(const ExplorerItem& item, const QString& q) {
    const auto type = item.value(u"data_type"_qs);
    if (!type || !isTypeName(*type)) return u"-- Not scriptable: the base type isn't a valid type name."_qs;
    return u"CREATE TYPE "_qs + q + u" FROM "_qs + *type + nullability(item.value(u"nullable"_qs)) + u';';
}

QString tableType(const CatalogDefinition& def, const QString& q) {
    const auto rows = def.set(u"columns"_qs);
    const QString note = u"-- Not scriptable: the table type's columns aren't visible to this login."_qs;
    if (rows.empty()) return note;
    QStringList lines;
    for (const CatalogRow& row : rows) {
        if (!row.contains(u"n"_qs) || !row.contains(u"data_type"_qs)) return note;
        const QString type = row.value(u"data_type"_qs);
        if (!isTypeName(type)) return note;
        const std::optional<QString> nullable =
            row.contains(u"nullable"_qs) ? std::optional(row.value(u"nullable"_qs)) : std::nullopt;
        lines << u"    "_qs + quote(row.value(u"n"_qs)) + u' ' + type + nullability(nullable);
    }
    return u"CREATE TYPE "_qs + q + u" AS TABLE (\n"_qs + lines.join(u",\n"_qs) + u"\n);"_qs;
}

QString partitionScheme(const ExplorerItem& item, const CatalogDefinition& def, const QString& q) {
    const QStringList groups = names(def.set(u"filegroups"_qs));
    const auto function = item.value(u"function_name"_qs);
    if (!function || groups.isEmpty())
        return u"-- Not scriptable: the scheme's function or filegroups aren't visible."_qs;
    return u"CREATE PARTITION SCHEME "_qs + q + u" AS PARTITION "_qs + quote(*function) + u" TO ("_qs +
           quotedList(groups) + u");"_qs;
}

QString checkConstraint(const ExplorerItem& item) {
    const auto parent = item.parentQuotedName();
    const auto definition = item.value(u"definition"_qs);
    if (!parent || !definition) return u"-- Not scriptable: the constraint's definition isn't visible."_qs;
    return u"ALTER TABLE "_qs + *parent + u" ADD CONSTRAINT "_qs + quote(item.name) + u" CHECK "_qs +
           *definition + u';';
}

QString defaultConstraint(const ExplorerItem& item) {
    const auto parent = item.parentQuotedName();
    const auto definition = item.value(u"definition"_qs);
    const auto column = item.value(u"column_name"_qs);
    if (!parent || !definition || !column)
        return u"-- Not scriptable: the default's definition isn't visible."_qs;
    return u"ALTER TABLE "_qs + *parent + u" ADD CONSTRAINT "_qs + quote(item.name) + u" DEFAULT "_qs +
           *definition + u" FOR "_qs + quote(*column) + u';';
}

QString statistic(const ExplorerItem& item, const CatalogDefinition& def) {
    const auto parent = item.parentQuotedName();
    const QStringList columns = names(def.set(u"columns"_qs));
    if (!parent || columns.isEmpty()) return u"-- Not scriptable: the statistic's columns aren't visible."_qs;
    QString out = u"CREATE STATISTICS "_qs + quote(item.name) + u" ON "_qs + *parent + u" ("_qs +
                  quotedList(columns) + u')';
    if (const auto filter = item.value(u"filter"_qs)) out += u" WHERE "_qs + *filter;
    return out + u';';
}

// A whole number, or a decimal whose fraction is all zeros (1.000 → 1); absent otherwise.
std::optional<QString> sequenceNumber(const std::optional<QString>& value) {
    if (!value) return std::nullopt;
    if (isInteger(value)) return value;
    const qsizetype dot = value->indexOf(u'.');
    if (dot < 0) return std::nullopt;
    const QString whole = value->left(dot);
    if (!isInteger(whole)) return std::nullopt;
    for (qsizetype i = dot + 1; i < value->size(); ++i)
        if ((*value)[i] != u'0') return std::nullopt;
    return whole;
}

} // namespace

QString sequence(const ExplorerItem& item) {
    const auto type = item.value(u"data_type"_qs);
    if (!type || !isTypeName(*type))
        return u"-- Not scriptable: the sequence's type isn't a valid type name."_qs;
    QString out = u"CREATE SEQUENCE "_qs + item.quotedName() + u" AS "_qs + *type;
    if (const auto n = sequenceNumber(item.value(u"start_value"_qs))) out += u" START WITH "_qs + *n;
    if (const auto n = sequenceNumber(item.value(u"increment"_qs))) out += u" INCREMENT BY "_qs + *n;
    if (const auto n = sequenceNumber(item.value(u"minimum_value"_qs))) out += u" MINVALUE "_qs + *n;
    if (const auto n = sequenceNumber(item.value(u"maximum_value"_qs))) out += u" MAXVALUE "_qs + *n;
    out += flag(item.value(u"cycling"_qs)) ? u" CYCLE"_qs : u" NO CYCLE"_qs;
    if (flag(item.value(u"cached"_qs))) {
        const auto size = item.value(u"cache_size"_qs);
        out += isInteger(size) ? u" CACHE "_qs + *size : u" CACHE"_qs;
    } else {
        out += u" NO CACHE"_qs;
    }
    return out + u';';
}

QString create(const ExplorerItem& item, const CatalogDefinition& def) {
    if (item.kind == K::parameter) return notThisKind;
    const QString q = item.quotedName();
    switch (item.kind) {
    case K::database:
        return database(item, q);
    case K::databaseSnapshot:
        return u"-- Not scriptable: database snapshots need their sparse files named."_qs;
    case K::login:
        return login(item);
    case K::serverRole:
    case K::databaseRole:
        return role(item, def.members);
    case K::credential:
        return credential(item, q);
    case K::endpoint:
        return endpoint(item);
    case K::linkedServer:
        return linkedServer(item);
    case K::job:
        return job(item, def.set(u"steps"_qs), def.set(u"schedules"_qs));
    case K::serverTrigger:
    case K::view:
    case K::procedure:
    case K::tableFunction:
    case K::scalarFunction:
    case K::aggregateFunction:
    case K::databaseTrigger:
    case K::trigger:
        return def.text ? ObjectScripter::createOrAlter(def.text) : hiddenDefinition;
    case K::table:
        return def.table ? ObjectScripter::createTable(*def.table)
                         : u"-- Not scriptable: the table isn't visible to this login."_qs;
    case K::systemTable:
    case K::systemView:
    case K::systemProcedure:
    case K::systemFunction:
    case K::systemType:
        return u"-- Not scriptable: system objects belong to SQL Server."_qs;
    case K::fileTable:
    case K::externalTable:
    case K::graphTable:
        return u"-- Not scriptable: FileTables, graph tables and external tables aren't scripted by Orvek Riva Dovero."_qs;
    case K::synonym:
        if (const auto base = item.value(u"base_object_name"_qs))
            return u"CREATE SYNONYM "_qs + q + u" FOR "_qs + *base + u';';
        return u"-- Not scriptable: the synonym's target isn't visible to this login."_qs;
    case K::assembly:
        return assembly(item, def, q);
    case K::userDefinedDataType:
        return aliasType(item, q);
    case K::userDefinedTableType:
        return tableType(def, q);
    case K::xmlSchemaCollection:
        if (def.text)
            return u"CREATE XML SCHEMA COLLECTION "_qs + q + u" AS "_qs + unicodeLiteral(*def.text) + u';';
        return u"-- Not scriptable: the schema collection isn't visible to this login."_qs;
    case K::rule:
    case K::defaultObject:
        return def.text ? *def.text : hiddenDefinition;
    case K::sequence:
        return sequence(item);
    case K::fullTextCatalog:
        return u"CREATE FULLTEXT CATALOG "_qs + q + u" WITH ACCENT_SENSITIVITY = "_qs +
               (flag(item.value(u"accent_sensitive"_qs)) ? u"ON"_qs : u"OFF"_qs) +
               (flag(item.value(u"is_default"_qs)) ? u" AS DEFAULT"_qs : QString()) + u';';
    case K::partitionScheme:
        return partitionScheme(item, def, q);
    case K::partitionFunction:
        return partitionFunction(item, def.set(u"values"_qs));
    case K::user:
        return user(item);
    case K::applicationRole: {
        QString out = placeholderNote(u"an application role's password"_qs) + u"CREATE APPLICATION ROLE "_qs +
                      q + u" WITH PASSWORD = <password, sysname, ?>"_qs;
        if (const auto s = item.value(u"default_schema"_qs)) out += u", DEFAULT_SCHEMA = "_qs + quote(*s);
        return out + u';';
    }
    case K::schema: {
        QString out = u"CREATE SCHEMA "_qs + q;
        if (const auto owner = item.value(u"owner"_qs)) out += u" AUTHORIZATION "_qs + quote(*owner);
        return out + u';';
    }
    case K::asymmetricKey:
    case K::certificate:
    case K::symmetricKey:
    case K::columnMasterKey:
    case K::columnEncryptionKey:
        return u"-- Not scriptable: key material can't be read back from the catalog."_qs;
    case K::primaryKey:
    case K::uniqueKey:
    case K::foreignKey:
    case K::index:
        return tableChild(item, def.table);
    case K::checkConstraint:
        return checkConstraint(item);
    case K::defaultConstraint:
        return defaultConstraint(item);
    case K::statistic:
        return statistic(item, def);
    default:
        return notThisKind;
    }
}

QString dropAndCreate(const ExplorerItem& item, const CatalogDefinition& def) {
    const QString c = create(item, def);
    const QString d = drop(item);
    if (c.startsWith(u"-- Not scriptable"_qs)) return c;
    if (d.startsWith(u"-- Not scriptable"_qs)) return d;
    // A placeholder keeps drop and create in one batch: the failed parse then drops nothing.
    const QString separator = c.contains(u", sysname, ?>"_qs) ? u"\n"_qs : u"\nGO\n"_qs;
    QString out = d + separator + c;
    if (!c.endsWith(u"\nGO"_qs)) out += u"\nGO"_qs;
    return out;
}

} // namespace orvek::CatalogScripter

#include "SQLKit/Catalog/CatalogScripter.h"

#include "SQLKit/Catalog/ObjectScripter.h"

using namespace Qt::Literals::StringLiterals;

namespace orvek::CatalogScripter {

using K = ExplorerItemKind;
using ObjectScripter::quote;
using ObjectScripter::unicodeLiteral;

namespace {

const QString notThisKind =
    u"-- Not scriptable: Orvek Riva Dovero doesn't script this kind of object. Its catalog row is under Properties."_s;
const QString hiddenDefinition =
    u"-- Not scriptable: the definition is encrypted or not visible to this login."_s;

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
    if (!text.startsWith(u"0x"_s)) return false;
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
        if (row.contains(u"n"_s)) out << row.value(u"n"_s);
    return out;
}

QString quotedList(const QStringList& items) {
    QStringList out;
    for (const QString& s : items)
        out << quote(s);
    return out.join(u", "_s);
}

QString nullability(const std::optional<QString>& nullable) {
    return flag(nullable) ? u" NULL"_s : u" NOT NULL"_s;
}

QString database(const ExplorerItem& item, const QString& q) {
    QString collation;
    if (const auto c = item.value(u"collation"_s); c && isAsciiWord(*c)) collation = u" COLLATE "_s + *c;
    return u"-- Partial script: files, filegroups and database options aren't scripted.\nCREATE DATABASE "_s +
           q + collation + u';';
}

QString credential(const ExplorerItem& item, const QString& q) {
    return placeholderNote(u"a credential's secret"_s) + u"CREATE CREDENTIAL "_s + q +
           u" WITH IDENTITY = "_s +
           unicodeLiteral(item.value(u"credential_identity"_s).value_or(u"<identity>"_s)) +
           u", SECRET = <secret, sysname, ?>;"_s;
}

QString assembly(const ExplorerItem& item, const CatalogDefinition& def, const QString& q) {
    const auto content = def.set(u"content"_s);
    if (content.empty() || !content.front().contains(u"hex"_s) ||
        !isHexLiteral(content.front().value(u"hex"_s)))
        return u"-- Not scriptable: the assembly is larger than 64 KB or isn't visible; script it from SSMS or keep the DLL."_s;
    const auto permission = item.value(u"permission_set"_s);
    QString set = u"SAFE"_s;
    if (permission == u"EXTERNAL_ACCESS"_s)
        set = u"EXTERNAL_ACCESS"_s;
    else if (permission == u"UNSAFE_ACCESS"_s)
        set = u"UNSAFE"_s;
    return u"CREATE ASSEMBLY "_s + q + u" FROM "_s + content.front().value(u"hex"_s) +
           u" WITH PERMISSION_SET = "_s + set + u';';
}

QString aliasType(const ExplorerItem& item, const QString& q) {
    const auto type = item.value(u"data_type"_s);
    if (!type || !isTypeName(*type)) return u"-- Not scriptable: the base type isn't a valid type name."_s;
    return u"CREATE TYPE "_s + q + u" FROM "_s + *type + nullability(item.value(u"nullable"_s)) + u';';
}

QString tableType(const CatalogDefinition& def, const QString& q) {
    const auto rows = def.set(u"columns"_s);
    const QString note = u"-- Not scriptable: the table type's columns aren't visible to this login."_s;
    if (rows.empty()) return note;
    QStringList lines;
    for (const CatalogRow& row : rows) {
        if (!row.contains(u"n"_s) || !row.contains(u"data_type"_s)) return note;
        const QString type = row.value(u"data_type"_s);
        if (!isTypeName(type)) return note;
        const std::optional<QString> nullable =
            row.contains(u"nullable"_s) ? std::optional(row.value(u"nullable"_s)) : std::nullopt;
        lines << u"    "_s + quote(row.value(u"n"_s)) + u' ' + type + nullability(nullable);
    }
    return u"CREATE TYPE "_s + q + u" AS TABLE (\n"_s + lines.join(u",\n"_s) + u"\n);"_s;
}

QString partitionScheme(const ExplorerItem& item, const CatalogDefinition& def, const QString& q) {
    const QStringList groups = names(def.set(u"filegroups"_s));
    const auto function = item.value(u"function_name"_s);
    if (!function || groups.isEmpty())
        return u"-- Not scriptable: the scheme's function or filegroups aren't visible."_s;
    return u"CREATE PARTITION SCHEME "_s + q + u" AS PARTITION "_s + quote(*function) + u" TO ("_s +
           quotedList(groups) + u");"_s;
}

QString checkConstraint(const ExplorerItem& item) {
    const auto parent = item.parentQuotedName();
    const auto definition = item.value(u"definition"_s);
    if (!parent || !definition) return u"-- Not scriptable: the constraint's definition isn't visible."_s;
    return u"ALTER TABLE "_s + *parent + u" ADD CONSTRAINT "_s + quote(item.name) + u" CHECK "_s +
           *definition + u';';
}

QString defaultConstraint(const ExplorerItem& item) {
    const auto parent = item.parentQuotedName();
    const auto definition = item.value(u"definition"_s);
    const auto column = item.value(u"column_name"_s);
    if (!parent || !definition || !column)
        return u"-- Not scriptable: the default's definition isn't visible."_s;
    return u"ALTER TABLE "_s + *parent + u" ADD CONSTRAINT "_s + quote(item.name) + u" DEFAULT "_s +
           *definition + u" FOR "_s + quote(*column) + u';';
}

QString statistic(const ExplorerItem& item, const CatalogDefinition& def) {
    const auto parent = item.parentQuotedName();
    const QStringList columns = names(def.set(u"columns"_s));
    if (!parent || columns.isEmpty()) return u"-- Not scriptable: the statistic's columns aren't visible."_s;
    QString out = u"CREATE STATISTICS "_s + quote(item.name) + u" ON "_s + *parent + u" ("_s +
                  quotedList(columns) + u')';
    if (const auto filter = item.value(u"filter"_s)) out += u" WHERE "_s + *filter;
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
    const auto type = item.value(u"data_type"_s);
    if (!type || !isTypeName(*type))
        return u"-- Not scriptable: the sequence's type isn't a valid type name."_s;
    QString out = u"CREATE SEQUENCE "_s + item.quotedName() + u" AS "_s + *type;
    if (const auto n = sequenceNumber(item.value(u"start_value"_s))) out += u" START WITH "_s + *n;
    if (const auto n = sequenceNumber(item.value(u"increment"_s))) out += u" INCREMENT BY "_s + *n;
    if (const auto n = sequenceNumber(item.value(u"minimum_value"_s))) out += u" MINVALUE "_s + *n;
    if (const auto n = sequenceNumber(item.value(u"maximum_value"_s))) out += u" MAXVALUE "_s + *n;
    out += flag(item.value(u"cycling"_s)) ? u" CYCLE"_s : u" NO CYCLE"_s;
    if (flag(item.value(u"cached"_s))) {
        const auto size = item.value(u"cache_size"_s);
        out += isInteger(size) ? u" CACHE "_s + *size : u" CACHE"_s;
    } else {
        out += u" NO CACHE"_s;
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
        return u"-- Not scriptable: database snapshots need their sparse files named."_s;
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
        return job(item, def.set(u"steps"_s), def.set(u"schedules"_s));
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
                         : u"-- Not scriptable: the table isn't visible to this login."_s;
    case K::systemTable:
    case K::systemView:
    case K::systemProcedure:
    case K::systemFunction:
    case K::systemType:
        return u"-- Not scriptable: system objects belong to SQL Server."_s;
    case K::fileTable:
    case K::externalTable:
    case K::graphTable:
        return u"-- Not scriptable: FileTables, graph tables and external tables aren't scripted by Orvek Riva Dovero."_s;
    case K::synonym:
        if (const auto base = item.value(u"base_object_name"_s))
            return u"CREATE SYNONYM "_s + q + u" FOR "_s + *base + u';';
        return u"-- Not scriptable: the synonym's target isn't visible to this login."_s;
    case K::assembly:
        return assembly(item, def, q);
    case K::userDefinedDataType:
        return aliasType(item, q);
    case K::userDefinedTableType:
        return tableType(def, q);
    case K::xmlSchemaCollection:
        if (def.text)
            return u"CREATE XML SCHEMA COLLECTION "_s + q + u" AS "_s + unicodeLiteral(*def.text) + u';';
        return u"-- Not scriptable: the schema collection isn't visible to this login."_s;
    case K::rule:
    case K::defaultObject:
        return def.text ? *def.text : hiddenDefinition;
    case K::sequence:
        return sequence(item);
    case K::fullTextCatalog:
        return u"CREATE FULLTEXT CATALOG "_s + q + u" WITH ACCENT_SENSITIVITY = "_s +
               (flag(item.value(u"accent_sensitive"_s)) ? u"ON"_s : u"OFF"_s) +
               (flag(item.value(u"is_default"_s)) ? u" AS DEFAULT"_s : QString()) + u';';
    case K::partitionScheme:
        return partitionScheme(item, def, q);
    case K::partitionFunction:
        return partitionFunction(item, def.set(u"values"_s));
    case K::user:
        return user(item);
    case K::applicationRole: {
        QString out = placeholderNote(u"an application role's password"_s) + u"CREATE APPLICATION ROLE "_s +
                      q + u" WITH PASSWORD = <password, sysname, ?>"_s;
        if (const auto s = item.value(u"default_schema"_s)) out += u", DEFAULT_SCHEMA = "_s + quote(*s);
        return out + u';';
    }
    case K::schema: {
        QString out = u"CREATE SCHEMA "_s + q;
        if (const auto owner = item.value(u"owner"_s)) out += u" AUTHORIZATION "_s + quote(*owner);
        return out + u';';
    }
    case K::asymmetricKey:
    case K::certificate:
    case K::symmetricKey:
    case K::columnMasterKey:
    case K::columnEncryptionKey:
        return u"-- Not scriptable: key material can't be read back from the catalog."_s;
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
    if (c.startsWith(u"-- Not scriptable"_s)) return c;
    if (d.startsWith(u"-- Not scriptable"_s)) return d;
    // A placeholder keeps drop and create in one batch: the failed parse then drops nothing.
    const QString separator = c.contains(u", sysname, ?>"_s) ? u"\n"_s : u"\nGO\n"_s;
    QString out = d + separator + c;
    if (!c.endsWith(u"\nGO"_s)) out += u"\nGO"_s;
    return out;
}

} // namespace orvek::CatalogScripter

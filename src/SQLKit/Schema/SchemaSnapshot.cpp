/*
 * Resolves names written in SQL to catalog objects and converts the catalog records to and from
 * JSON. A lookup splits the name, unquotes each part and then scans the objects without regard to
 * letter case; splitting has to come first, because a full stop inside brackets or quotes belongs
 * to the name. Decoding works from the snapshot down to its columns through small helpers that
 * return a value or a JsonDecodeError. The first error ends the decoding and reaches the caller
 * unchanged, so a partly filled record is not returned.
 */
#include "SQLKit/Schema/SchemaSnapshot.h"

#include "TextKit/Unicode.h"

#include <QJsonArray>
#include <algorithm>

namespace orvek {

namespace {

using namespace Qt::Literals::StringLiterals;

// Below U+0300 every code point is a user-perceived character of its own (CR LF aside, which
// holds none of the characters the name scanner looks at), so the common ASCII name needs no
// grapheme segmentation.
bool needsGraphemes(QStringView text) {
    for (QChar c : text)
        if (c.unicode() >= 0x300) return true;
    return false;
}

// Calls f(start, length) for every user-perceived character of text.
template <typename F>
void forEachGrapheme(QStringView text, F&& f) {
    if (!needsGraphemes(text)) {
        for (qsizetype i = 0; i < text.size(); ++i)
            f(i, qsizetype(1));
        return;
    }
    // Neighbouring boundaries are read as start and end: 0, 2, 3 gives the calls (0, 2) and (2,
    // 1), and fewer than two boundaries give none.
    const std::vector<qsizetype> boundaries = Unicode::graphemeBoundaries(text);
    for (size_t i = 1; i < boundaries.size(); ++i)
        f(boundaries[i - 1], boundaries[i] - boundaries[i - 1]);
}

// The tab needs its own test because Unicode classes it as a control character, not as a space
// separator. Line feeds are controls too and so do not count as blank, while a no-break space
// does.
bool isNameBlank(QChar c) {
    return c == u'\t' || c.category() == QChar::Separator_Space;
}

// Whether text begins with the single character c (not c with a combining mark after it).
bool beginsWithChar(QStringView text, char16_t c) {
    if (text.isEmpty() || text.front() != c) return false;
    // A mark in second place forms one user-perceived character with the first, so "[" followed by
    // U+0301 is no opening bracket. splitName draws the same line by comparing whole graphemes.
    return text.size() == 1 || !text[1].isMark();
}

JsonDecodeError missing(const QString& key) {
    return {u"The key \"%1\" is missing."_s.arg(key)};
}
JsonDecodeError wrongType(const QString& key, const QString& type) {
    return {u"The value of \"%1\" is not %2."_s.arg(key, type)};
}

// The noun in what completes the message, as in "The column record is not a JSON object."
std::expected<QJsonObject, JsonDecodeError> asObject(const QJsonValue& value, const QString& what) {
    if (!value.isObject())
        return std::unexpected(JsonDecodeError{u"The %1 is not a JSON object."_s.arg(what)});
    return value.toObject();
}

std::expected<QString, JsonDecodeError> requiredString(const QJsonObject& o, const QString& key) {
    const auto it = o.constFind(key);
    // A JSON null counts as missing rather than as a wrong type; the Boolean and array readers
    // below keep the same rule.
    if (it == o.constEnd() || it->isNull()) return std::unexpected(missing(key));
    if (!it->isString()) return std::unexpected(wrongType(key, u"a string"_s));
    return it->toString();
}

std::expected<bool, JsonDecodeError> requiredBool(const QJsonObject& o, const QString& key) {
    const auto it = o.constFind(key);
    if (it == o.constEnd() || it->isNull()) return std::unexpected(missing(key));
    if (!it->isBool()) return std::unexpected(wrongType(key, u"a boolean"_s));
    return it->toBool();
}

std::expected<QJsonArray, JsonDecodeError> requiredArray(const QJsonObject& o, const QString& key) {
    const auto it = o.constFind(key);
    if (it == o.constEnd() || it->isNull()) return std::unexpected(missing(key));
    if (!it->isArray()) return std::unexpected(wrongType(key, u"an array"_s));
    return it->toArray();
}

// One element that is not a string fails the whole list, and the error names the key but not the
// position. An empty array gives an empty list.
std::expected<QStringList, JsonDecodeError> stringList(const QJsonArray& array, const QString& key) {
    QStringList out;
    out.reserve(array.size());
    for (const QJsonValue& v : array) {
        if (!v.isString()) return std::unexpected(wrongType(key, u"an array of strings"_s));
        out.append(v.toString());
    }
    return out;
}

std::expected<QStringList, JsonDecodeError> requiredStrings(const QJsonObject& o, const QString& key) {
    auto array = requiredArray(o, key);
    if (!array) return std::unexpected(array.error());
    return stringList(*array, key);
}

// T must offer a static fromJson that returns std::expected. Items keep their array order, which
// the first-match lookup in SchemaSnapshot::object depends on, and an item's own error is passed
// on as it is.
template <typename T>
std::expected<std::vector<T>, JsonDecodeError> requiredRecords(const QJsonObject& o, const QString& key) {
    auto array = requiredArray(o, key);
    if (!array) return std::unexpected(array.error());
    std::vector<T> out;
    out.reserve(size_t(array->size()));
    for (const QJsonValue& v : *array) {
        auto item = T::fromJson(v);
        if (!item) return std::unexpected(item.error());
        out.push_back(std::move(*item));
    }
    return out;
}

QJsonArray toArray(const QStringList& list) {
    return QJsonArray::fromStringList(list);
}

template <typename T>
QJsonArray toArray(const std::vector<T>& items) {
    QJsonArray out;
    for (const T& item : items)
        out.append(item.toJson());
    return out;
}

} // namespace

// These strings are the stored JSON form, and the reverse lookup compares against them, so
// changing one makes data written earlier fail to decode.
QString rawValue(SchemaObjectKind kind) {
    switch (kind) {
    case SchemaObjectKind::table:
        return u"table"_s;
    case SchemaObjectKind::view:
        return u"view"_s;
    case SchemaObjectKind::procedure:
        return u"procedure"_s;
    case SchemaObjectKind::scalarFunction:
        return u"scalarFunction"_s;
    case SchemaObjectKind::tableFunction:
        return u"tableFunction"_s;
    }
    // Reached only by a value that is none of the enumerators, such as one cast from an integer.
    return u"table"_s;
}

// The comparison is case-sensitive, so "Table" gives no kind. A new enumerator must also be added
// to this list, or toJson would write a kind that fromJson then refuses.
std::optional<SchemaObjectKind> schemaObjectKindFromRawValue(QStringView raw) {
    for (auto kind : {SchemaObjectKind::table, SchemaObjectKind::view, SchemaObjectKind::procedure,
                      SchemaObjectKind::scalarFunction, SchemaObjectKind::tableFunction})
        if (raw == rawValue(kind)) return kind;
    return std::nullopt;
}

QStringList SchemaSnapshot::splitName(QStringView name) {
    // A name without brackets, quotes or dots is one part as written: a long procedure names its
    // tables thousands of times, nearly all of them so, and the scan below costs far more.
    if (!name.isEmpty() && std::none_of(name.begin(), name.end(), [](QChar c) {
            return c == u'[' || c == u']' || c == u'"' || c == u'.';
        }))
        return {name.toString()};
    // Starting with one empty part means there is always a last part to append to. Empty parts are
    // kept: "a..b" gives "a", "" and "b".
    QStringList parts{QString()};
    bool inBracket = false;
    bool inQuote = false;
    // The escaped "]]" consumes the following character too; skip marks that.
    qsizetype skipUntil = -1;
    // The characters are collected before the scan because recognising "]]" needs a look at the
    // one after the current.
    std::vector<std::pair<qsizetype, qsizetype>> chars;
    forEachGrapheme(name, [&](qsizetype start, qsizetype length) { chars.emplace_back(start, length); });
    for (size_t i = 0; i < chars.size(); ++i) {
        const auto [start, length] = chars[i];
        if (start < skipUntil) continue;
        const QStringView ch = name.sliced(start, length);
        // Brackets do not nest: a further "[" inside brackets changes nothing, and the first "]"
        // that is not doubled closes them.
        if (ch == u"[" && !inQuote) {
            inBracket = true;
        } else if (ch == u"]" && !inQuote) {
            if (inBracket && i + 1 < chars.size() &&
                name.sliced(chars[i + 1].first, chars[i + 1].second) == u"]") {
                // Both brackets are kept, since undoing the escape is left to unquote. For
                // [a]]b.c].d the pair does not close the bracket, the first full stop stays inside
                // it, and the parts are [a]]b.c] and d.
                parts.back() += u"]]";
                skipUntil = chars[i + 1].first + 1;
                continue;
            }
            inBracket = false;
        } else if (ch == u"\"" && !inBracket) {
            // A doubled quote switches the state off and on again, so the scan is still inside the
            // quotes after it and "a"".b" stays one part.
            inQuote = !inQuote;
        } else if (ch == u"." && !inBracket && !inQuote) {
            parts.append(QString());
            continue;
        }
        // Brackets and quotes arrive here too after changing the state, which is how the parts
        // keep their quoting; only a separating full stop is left out.
        parts.back() += ch;
    }
    return parts;
}

QString SchemaSnapshot::unquote(QStringView part) {
    // Nothing to trim or strip when the first and last characters are ASCII, neither blank, and
    // the first no opening bracket or quote: the common plain name.
    const auto plainEnd = [](QChar c) { return c.unicode() < 0x80 && c != u'\t' && c != u' '; };
    if (!part.isEmpty() && plainEnd(part.front()) && plainEnd(part.back()) && part.front() != u'[' &&
        part.front() != u'"')
        return part.toString();
    qsizetype begin = 0;
    qsizetype end = part.size();
    while (begin < end && isNameBlank(part[begin]))
        ++begin;
    while (end > begin && isNameBlank(part[end - 1]))
        --end;
    QString s = part.sliced(begin, end - begin).toString();
    if (s.size() >= 2 && beginsWithChar(s, u'[') && s.back() == u']') {
        // The outer brackets must go before "]]" is replaced, or the closing bracket could be
        // taken for half of an escape: [a]]] becomes a]] and then a].
        s = s.sliced(1, s.size() - 2);
        s.replace(u"]]"_s, u"]"_s);
    }
    // This works on the result of the bracket step. A lone quote is both first and last character,
    // so the size test turns it into an empty string instead of slicing to a negative length.
    if (!s.isEmpty() && beginsWithChar(s, u'"') && s.back() == u'"')
        s = s.size() >= 2 ? s.sliced(1, s.size() - 2) : QString();
    return s;
}

// Only the last two parts take part in the search: Sales.dbo.Orders looks for Orders in dbo. An
// empty last part finds nothing. The result is a copy, so it does not depend on the snapshot's
// lifetime.
std::optional<SchemaObject> SchemaSnapshot::object(QStringView name) const {
    const QStringList raw = splitName(name);
    QStringList parts;
    parts.reserve(raw.size());
    for (const QString& p : raw)
        parts.append(unquote(p));
    const QString objectName = parts.isEmpty() ? QString() : parts.back();
    if (objectName.isEmpty()) return std::nullopt;
    // The candidates keep the order of objects, which decides between several matches. The
    // pointers stay valid because nothing changes the vector during the call.
    std::vector<const SchemaObject*> candidates;
    for (const SchemaObject& o : objects)
        if (o.name.compare(objectName, Qt::CaseInsensitive) == 0) candidates.push_back(&o);
    if (parts.size() >= 2) {
        const QString& schemaPart = parts[parts.size() - 2];
        for (const SchemaObject* o : candidates)
            if (o->schema.compare(schemaPart, Qt::CaseInsensitive) == 0) return *o;
        // A written schema is binding: without a match in it, the default schema is not tried.
        return std::nullopt;
    }
    // The default schema wins over list order. With audit.Log listed before dbo.Log and dbo as the
    // default, Log finds dbo.Log; if only audit.Log exists, the fallback below returns that.
    for (const SchemaObject* o : candidates)
        if (o->schema.compare(defaultSchema, Qt::CaseInsensitive) == 0) return *o;
    if (!candidates.empty()) return *candidates.front();
    return std::nullopt;
}

QJsonObject SchemaColumn::toJson() const {
    return QJsonObject{{u"name"_s, name},
                       {u"type"_s, type},
                       {u"isNullable"_s, isNullable},
                       {u"isIdentity"_s, isIdentity},
                       {u"hasDefault"_s, hasDefault}};
}

// All five keys are required, and they are checked in the order of the members, so the first
// defect in that order is the one reported.
std::expected<SchemaColumn, JsonDecodeError> SchemaColumn::fromJson(const QJsonValue& value) {
    auto o = asObject(value, u"column record"_s);
    if (!o) return std::unexpected(o.error());
    auto name = requiredString(*o, u"name"_s);
    if (!name) return std::unexpected(name.error());
    auto type = requiredString(*o, u"type"_s);
    if (!type) return std::unexpected(type.error());
    auto nullable = requiredBool(*o, u"isNullable"_s);
    if (!nullable) return std::unexpected(nullable.error());
    auto identity = requiredBool(*o, u"isIdentity"_s);
    if (!identity) return std::unexpected(identity.error());
    auto hasDefault = requiredBool(*o, u"hasDefault"_s);
    if (!hasDefault) return std::unexpected(hasDefault.error());
    // The values are matched to members by position. Swapping two of the Booleans here, or in the
    // struct, would still compile and would mix up their meaning.
    return SchemaColumn{*name, *type, *nullable, *identity, *hasDefault};
}

QJsonObject SchemaObject::toJson() const {
    return QJsonObject{{u"schema"_s, schema},
                       {u"name"_s, name},
                       {u"kind"_s, rawValue(kind)},
                       {u"columns"_s, toArray(columns)}};
}

std::expected<SchemaObject, JsonDecodeError> SchemaObject::fromJson(const QJsonValue& value) {
    auto o = asObject(value, u"object record"_s);
    if (!o) return std::unexpected(o.error());
    auto schema = requiredString(*o, u"schema"_s);
    if (!schema) return std::unexpected(schema.error());
    auto name = requiredString(*o, u"name"_s);
    if (!name) return std::unexpected(name.error());
    auto kindText = requiredString(*o, u"kind"_s);
    if (!kindText) return std::unexpected(kindText.error());
    // The kind is read as text first so that the message can quote an unknown value.
    const auto kind = schemaObjectKindFromRawValue(*kindText);
    if (!kind)
        return std::unexpected(JsonDecodeError{u"\"%1\" is not a known object kind."_s.arg(*kindText)});
    auto columns = requiredRecords<SchemaColumn>(*o, u"columns"_s);
    if (!columns) return std::unexpected(columns.error());
    return SchemaObject{*schema, *name, *kind, std::move(*columns)};
}

QJsonObject ForeignKey::toJson() const {
    return QJsonObject{{u"name"_s, name},
                       {u"fromSchema"_s, fromSchema},
                       {u"fromTable"_s, fromTable},
                       {u"fromColumns"_s, toArray(fromColumns)},
                       {u"toSchema"_s, toSchema},
                       {u"toTable"_s, toTable},
                       {u"toColumns"_s, toArray(toColumns)}};
}

std::expected<ForeignKey, JsonDecodeError> ForeignKey::fromJson(const QJsonValue& value) {
    auto o = asObject(value, u"foreign-key record"_s);
    if (!o) return std::unexpected(o.error());
    ForeignKey fk;
    // Each key is paired with the address of the member it fills, so the five text members share
    // one check. An error midway discards the local record along with what was already set.
    for (auto [key, field] : {std::pair{u"name"_s, &fk.name}, std::pair{u"fromSchema"_s, &fk.fromSchema},
                              std::pair{u"fromTable"_s, &fk.fromTable},
                              std::pair{u"toSchema"_s, &fk.toSchema}, std::pair{u"toTable"_s, &fk.toTable}}) {
        auto text = requiredString(*o, key);
        if (!text) return std::unexpected(text.error());
        *field = *text;
    }
    auto from = requiredStrings(*o, u"fromColumns"_s);
    if (!from) return std::unexpected(from.error());
    auto to = requiredStrings(*o, u"toColumns"_s);
    if (!to) return std::unexpected(to.error());
    fk.fromColumns = *from;
    fk.toColumns = *to;
    return fk;
}

QJsonObject SchemaSnapshot::toJson() const {
    QJsonObject o{{u"databases"_s, toArray(databases)},
                  {u"schemas"_s, toArray(schemas)},
                  {u"objects"_s, toArray(objects)},
                  {u"foreignKeys"_s, toArray(foreignKeys)},
                  {u"defaultSchema"_s, defaultSchema}};
    // Absent optionals leave their key out, so synonyms that were not loaded stay distinct from an
    // empty list, which is written as an empty array.
    if (synonyms) o.insert(u"synonyms"_s, toArray(*synonyms));
    if (database) o.insert(u"database"_s, *database);
    return o;
}

std::expected<SchemaSnapshot, JsonDecodeError> SchemaSnapshot::fromJson(const QJsonValue& value) {
    auto o = asObject(value, u"schema snapshot"_s);
    if (!o) return std::unexpected(o.error());
    SchemaSnapshot s;
    auto databases = requiredStrings(*o, u"databases"_s);
    if (!databases) return std::unexpected(databases.error());
    s.databases = *databases;
    auto schemas = requiredStrings(*o, u"schemas"_s);
    if (!schemas) return std::unexpected(schemas.error());
    s.schemas = *schemas;
    auto objects = requiredRecords<SchemaObject>(*o, u"objects"_s);
    if (!objects) return std::unexpected(objects.error());
    s.objects = std::move(*objects);
    auto fks = requiredRecords<ForeignKey>(*o, u"foreignKeys"_s);
    if (!fks) return std::unexpected(fks.error());
    s.foreignKeys = std::move(*fks);
    auto defaultSchema = requiredString(*o, u"defaultSchema"_s);
    if (!defaultSchema) return std::unexpected(defaultSchema.error());
    s.defaultSchema = *defaultSchema;
    // A missing key reads as undefined. Missing and null both leave the member without a value, so
    // data lacking the key still decodes; any other value that is not an array is an error.
    if (const QJsonValue v = o->value(u"synonyms"_s); !v.isUndefined() && !v.isNull()) {
        if (!v.isArray()) return std::unexpected(wrongType(u"synonyms"_s, u"an array"_s));
        auto list = stringList(v.toArray(), u"synonyms"_s);
        if (!list) return std::unexpected(list.error());
        s.synonyms = *list;
    }
    // The same rule holds here, and an empty string counts as a present value.
    if (const QJsonValue v = o->value(u"database"_s); !v.isUndefined() && !v.isNull()) {
        if (!v.isString()) return std::unexpected(wrongType(u"database"_s, u"a string"_s));
        s.database = v.toString();
    }
    return s;
}

} // namespace orvek

/*
 * Converts the scope to and from its stored JSON form and names it for display. The member name
 * carries the case, so `toJson` and `fromJson` must use the same three names or stored scopes stop
 * loading. Decoding stops at the first mismatch and returns the reason as text.
 */
#include "AppLogic/AI/AISchemaScope.h"

#include <QJsonArray>
#include <QJsonObject>

using namespace Qt::Literals::StringLiterals;

namespace orvek {

QString AISchemaScope::title() const {
    switch (kind) {
    case Kind::query:
        return u"Tables in the query"_s;
    case Kind::database:
        return u"Whole database"_s;
    case Kind::schemas:
        return schemas.isEmpty() ? u"Selected schemas"_s : u"Schemas: "_s + schemas.join(u", "_s);
    }
    return {};
}

QJsonValue AISchemaScope::toJson() const {
    switch (kind) {
    case Kind::query:
        return QJsonObject{{u"query"_s, QJsonObject()}};
    case Kind::database:
        return QJsonObject{{u"database"_s, QJsonObject()}};
    case Kind::schemas:
        // The list sits one level deeper, under "_0", which is where `fromJson` looks for it.
        return QJsonObject{{u"schemas"_s, QJsonObject{{u"_0"_s, QJsonArray::fromStringList(schemas)}}}};
    }
    return {};
}

std::expected<AISchemaScope, QString> AISchemaScope::fromJson(const QJsonValue& value) {
    if (!value.isObject()) return std::unexpected(u"Expected an object."_s);
    const QJsonObject object = value.toObject();
    int known = 0;
    for (const QString& name : {u"query"_s, u"database"_s, u"schemas"_s})
        known += object.contains(name) ? 1 : 0;
    // Two known names are as invalid as none: {"query":{},"database":{}} counts 2 and fails, while
    // {"query":{},"x":1} counts 1 and passes.
    if (known != 1) return std::unexpected(u"Invalid number of keys found, expected one."_s);
    const auto payload = [&](const QString& name) { return object.value(name); };
    if (object.contains(u"query"_s)) {
        if (!payload(u"query"_s).isObject()) return std::unexpected(u"Expected an object."_s);
        return query();
    }
    if (object.contains(u"database"_s)) {
        if (!payload(u"database"_s).isObject()) return std::unexpected(u"Expected an object."_s);
        return database();
    }
    const QJsonValue inner = payload(u"schemas"_s);
    if (!inner.isObject()) return std::unexpected(u"Expected an object."_s);
    const QJsonValue list = inner.toObject().value(u"_0"_s);
    if (!list.isArray()) return std::unexpected(u"Expected a list of schema names under \"_0\"."_s);
    QStringList names;
    // One element that is not a string fails the whole list, so a scope never loads with some of
    // its schemas missing. An empty list is accepted.
    for (const QJsonValue& name : list.toArray()) {
        if (!name.isString()) return std::unexpected(u"Expected a list of schema names under \"_0\"."_s);
        names.append(name.toString());
    }
    return inSchemas(std::move(names));
}

} // namespace orvek

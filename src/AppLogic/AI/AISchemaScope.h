#pragma once
// Which table definitions go with a request. Stored as an object with one member named after the
// case: {"query":{}}, {"database":{}} or {"schemas":{"_0":["dbo","sales"]}}.

#include <QJsonValue>
#include <QString>
#include <QStringList>

#include <expected>

namespace orvek {

struct AISchemaScope {
    enum class Kind { query, database, schemas };

    Kind kind = Kind::query;
    QStringList schemas; // schemas only

    static AISchemaScope query() { return {}; }
    static AISchemaScope database() { return {Kind::database, {}}; }
    static AISchemaScope inSchemas(QStringList names) { return {Kind::schemas, std::move(names)}; }

    // "Tables in the query", "Whole database", "Selected schemas" or "Schemas: a, b".
    QString title() const;

    QJsonValue toJson() const;
    // Fails with the decoder's text; other members are ignored, but exactly one known one must be there.
    static std::expected<AISchemaScope, QString> fromJson(const QJsonValue& value);

    bool operator==(const AISchemaScope&) const = default;
};

} // namespace orvek

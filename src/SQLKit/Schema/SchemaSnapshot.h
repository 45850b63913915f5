#pragma once
#include "SQLKit/Schema/JsonDecodeError.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QStringList>
#include <expected>
#include <optional>
#include <vector>

namespace orvek {

enum class SchemaObjectKind { table, view, procedure, scalarFunction, tableFunction };

// The JSON and display raw value: the case name.
QString rawValue(SchemaObjectKind kind);
std::optional<SchemaObjectKind> schemaObjectKindFromRawValue(QStringView raw);

struct SchemaColumn {
    QString name;
    QString type; // display text, e.g. nvarchar(50)
    bool isNullable = false;
    bool isIdentity = false;
    bool hasDefault = false;

    bool operator==(const SchemaColumn&) const = default;
    QJsonObject toJson() const;
    static std::expected<SchemaColumn, JsonDecodeError> fromJson(const QJsonValue& value);
};

struct SchemaObject {
    QString schema;
    QString name;
    SchemaObjectKind kind = SchemaObjectKind::table;
    // Columns in column order; a routine's parameters (names beginning with "@") follow them.
    std::vector<SchemaColumn> columns;

    bool operator==(const SchemaObject&) const = default;
    // "dbo.Orders", unquoted.
    QString qualifiedName() const { return schema + QLatin1Char('.') + name; }
    QJsonObject toJson() const;
    static std::expected<SchemaObject, JsonDecodeError> fromJson(const QJsonValue& value);
};

struct ForeignKey {
    QString name;
    QString fromSchema;
    QString fromTable;
    QStringList fromColumns;
    QString toSchema;
    QString toTable;
    QStringList toColumns; // pairs with fromColumns

    bool operator==(const ForeignKey&) const = default;
    QJsonObject toJson() const;
    static std::expected<ForeignKey, JsonDecodeError> fromJson(const QJsonValue& value);
};

// The light catalog of one database behind completion and the editor's checks. Names are unquoted
// and kept in the catalog's letter case.
struct SchemaSnapshot {
    QStringList databases;
    QStringList schemas;
    std::vector<SchemaObject> objects; // in the builder's order; first-match lookups follow it
    std::vector<ForeignKey> foreignKeys;
    QString defaultSchema;
    std::optional<QStringList> synonyms; // "schema.synonym", unquoted; absent when not loaded
    std::optional<QString> database;

    bool operator==(const SchemaSnapshot&) const = default;

    // The dotted parts of a T-SQL name, cut at full stops outside brackets and double quotes; the
    // parts keep their quoting and nothing is trimmed. The empty name gives one empty part.
    static QStringList splitName(QStringView name);
    // One name part without its quoting: trimmed of spaces and tabs (line breaks stay), then
    // unbracketed ("]]" read as "]"), then stripped of surrounding double quotes.
    static QString unquote(QStringView part);

    // The object a name written in SQL refers to: with a schema part, the first object of that
    // schema and name; without, the first in the default schema, else the first of that name.
    std::optional<SchemaObject> object(QStringView name) const;

    QJsonObject toJson() const;
    static std::expected<SchemaSnapshot, JsonDecodeError> fromJson(const QJsonValue& value);
};

} // namespace orvek

#pragma once

#include "SQLKit/Explorer/ExplorerItemKind.h"

#include <QMap>
#include <QString>
#include <optional>

namespace orvek {

// A catalog row: column name → value as text.
using CatalogRow = QMap<QString, QString>;

// One object the object explorer lists, with the values of its catalog row.
struct ExplorerItem {
    ExplorerItemKind kind = ExplorerItemKind::database;
    std::optional<QString> schema;
    QString name;
    std::optional<QString> database;
    CatalogRow detail;

    // kind|database|schema|name, absent parts empty.
    QString id() const;
    // Columns, keys, constraints, triggers, indexes, statistics and parameters carry their
    // parent's name under "parent_name".
    bool isObjectChild() const {
        using namespace Qt::Literals::StringLiterals;
        return detail.contains(u"parent_name"_s);
    }
    QString displayName() const;
    // [schema].[name], or [name] without a schema.
    QString schemaQualifiedName() const;
    // schemaQualifiedName for top-level objects; [name] for children; a parameter's bare name.
    QString quotedName() const;
    // [parent_schema].[parent_name] or [parent_name]; absent without "parent_name".
    std::optional<QString> parentQuotedName() const;
    // The detail value of `key`, absent when the row has no such column.
    std::optional<QString> value(const QString& key) const;

    bool operator==(const ExplorerItem&) const = default;
};

size_t qHash(const ExplorerItem& item, size_t seed = 0);

} // namespace orvek

#pragma once

#include "SQLKit/Catalog/TableDetail.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace orvek {

struct ERColumn {
    QString name;
    QString type;
    bool isNullable = true;
    bool isPrimaryKey = false;
    bool isForeignKey = false;

    bool isKey() const { return isPrimaryKey || isForeignKey; }
    bool operator==(const ERColumn&) const = default;
};

struct ERTable {
    QString id; // lower-cased schema.name
    QString schema;
    QString name;
    std::vector<ERColumn> columns;

    static QString makeId(const QString& schema, const QString& name) {
        return (schema + u'.' + name).toLower();
    }
    QString displayName() const { return schema + u'.' + name; }
    bool operator==(const ERTable&) const = default;
};

enum class ERCardinality { one, many };

struct ERRelationship {
    QString id; // child id, "|", the key's name
    QString name;
    QString child;
    QStringList childColumns;
    QString parent;
    QStringList parentColumns;
    ERCardinality childEnd = ERCardinality::many;
    bool parentOptional = false;

    bool isSelfReference() const { return child == parent; }
    bool operator==(const ERRelationship&) const = default;
};

// The boxes and lines of an ER diagram, from the catalog details of its tables.
struct ERModel {
    std::vector<ERTable> tables;               // ascending by id
    std::vector<ERRelationship> relationships; // by child, then lower-cased name
    std::vector<TableDetail> sourceTables;     // in the order of `tables`
    QHash<QString, int> index;                 // id to position in `tables`

    ERModel() = default;
    // Of two tables with the same id the first (in id order, then input order) is kept.
    explicit ERModel(const std::vector<TableDetail>& details);

    std::optional<ERTable> table(const QString& id) const;
    // The table and the tables within `depth` (1 to 3) foreign keys of it, in either direction.
    QSet<QString> neighbourhood(const QString& id, int depth) const;
    ERModel restricted(const QSet<QString>& ids) const;

    bool operator==(const ERModel& o) const { return tables == o.tables && relationships == o.relationships; }
};

} // namespace orvek

#pragma once

#include "SQLKit/DataEdit/DBObjectName.h"

#include <QMap>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace orvek {

enum class DependencyDirection { usages, dependencies };

struct DependencyRelation {
    DBObjectName object;
    std::optional<QString> typeCode;
    QString how;
    QStringList columns;
    std::optional<QString> unresolved;
    bool operator==(const DependencyRelation&) const = default;
};

struct DependencyVisit {
    bool exists = false;
    std::optional<QString> typeCode;
    std::vector<DependencyRelation> relations;
    bool operator==(const DependencyVisit&) const = default;
};

struct ObjectLookup {
    DBObjectName object;
    QString typeCode;
    std::optional<QString> baseObject;
    std::optional<QString> parentSchema;
    std::optional<QString> parentName;
    std::optional<QString> created;
    std::optional<QString> modified;
    std::optional<qint64> rowCount;
    std::optional<QString> description;
    bool operator==(const ObjectLookup&) const = default;
};

// A result row: column name (as the batch names it) to the value's text; NULL has no entry.
using CatalogRow = QMap<QString, QString>;

// The catalog batches behind the dependency viewer and the object fact sheet, and their decoders.
// A batch and its decoder are one contract: they change together.
namespace DependencyQueries {

QString dependencies(const DBObjectName& object);
QString usages(const DBObjectName& object);
QString usagesFromOtherDatabases(const DBObjectName& object);
QString lookup(const QString& schema, const QString& name);

DependencyVisit decode(const std::vector<CatalogRow>& rows, DependencyDirection direction);
std::optional<ObjectLookup> decodeLookup(const std::vector<CatalogRow>& rows, const QString& database);

} // namespace DependencyQueries

} // namespace orvek

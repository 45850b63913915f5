#pragma once

#include "SQLKit/Catalog/TableDetail.h"
#include "SQLKit/Explorer/ExplorerItem.h"

#include <QMap>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace orvek {

// The further catalog data that scripting one explorer item needs.
struct CatalogDefinition {
    std::optional<QString> text; // module definition or schema collection; absent when hidden
    std::optional<TableDetail> table;
    QStringList members; // role members
    // Named row sets: "content", "columns", "filegroups", "values", "steps", "schedules".
    QMap<QString, std::vector<CatalogRow>> sets;

    // The named set, empty when absent.
    std::vector<CatalogRow> set(const QString& name) const { return sets.value(name); }
    bool operator==(const CatalogDefinition&) const = default;
};

} // namespace orvek

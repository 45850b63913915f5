// The indexes and table sizes of the tables an index advice concerns, keyed by the bracketed
// two-part table name ("[dbo].[Orders]").
#pragma once
#include "SQLKit/Advisor/CatalogTable.h"
#include "SQLKit/Advisor/ExistingIndex.h"
#include <QMap>
#include <QString>
#include <vector>

namespace orvek {

using ExistingIndexMap = QMap<QString, std::vector<ExistingIndex>>;
using CatalogTableMap = QMap<QString, CatalogTable>;

struct IndexCatalogSnapshot {
    // A table listed here counts as compared with the database; a heap has an entry of kind heap.
    ExistingIndexMap indexes;
    CatalogTableMap tables;

    // Adds the other snapshot's tables that this one lacks; entries already here stay.
    void merge(const IndexCatalogSnapshot& other);

    bool operator==(const IndexCatalogSnapshot&) const = default;
};

} // namespace orvek

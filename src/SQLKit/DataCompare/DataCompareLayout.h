#pragma once

#include "SQLKit/DataEdit/EditTarget.h"

#include <QString>
#include <QStringList>
#include <vector>

namespace orvek {

// What a data compare compares: the shared columns in source order and the key that matches rows.
struct DataCompareLayout {
    std::vector<EditColumn> columns;
    QStringList key;
    QStringList onlyInSource;
    QStringList onlyInTarget;
    QStringList skipped; // computed or row-version columns left out

    // Position in `columns` of each key name (exact match), in key order.
    std::vector<int> keyIndices() const;
    bool operator==(const DataCompareLayout&) const = default;
};

// Why two tables can't be compared.
struct DataCompareError {
    enum class Kind { noKey, keyMissingInTarget, noCommonColumns };
    Kind kind = Kind::noCommonColumns;
    QString table;       // noKey: schema.name
    QStringList missing; // keyMissingInTarget

    QString description() const;
    bool operator==(const DataCompareError&) const = default;
};

} // namespace orvek

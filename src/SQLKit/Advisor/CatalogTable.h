// What the catalog knows about one table's columns and size, for the index advisor.
#pragma once
#include <QString>
#include <QtGlobal>
#include <optional>
#include <vector>

namespace orvek {

namespace IndexAdvisor {
// Columns longer than this (bytes), and LOB columns, are never included in a suggested index.
inline constexpr qint64 wideColumnBytes = 900;
} // namespace IndexAdvisor

struct CatalogColumn {
    QString name;
    QString type;         // as the catalog reports it: nvarchar, int, varbinary ...
    qint64 maxLength = 0; // stored length in bytes; -1 for the max types
    bool isIdentity = false;

    // A max type, or text, ntext or image.
    bool isLOB() const;
    // A LOB, or longer than IndexAdvisor::wideColumnBytes: too wide to include in an index.
    bool isWide() const;
    // The average stored width: half the length for variable-length types, at least 1 byte before
    // halving.
    double averageBytes() const;

    bool operator==(const CatalogColumn&) const = default;
};

size_t qHash(const CatalogColumn& column, size_t seed = 0);

struct CatalogTable {
    std::optional<qint64> rowCount;
    std::vector<CatalogColumn> columns;
    bool nameIsShared = false; // another schema has a table of the same name

    // The first column whose name equals `name` ignoring case.
    const CatalogColumn* column(const QString& name) const;
    std::optional<QString> identityColumn() const;

    bool operator==(const CatalogTable&) const = default;
};

} // namespace orvek

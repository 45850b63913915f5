#pragma once
// How the catalog reads decode their rows, shared so that one object's read and a whole database's
// read turn the same rows into the same detail: a flag is on only when its column reads as the
// integer 1, an index is gathered column by column and then becomes a key or an index, and a
// foreign key gathers its column pairs in constraint order.

#include "SQLClient/SQLRow.h"
#include "SQLKit/Catalog/TableDetail.h"

#include <QString>
#include <QStringList>
#include <QStringView>

#include <cstdint>
#include <optional>
#include <vector>

namespace orvek::CatalogRows {

bool flag(const SQLRow& row, QStringView column);
std::optional<QString> text(const SQLRow& row, QStringView column);
std::optional<std::int64_t> integer(const SQLRow& row, QStringView column);
QString decimal(std::int64_t value);
// Spaces and tabs off both ends.
QString trimmedBlanks(QString text);

// One index while its column rows arrive.
struct IndexAccumulator {
    QString name;
    bool pk = false;
    bool uq = false;
    bool unique = false;
    bool clustered = false;
    std::optional<QString> filter;
    std::vector<KeyColumn> keys;
    QStringList included;

    // From the first row of the index.
    static IndexAccumulator from(const SQLRow& row);
    // A key column, or an included one.
    void add(const SQLRow& row, const QString& column);
    // Becomes the primary key, a unique key or an index of the detail.
    void finish(TableDetail& detail) const;
};

// One row of a foreign-key column pair: appended to the key of that name (exact), else a new key.
void addForeignKeyColumn(const SQLRow& row, TableDetail& detail);

} // namespace orvek::CatalogRows

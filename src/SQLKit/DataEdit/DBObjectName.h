#pragma once

#include <QHashFunctions>
#include <QString>

namespace orvek {

// The three-part name of one database object, unquoted.
struct DBObjectName {
    QString database;
    QString schema;
    QString name;
    bool operator==(const DBObjectName&) const = default;
};

inline size_t qHash(const DBObjectName& n, size_t seed = 0) {
    return qHashMulti(seed, n.database, n.schema, n.name);
}

} // namespace orvek

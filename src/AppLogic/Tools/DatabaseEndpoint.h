#pragma once
// One database on one server as a database tool works on it.

#include <QHashFunctions>
#include <QString>
#include <QUuid>

namespace orvek {

struct DatabaseEndpoint {
    QUuid serverID; // the saved connection
    QString serverName;
    QString database;

    // "server — database".
    QString label() const { return serverName + QStringLiteral(" \u2014 ") + database; }
    bool operator==(const DatabaseEndpoint&) const = default;
};

inline size_t qHash(const DatabaseEndpoint& e, size_t seed = 0) {
    return qHashMulti(seed, e.serverID, e.serverName, e.database);
}

} // namespace orvek

#pragma once
// SQL Server's deadlock report as a small graph: processes, the lock resources they hold or wait for,
// and an edge per lock; and a circular layout of its nodes for drawing. Pure, any thread.

#include <QMap>
#include <QPointF>
#include <QSizeF>
#include <QString>

#include <expected>
#include <optional>
#include <vector>

namespace orvek {

struct DeadlockProcess {
    QString id;
    std::optional<qint64> spid;
    bool isVictim = false;
    std::optional<QString> loginName;
    std::optional<QString> hostName;
    std::optional<QString> clientApp;
    std::optional<QString> databaseName;
    std::optional<QString> waitResource;
    std::optional<QString> lockMode;
    std::optional<QString> isolationLevel;
    std::optional<QString> inputBuffer;
    bool operator==(const DeadlockProcess&) const = default;
};

struct DeadlockResource {
    QString id;   // r0, r1, ... in document order
    QString kind; // the element's name: keylock, pagelock, objectlock, ...
    std::optional<QString> objectName;
    std::optional<QString> indexName;
    std::optional<QString> mode;
    bool operator==(const DeadlockResource&) const = default;
};

struct DeadlockEdge {
    QString from;
    QString to;
    QString label;
    bool operator==(const DeadlockEdge&) const = default;
};

struct DeadlockGraphError {
    QString message; // the XML reader's description, or "not a deadlock report"
    bool operator==(const DeadlockGraphError&) const = default;
};

struct DeadlockGraph {
    std::vector<DeadlockProcess> processes;
    std::vector<DeadlockResource> resources;
    std::vector<DeadlockEdge> edges;
    bool operator==(const DeadlockGraph&) const = default;

    // Entities are never expanded: a report with a DTD is refused.
    static std::expected<DeadlockGraph, DeadlockGraphError> parse(const QString& xml);
};

struct DeadlockLayout {
    QMap<QString, QPointF> positions; // node centres, y growing downwards
    QSizeF size;

    // Processes and resources interleaved on a circle, the first at the top, clockwise; neighbouring
    // centres at least the node diagonal + 40 apart, a 40-point margin around.
    static DeadlockLayout make(const DeadlockGraph& graph, QSizeF nodeSize);
};

} // namespace orvek

#pragma once

#include "SQLKit/DataEdit/DBObjectName.h"
#include "SQLKit/Dependencies/DependencyObjectType.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <vector>

namespace orvek {

// The objects one object depends on (or that use it), as a directed graph rooted at node 0. Edges
// that would close a cycle are kept but marked, so the other edges always form an acyclic graph.
struct DependencyGraph {
    struct Node {
        int id = 0;
        DBObjectName object;
        std::optional<QString> typeCode;
        int depth = 0;
        QStringList columns;
        std::optional<QString> unresolved;
        bool truncated = false;

        DependencyObjectType type() const { return DependencyObjectTypes::fromCode(typeCode); }
        bool operator==(const Node&) const = default;
    };
    struct Edge {
        int from = 0;
        int to = 0;
        QString how;
        bool isCycle = false;
        bool operator==(const Edge&) const = default;
    };
    struct Point {
        double x = 0;
        double y = 0;
        bool operator==(const Point&) const = default;
    };
    struct TreeItem {
        QString id; // "/0/4": edge indices from the root
        int node = 0;
        QString how;
        bool isCycle = false;
        std::optional<std::vector<TreeItem>> children;
        bool operator==(const TreeItem&) const = default;
    };
    struct TreeGroup {
        QString title;
        std::vector<TreeItem> items;
        bool operator==(const TreeGroup&) const = default;
    };

    std::vector<Node> nodes;
    std::vector<Edge> edges;
    QHash<QString, int> index; // DBObjectName::key() to node id

    DependencyGraph(const DBObjectName& root, const std::optional<QString>& rootType);

    const Node& root() const { return nodes.front(); }
    std::optional<int> node(const DBObjectName& object) const;
    // The id of the object's node, added at `depth` when new; a known node only gains a missing type.
    int add(const DBObjectName& object, const std::optional<QString>& type, int depth);
    void update(int id, const std::function<void(Node&)>& change);
    // Adds the edge, or merges `how` into the existing edge of the same pair.
    void connect(int from, int to, const QString& how);
    // Longest-path layers over the non-cycle edges; ids ascending within a layer.
    std::vector<std::vector<int>> layers() const;
    std::vector<Point> positions(double columnWidth, double rowHeight) const;
    std::vector<TreeGroup> tree() const;

    bool operator==(const DependencyGraph&) const = default;

private:
    bool reaches(int start, int target) const;
    std::vector<TreeItem> itemsUnder(int node, const QString& path, const std::vector<int>& treeEdge) const;
};

} // namespace orvek

#include "SQLKit/Dependencies/DependencyGraph.h"

#include <deque>

using namespace Qt::Literals::StringLiterals;

namespace orvek {

DependencyGraph::DependencyGraph(const DBObjectName& root, const std::optional<QString>& rootType) {
    nodes.push_back(Node{0, root, DependencyObjectTypes::trimmedCode(rootType), 0, {}, std::nullopt, false});
    index.insert(root.key(), 0);
}

std::optional<int> DependencyGraph::node(const DBObjectName& object) const {
    const auto it = index.constFind(object.key());
    if (it == index.constEnd()) return std::nullopt;
    return *it;
}

int DependencyGraph::add(const DBObjectName& object, const std::optional<QString>& type, int depth) {
    if (const auto existing = node(object)) {
        Node& n = nodes[size_t(*existing)];
        if (!n.typeCode) n.typeCode = DependencyObjectTypes::trimmedCode(type);
        return *existing;
    }
    const int id = int(nodes.size());
    nodes.push_back(
        Node{id, object, DependencyObjectTypes::trimmedCode(type), depth, {}, std::nullopt, false});
    index.insert(object.key(), id);
    return id;
}

void DependencyGraph::update(int id, const std::function<void(Node&)>& change) {
    change(nodes[size_t(id)]);
}

bool DependencyGraph::reaches(int start, int target) const {
    std::vector<int> stack = {start};
    std::vector<bool> visited(nodes.size(), false);
    visited[size_t(start)] = true;
    while (!stack.empty()) {
        const int n = stack.back();
        stack.pop_back();
        if (n == target) return true;
        for (const Edge& e : edges)
            if (!e.isCycle && e.from == n && !visited[size_t(e.to)]) {
                visited[size_t(e.to)] = true;
                stack.push_back(e.to);
            }
    }
    return false;
}

void DependencyGraph::connect(int from, int to, const QString& how) {
    for (Edge& e : edges) {
        if (e.from != from || e.to != to) continue;
        if (!how.isEmpty() && !e.how.contains(how)) e.how = e.how.isEmpty() ? how : e.how + u", "_s + how;
        return;
    }
    const bool cycle = from == to || reaches(to, from);
    edges.push_back(Edge{from, to, how, cycle});
}

std::vector<std::vector<int>> DependencyGraph::layers() const {
    std::vector<int> layer(nodes.size(), 0), inDegree(nodes.size(), 0);
    std::vector<std::vector<int>> outgoing(nodes.size()); // edge indices, in edge order
    for (size_t i = 0; i < edges.size(); ++i)
        if (!edges[i].isCycle) {
            ++inDegree[size_t(edges[i].to)];
            outgoing[size_t(edges[i].from)].push_back(int(i));
        }
    std::deque<int> queue;
    for (size_t n = 0; n < nodes.size(); ++n)
        if (inDegree[n] == 0) queue.push_back(int(n));
    while (!queue.empty()) {
        const int n = queue.front();
        queue.pop_front();
        for (int e : outgoing[size_t(n)]) {
            const size_t to = size_t(edges[size_t(e)].to);
            layer[to] = std::max(layer[to], layer[size_t(n)] + 1);
            if (--inDegree[to] == 0) queue.push_back(int(to));
        }
    }
    const int highest = nodes.empty() ? -1 : *std::max_element(layer.begin(), layer.end());
    std::vector<std::vector<int>> out(size_t(highest + 1));
    for (size_t n = 0; n < nodes.size(); ++n)
        out[size_t(layer[n])].push_back(int(n));
    return out;
}

std::vector<DependencyGraph::Point> DependencyGraph::positions(double columnWidth, double rowHeight) const {
    std::vector<Point> out(nodes.size());
    const auto all = layers();
    for (size_t i = 0; i < all.size(); ++i)
        for (size_t j = 0; j < all[i].size(); ++j)
            out[size_t(all[i][j])] = Point{columnWidth * double(i), rowHeight * double(j)};
    return out;
}

std::vector<DependencyGraph::TreeItem> DependencyGraph::itemsUnder(int start, const QString& startPath,
                                                                   const std::vector<int>& treeEdge) const {
    // Built with an explicit stack so a deep graph cannot exhaust the call stack; the items come out
    // in the same order as a recursive walk would give them.
    struct Frame {
        int node;
        QString path;
        std::vector<TreeItem> items;
        std::vector<int> edgeList;
        size_t next = 0;
    };
    auto edgesFrom = [this](int n) {
        std::vector<int> list;
        for (size_t i = 0; i < edges.size(); ++i)
            if (edges[i].from == n) list.push_back(int(i));
        return list;
    };
    std::vector<Frame> stack;
    stack.push_back(Frame{start, startPath, {}, edgesFrom(start)});
    while (true) {
        Frame& top = stack.back();
        if (top.next == top.edgeList.size()) {
            std::vector<TreeItem> done = std::move(top.items);
            stack.pop_back();
            if (stack.empty()) return done;
            TreeItem& parent = stack.back().items.back();
            if (!done.empty()) parent.children = std::move(done);
            continue;
        }
        const int e = top.edgeList[top.next++];
        const Edge& edge = edges[size_t(e)];
        TreeItem item{top.path + u'/' + QString::number(e), edge.to, edge.how, edge.isCycle, std::nullopt};
        const bool expand = !edge.isCycle && treeEdge[size_t(edge.to)] == e;
        const QString path = item.id;
        top.items.push_back(std::move(item));
        if (expand) stack.push_back(Frame{edge.to, path, {}, edgesFrom(edge.to)});
    }
}

std::vector<DependencyGraph::TreeGroup> DependencyGraph::tree() const {
    std::vector<int> treeEdge(nodes.size(), -1);
    for (size_t i = 0; i < edges.size(); ++i) {
        const Edge& e = edges[i];
        if (!e.isCycle && e.to != 0 && treeEdge[size_t(e.to)] < 0) treeEdge[size_t(e.to)] = int(i);
    }
    const std::vector<TreeItem> top = itemsUnder(0, QString(), treeEdge);
    std::vector<TreeGroup> out;
    for (DependencyObjectType type : DependencyObjectTypes::allCases()) {
        TreeGroup group{DependencyObjectTypes::title(type), {}};
        for (const TreeItem& item : top)
            if (nodes[size_t(item.node)].type() == type) group.items.push_back(item);
        if (!group.items.empty()) out.push_back(std::move(group));
    }
    return out;
}

} // namespace orvek

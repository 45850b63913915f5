/*
 * Keeps a first-in, first-out queue of indexes into graph.nodes, starting with the root at 0. A
 * node taken from it is skipped, marked or visited; a visit adds the related objects one level
 * deeper, queues the new ones and connects them. Trouble is written on the node itself, so the
 * walk returns a graph and no error.
 */
#include "AppLogic/DataTools/DependencyWalker.h"

#include "AppLogic/Environment/AppError.h"

#include <deque>

namespace orvek {

using namespace Qt::Literals::StringLiterals;

QCoro::Task<DependencyGraph> DependencyWalker::walk(DBObjectName root, DependencyDirection direction,
                                                    int depth, DependencyReading& reader,
                                                    std::stop_token stop) {
    DependencyGraph graph(root, std::nullopt);
    std::deque<int> queue{0};
    while (!queue.empty() && !stop.stop_requested()) {
        const int id = queue.front();
        queue.pop_front();
        // A copy, since the updates and additions below change the graph it comes from.
        const DependencyGraph::Node node = graph.nodes[std::size_t(id)];
        if (node.unresolved) continue;
        // With a depth of 1, the root at 0 is read and the objects it names, at 1, are marked
        // here.
        if (node.depth >= depth) {
            graph.update(id, [](DependencyGraph::Node& n) { n.truncated = true; });
            continue;
        }
        DependencyVisitResult visit = co_await reader.visit(node.object, direction, id == 0);
        if (!visit) {
            const QString message = userMessage(AppError(visit.error()));
            graph.update(id, [&](DependencyGraph::Node& n) { n.unresolved = message; });
            continue;
        }
        if (!visit->exists) {
            graph.update(id, [](DependencyGraph::Node& n) { n.unresolved = doesNotExist.toString(); });
            continue;
        }
        if (visit->typeCode)
            graph.update(id, [&](DependencyGraph::Node& n) { n.typeCode = visit->typeCode; });
        for (const DependencyRelation& r : visit->relations) {
            // Asked before add, which puts the object in the graph. In a cycle A to B to A, the
            // second A is known: it gets its edge but isn't queued again.
            const bool known = graph.node(r.object).has_value();
            const int to = graph.add(r.object, r.typeCode, node.depth + 1);
            if (!known) {
                graph.update(to, [&](DependencyGraph::Node& n) {
                    n.columns = r.columns;
                    n.unresolved = r.unresolved;
                });
                queue.push_back(to);
            }
            graph.connect(id, to, r.how);
        }
    }
    co_return graph;
}

} // namespace orvek

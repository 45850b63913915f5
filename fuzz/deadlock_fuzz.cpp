// Feeds arbitrary text to the deadlock report reader and lays out what it reads. Checks that neither
// crashes, that every edge joins the last resource read to an owner or waiter, that resource ids are
// numbered in order, and that the layout places every node inside its canvas.
#include "ProfilerCore/DeadlockGraph.h"

#include "FuzzReader.h"

#include <cmath>
#include <cstdint>

using namespace orvek;

namespace {

void check(bool ok, const char* what) {
    if (!ok) fuzz::stop("deadlock_fuzz", what);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
    const QString xml = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    const auto graph = DeadlockGraph::parse(xml);
    if (!graph) {
        check(!graph.error().message.isEmpty(), "a refusal without a message");
        return 0;
    }
    for (std::size_t i = 0; i < graph->resources.size(); ++i)
        check(graph->resources[i].id == QStringLiteral("r") + QString::number(i),
              "resource ids out of order");
    for (const DeadlockEdge& edge : graph->edges) {
        const bool owner = edge.label.startsWith(QStringLiteral("Owner Mode: "));
        const bool waiter = edge.label.startsWith(QStringLiteral("Request Mode: "));
        check(owner || waiter, "an edge of neither kind");
        check((owner ? edge.from : edge.to).startsWith(QLatin1Char('r')), "an edge without its resource");
    }
    const DeadlockLayout layout = DeadlockLayout::make(*graph, QSizeF(120, 60));
    check(layout.positions.size() <= qsizetype(graph->processes.size() + graph->resources.size()),
          "more positions than nodes");
    for (const QPointF& point : layout.positions)
        check(point.x() >= 0 && point.y() >= 0 && point.x() <= layout.size.width() &&
                  point.y() <= layout.size.height(),
              "a node outside the canvas");
    return 0;
}

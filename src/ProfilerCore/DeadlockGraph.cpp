#include "ProfilerCore/DeadlockGraph.h"

#include <QSet>
#include <QXmlStreamReader>

#include <cmath>
#include <numbers>

using namespace Qt::Literals::StringLiterals;

namespace orvek {

namespace {

std::optional<QString> attribute(const QXmlStreamAttributes& attributes, QStringView name) {
    for (const QXmlStreamAttribute& a : attributes)
        if (a.qualifiedName() == name) return a.value().toString(); // exact, letter case included
    return std::nullopt;
}

// An optional sign and digits only.
std::optional<qint64> decimalInteger(const std::optional<QString>& text) {
    if (!text || text->isEmpty()) return std::nullopt;
    qsizetype i = (text->front() == u'+' || text->front() == u'-') ? 1 : 0;
    if (i == text->size()) return std::nullopt;
    for (qsizetype j = i; j < text->size(); ++j)
        if (text->at(j) < u'0' || text->at(j) > u'9') return std::nullopt;
    bool ok = false;
    const qint64 value = text->toLongLong(&ok);
    return ok ? std::optional(value) : std::nullopt;
}

} // namespace

std::expected<DeadlockGraph, DeadlockGraphError> DeadlockGraph::parse(const QString& xml) {
    QXmlStreamReader reader(xml.toUtf8());
    reader.setNamespaceProcessing(false);
    bool sawDeadlock = false;
    DeadlockGraph graph;
    QSet<QString> victims;
    std::vector<QString> path;
    std::optional<QString> inputBuffer;

    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::DTD:
            return std::unexpected(
                DeadlockGraphError{u"a deadlock report has no document type declaration"_s});
        case QXmlStreamReader::StartElement: {
            const QString name = reader.qualifiedName().toString();
            const QString parent = path.empty() ? QString() : path.back();
            path.push_back(name);
            const QXmlStreamAttributes a = reader.attributes();
            if (name == u"deadlock") {
                sawDeadlock = true;
            } else if (name == u"victimProcess") {
                if (const auto id = attribute(a, u"id")) victims.insert(*id);
            } else if (name == u"process" && parent == u"process-list") {
                DeadlockProcess p;
                p.id = attribute(a, u"id").value_or(u"process"_s + QString::number(graph.processes.size()));
                p.spid = decimalInteger(attribute(a, u"spid"));
                p.loginName = attribute(a, u"loginname");
                p.hostName = attribute(a, u"hostname");
                p.clientApp = attribute(a, u"clientapp");
                p.databaseName = attribute(a, u"currentdbname");
                p.waitResource = attribute(a, u"waitresource");
                p.lockMode = attribute(a, u"lockMode");
                p.isolationLevel = attribute(a, u"isolationlevel");
                graph.processes.push_back(std::move(p));
            } else if (name == u"inputbuf") {
                inputBuffer = QString();
            } else if (parent == u"resource-list") {
                graph.resources.push_back({u"r"_s + QString::number(graph.resources.size()), name,
                                           attribute(a, u"objectname"), attribute(a, u"indexname"),
                                           attribute(a, u"mode")});
            } else if (name == u"owner" || name == u"waiter") {
                const auto id = attribute(a, u"id");
                if (!graph.resources.empty() && id) {
                    const QString resource = graph.resources.back().id;
                    const QString mode = attribute(a, u"mode").value_or(u"?"_s);
                    if (name == u"owner")
                        graph.edges.push_back({resource, *id, u"Owner Mode: "_s + mode});
                    else
                        graph.edges.push_back({*id, resource, u"Request Mode: "_s + mode});
                }
            }
            break;
        }
        case QXmlStreamReader::Characters:
            if (inputBuffer) *inputBuffer += reader.text();
            break;
        case QXmlStreamReader::EndElement:
            if (reader.qualifiedName() == u"inputbuf" && inputBuffer) {
                if (!graph.processes.empty()) graph.processes.back().inputBuffer = inputBuffer->trimmed();
                inputBuffer.reset();
            }
            if (!path.empty()) path.pop_back();
            break;
        default:
            break;
        }
    }
    if (reader.hasError()) return std::unexpected(DeadlockGraphError{reader.errorString()});
    if (!sawDeadlock) return std::unexpected(DeadlockGraphError{u"not a deadlock report"_s});
    // Victims are listed before the processes in the server's report: mark them after the whole read.
    for (DeadlockProcess& p : graph.processes)
        p.isVictim = victims.contains(p.id);
    return graph;
}

DeadlockLayout DeadlockLayout::make(const DeadlockGraph& graph, QSizeF nodeSize) {
    const double w = nodeSize.width();
    const double h = nodeSize.height();
    std::vector<QString> order;
    const std::size_t longest = std::max(graph.processes.size(), graph.resources.size());
    for (std::size_t i = 0; i < longest; ++i) {
        if (i < graph.processes.size()) order.push_back(graph.processes[i].id);
        if (i < graph.resources.size()) order.push_back(graph.resources[i].id);
    }
    DeadlockLayout layout;
    const std::size_t n = order.size();
    if (n <= 1) {
        layout.size = QSizeF(w + 80, h + 80);
        if (n == 1) layout.positions.insert(order.front(), QPointF((w + 80) / 2, (h + 80) / 2));
        return layout;
    }
    const double d = std::sqrt(w * w + h * h);
    const double r = std::max(d, (d + 40) / (2 * std::sin(std::numbers::pi / double(n))));
    layout.size = QSizeF(w + 2 * r + 80, h + 2 * r + 80);
    const double cx = layout.size.width() / 2;
    const double cy = layout.size.height() / 2;
    for (std::size_t k = 0; k < n; ++k) {
        const double angle = double(k) * 2 * std::numbers::pi / double(n) - std::numbers::pi / 2;
        layout.positions.insert(order[k], QPointF(cx + r * std::cos(angle), cy + r * std::sin(angle)));
    }
    return layout;
}

} // namespace orvek

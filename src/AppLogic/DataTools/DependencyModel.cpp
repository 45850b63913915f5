/*
 * Runs dependency walks for one root object and publishes the graph, loading state and error
 * through change signals. The setters compare first, so a signal means that the value did change.
 * load takes a number from m_generation before it suspends and publishes only if that number is
 * still the newest, so walks may overlap.
 */
#include "AppLogic/DataTools/DependencyModel.h"

#include "AppLogic/DataTools/DependencyWalker.h"

#include <QPointer>

#include <algorithm>

namespace orvek {

using namespace Qt::Literals::StringLiterals;

DependencyModel::DependencyModel(DBObjectName root, DependencyDirection direction,
                                 std::unique_ptr<DependencyReading> reader, QObject* parent)
    : QObject(parent)
    , m_id(QUuid::createUuid())
    , m_root(std::move(root))
    , m_direction(direction)
    , m_depth(direction == DependencyDirection::dependencies ? 5 : 1)
    , m_reader(std::move(reader)) {}

void DependencyModel::setDepth(int depth) {
    depth = std::clamp(depth, 1, maxDepth);
    if (depth == m_depth) return;
    m_depth = depth;
    Q_EMIT depthChanged();
}

QString DependencyModel::title() const {
    return (m_direction == DependencyDirection::dependencies ? u"Dependencies of "_s : u"Usages of "_s) +
           m_root.displayName();
}

void DependencyModel::setLoading(bool value) {
    if (value == m_isLoading) return;
    m_isLoading = value;
    Q_EMIT isLoadingChanged();
}

void DependencyModel::setError(std::optional<QString> value) {
    if (value == m_error) return;
    m_error = std::move(value);
    Q_EMIT errorChanged();
}

QCoro::Task<> DependencyModel::load(std::stop_token stop) {
    const int generation = ++m_generation;
    setLoading(true);
    QPointer<DependencyModel> self(this);
    // The walk gets the reader by reference, so this copy in the coroutine frame keeps it alive if
    // the model is destroyed meanwhile.
    const std::shared_ptr<DependencyReading> reader = m_reader;
    const DBObjectName root = m_root;
    DependencyGraph graph = co_await DependencyWalker::walk(root, m_direction, m_depth, *reader, stop);
    // With two loads running, the first holds 1 and finds m_generation at 2, so it leaves without
    // touching the loading flag, which now belongs to the second.
    if (!self || generation != self->m_generation) co_return;
    // Taken before the graph is moved into the model.
    const std::optional<QString> trouble = graph.root().unresolved;
    if (self->m_graph != graph) {
        self->m_graph = std::move(graph);
        Q_EMIT self->graphChanged();
    }
    self->setLoading(false);
    if (!trouble)
        self->setError(std::nullopt);
    else if (*trouble == DependencyWalker::doesNotExist)
        self->setError(root.displayName() + u" doesn't exist in "_s + root.database +
                       u" (or this login can't see it)."_s);
    else
        self->setError(trouble);
}

} // namespace orvek

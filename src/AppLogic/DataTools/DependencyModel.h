#pragma once
// One dependency panel: what an object depends on, or what uses it, walked to a chosen depth. Only
// the latest walk publishes; an earlier one runs to its end and is dropped. Main thread only.

#include "AppLogic/DataTools/DependencyReading.h"
#include "SQLKit/Dependencies/DependencyGraph.h"

#include <QObject>
#include <QUuid>

#include <memory>
#include <optional>
#include <stop_token>

namespace orvek {

class DependencyModel : public QObject {
    Q_OBJECT
public:
    static constexpr int maxDepth = 10;

    DependencyModel(DBObjectName root, DependencyDirection direction,
                    std::unique_ptr<DependencyReading> reader, QObject* parent = nullptr);

    const QUuid& id() const { return m_id; }
    const DBObjectName& root() const { return m_root; }
    DependencyDirection direction() const { return m_direction; }
    // Within 1...maxDepth: a value outside takes the nearest bound. Starts at 5 for dependencies and
    // 1 for usages; a change reads nothing until the next load.
    int depth() const { return m_depth; }
    void setDepth(int depth);
    const std::optional<DependencyGraph>& graph() const { return m_graph; }
    bool isLoading() const { return m_isLoading; }
    const std::optional<QString>& error() const { return m_error; }
    // "Dependencies of dbo.Orders", "Usages of dbo.Orders".
    QString title() const;

    // Walks at the current depth and publishes the graph, and the root's trouble as the error. A
    // stop request ends the walk early; its partial graph is published.
    QCoro::Task<> load(std::stop_token stop = {});

Q_SIGNALS:
    void depthChanged();
    void graphChanged();
    void isLoadingChanged();
    void errorChanged();

private:
    void setLoading(bool value);
    void setError(std::optional<QString> value);

    const QUuid m_id;
    const DBObjectName m_root;
    const DependencyDirection m_direction;
    int m_depth;
    std::optional<DependencyGraph> m_graph;
    bool m_isLoading = false;
    std::optional<QString> m_error;
    // Shared with walks in flight, which may outlive the model.
    const std::shared_ptr<DependencyReading> m_reader;
    int m_generation = 0;
};

} // namespace orvek

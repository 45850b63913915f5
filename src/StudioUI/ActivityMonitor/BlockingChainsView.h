#pragma once
// The blocking chains beside the sessions table: one tree per head blocker (or per circle of
// sessions blocking each other), each node with its session's login, program and wait type, the
// count a head blocker holds up and the sessions caught in a circle. A click on a node names its
// session. Which nodes are open is remembered by session id, so a refresh keeps them open.

#include "AppLogic/ActivityMonitor/BlockingChain.h"
#include "AppLogic/ActivityMonitor/MonitorQueries.h"

#include <QHash>
#include <QSet>
#include <QWidget>

#include <vector>

class QLabel;
class QTreeWidget;
class QTreeWidgetItem;

namespace orvek {

class BlockingChainsView : public QWidget {
    Q_OBJECT
public:
    enum Role {
        sessionIDRole = Qt::UserRole + 1,
        summaryRole,
        rootRole,
        // "blocks N" on a root that holds others up; 0 elsewhere.
        blocksRole,
        cycleRole,
    };

    explicit BlockingChainsView(QWidget* parent = nullptr);

    // `processes` are all the sessions, listed or not: they describe the nodes.
    void setChains(const std::vector<BlockingNode>& roots, const std::vector<MonitorProcess>& processes);

    const std::vector<BlockingNode>& roots() const { return m_roots; }
    QTreeWidget* tree() const { return m_tree; }
    QLabel* emptyLabel() const { return m_empty; }
    // The sessions whose nodes are open.
    const QSet<int>& expandedSessions() const { return m_expanded; }
    // The item of a session's node, or null.
    QTreeWidgetItem* itemFor(int sessionID) const;
    // A node as words: "★ 55 app · SalesApp blocks 2 cycle", the marks named.
    static QString rowText(const QTreeWidgetItem* item);

Q_SIGNALS:
    void sessionClicked(int sessionID);

private:
    void rebuild();
    QTreeWidgetItem* add(const BlockingNode& node, QTreeWidgetItem* parent, bool root);

    QLabel* m_empty = nullptr;
    QTreeWidget* m_tree = nullptr;
    std::vector<BlockingNode> m_roots;
    QHash<int, QString> m_summaries;
    QSet<int> m_expanded;
    bool m_building = false;
};

} // namespace orvek

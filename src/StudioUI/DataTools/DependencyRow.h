#pragma once
// One row of the dependency sheet's tree: the object's type symbol in its tint, its shown name, how
// it is referenced, and its marks (cycle, unresolved, not followed, the columns involved). The rows
// are items of a QTreeWidget carrying those facts in their roles; this delegate draws them.

#include "SQLKit/Dependencies/DependencyGraph.h"

#include <QStyledItemDelegate>

class QTreeWidgetItem;

namespace orvek {

class DependencyRow : public QStyledItemDelegate {
    Q_OBJECT
public:
    enum Role {
        itemIDRole = Qt::UserRole, // the tree item's id ("/0/3"); absent on a group header
        nodeRole,                  // the graph node id
        howRole,
        cycleRole,
        unresolvedRole, // absent when resolved
        truncatedRole,
        columnsRole, // joined with ", "
        typeRole,    // the display type, as an int
    };

    using QStyledItemDelegate::QStyledItemDelegate;

    // Writes the row of `item` into `row`.
    static void fill(QTreeWidgetItem* row, const DependencyGraph& graph,
                     const DependencyGraph::TreeItem& item);
    // The texts the row shows, in order: the name, how, "cycle", "unresolved: …", "not followed
    // (depth cap)", the columns; each mark only when it applies.
    static QStringList texts(const QTreeWidgetItem* row);

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

} // namespace orvek

#pragma once
// The object explorer's list: a one-column QTableView over the flat rows, headers hidden, without
// expansion of its own (the rows draw their chevrons and the explorer model expands). A table rather
// than a tree view: its rows are placed by the vertical header, which changes of the rows leave at
// one height each, so a filter over hundreds of thousands of rows lays out none of them again. The
// explorer view holding the list takes the keys it acts on through an event filter; the rest reach
// the list. Return and double clicks ask for the
// primary action, a right click for the context menu of the ids it is opened for. Copy puts the
// selected nodes' names on the clipboard as a drag carries them: an object's quoted name, any other
// node's title, joined by ", ".

#include "AppLogic/Explorer/ObjectExplorerModel.h"
#include "OrvekUI/Commands/EditCommand.h"

#include <QPointer>
#include <QTableView>

class QVariantAnimation;

namespace orvek {

class ExplorerRowModel;

class ExplorerTreeView : public QTableView, public EditCommandTarget {
    Q_OBJECT
public:
    ExplorerTreeView(ObjectExplorerModel* explorer, QWidget* parent = nullptr);

    ExplorerRowModel* rows() const { return m_rows; }
    // The ids of the selected rows, in row order.
    QStringList selectedIDs() const;
    void selectOnly(const QString& id);
    // The ids a context menu at a row is for: the selection when the row is selected, else the row.
    QStringList menuIDs(int row) const;
    // The geometry of a row, for tests and the popover anchor.
    QRect rowRect(int row) const;
    double pulseOpacity() const { return m_pulse; }
    // Every row has the one row height: no error line shows.
    bool uniformRowHeights() const { return m_uniform; }
    // The selected nodes' names as Copy puts them on the clipboard; empty when no node is selected.
    QString copyText() const;
    bool performEdit(EditCommand command) override;

Q_SIGNALS:
    // Retry was pressed on the error row of a node whose load failed.
    void retryRequested(const ExplorerNode& node);
    void primaryAction(const QStringList& ids);
    void contextMenuRequested(const QStringList& ids, const QPoint& globalPos);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    void startDrag(Qt::DropActions supported) override;
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void updateGeometries() override;

private:
    void updatePulse();
    // Gives each error line the height it wraps to and every other row the one row height.
    void fitRowHeights();

    QPointer<ObjectExplorerModel> m_explorer;
    ExplorerRowModel* m_rows = nullptr;
    QVariantAnimation* m_pulseAnimation = nullptr;
    double m_pulse = 1.0;
    bool m_relayoutPending = false; // the rows changed since the last sync
    bool m_uniform = true;
    bool m_fitted = false; // some rows were given another height than the one row height
};

} // namespace orvek

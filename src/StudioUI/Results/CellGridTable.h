#pragma once
// The table under both grids, the read-only result grid and the editable one: its own selection
// stays off and a GridCellSelector chooses the cells. Single clicks and drags go to the selector,
// a press on a row number selects the row (a drag over the row numbers extends it), the cell keys
// move the active cell as in a spreadsheet (Shift extends), Ctrl+A and the corner button select
// everything, moving a column clears the selection, and the grid's own keys win over the window's shortcuts
// while the table has the focus. What a right press, a double click, the context menu and the grid's own keys
// do is the grid's: subclasses say it through the hooks below. Of the Edit commands every grid takes
// Select All; the others are each grid's own.

#include "OrvekUI/Commands/EditCommand.h"

#include <QTableView>

class QAbstractItemDelegate;
class QKeyEvent;
class QMenu;

namespace orvek {

class GridCellSelector;

class CellGridTable : public QTableView, public EditCommandTarget {
    Q_OBJECT
public:
    explicit CellGridTable(QWidget* parent = nullptr);

    // Sets the table up as a grid over `model`: `rowNumbers` as its vertical header (19 points a
    // row), cells drawn by `delegate`, movable and clickable column headers, and `selector` (held
    // by the grid, which outlives the table) choosing the cells.
    void showAsGrid(GridCellSelector& selector, QHeaderView* rowNumbers, QAbstractItemModel* model,
                    QAbstractItemDelegate* delegate);
    GridCellSelector* selector() const { return m_selector; }

    // Caps Lock is not among Qt's modifiers: read from the platform's own key state.
    static bool capsLock(const QKeyEvent& event);
    // The keys that move the selector's active cell as in a spreadsheet: an arrow one cell (with
    // Ctrl to the grid's edge that way), Home and End to the row's first and last cell (with Ctrl
    // to the grid's first and last cell), Page Up and Page Down a page of rows, the view following
    // by the same page. Shift extends the selection from its anchor. An arrow with Alt, Meta or
    // Caps Lock, and any other chord, is not a cell move.
    static bool isCellMove(const QKeyEvent& event);
    static void moveCell(QTableView& table, GridCellSelector& selector, const QKeyEvent& event);
    // The rows a page key moves: the rows the viewport shows whole, at least one.
    static int pageRows(const QTableView& table);

    bool performEdit(EditCommand command) override;

public Q_SLOTS:
    void selectAll() override;

protected:
    // Whether the grid takes keys now at all; while it does not, a key press is left to whoever
    // passed it on (the in-place editor's Return, for one).
    virtual bool takesKeys() const { return true; }
    // The grid's own keys beyond the cell moves and Ctrl+A, and what they do.
    virtual bool isGridKey(const QKeyEvent& event) const = 0;
    virtual void gridKey(const QKeyEvent& event) = 0;
    // An Edit command other than Select All, while the grid takes keys; false: the grid has none.
    virtual bool gridEdit(EditCommand command) = 0;
    // A left press at a viewport point; by default the selector's.
    virtual void pressCell(QPoint point, Qt::KeyboardModifiers modifiers);
    // A right press on a cell (row and column may be -1 outside the cells).
    virtual void rightPressed(int row, int column);
    virtual void cellDoubleClicked(int row, int column) = 0;
    // The grid's menu made ready for a cell, or none.
    virtual QMenu* menuFor(int row, int column) = 0;

    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    // A key the grid takes, or none (the table's own handling).
    bool takes(const QKeyEvent& event) const;

    GridCellSelector* m_selector = nullptr;
};

} // namespace orvek

#pragma once
// The table of a result grid: single clicks and drags go to the grid's cell selector, row numbers
// select rows, the cell keys move the active cell (Shift extends), Ctrl+C and Shift+Ctrl+C copy,
// Ctrl+F asks the host for its find bar, the corner button and Ctrl+A select everything.

#include <QPointer>
#include <QTableView>

class QKeyEvent;

namespace orvek {

class GridCellSelector;
class ResultGridView;

class ResultTableView : public QTableView {
    Q_OBJECT
public:
    explicit ResultTableView(ResultGridView* grid, QWidget* parent = nullptr);

    // Caps Lock is not among Qt's modifiers: read from the platform's own key state.
    static bool capsLock(const QKeyEvent& event);
    // Shared with the editable grid's table, the keys that move the selector's active cell as in a
    // spreadsheet: an arrow one cell (with Ctrl to the grid's edge that way), Home and End to the
    // row's first and last cell (with Ctrl to the grid's first and last cell), Page Up and Page Down
    // a page of rows, the view following by the same page. Shift extends the selection from its
    // anchor. An arrow with Alt, Meta or Caps Lock, and any other chord, is not a cell move.
    static bool isCellMove(const QKeyEvent& event);
    static void moveCell(QTableView& table, GridCellSelector& selector, const QKeyEvent& event);
    // The rows a page key moves: the rows the viewport shows whole, at least one.
    static int pageRows(const QTableView& table);

public Q_SLOTS:
    void selectAll() override;

protected:
    bool event(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    // The key the grid takes, or none (the table's own handling).
    bool handles(const QKeyEvent& event) const;

    QPointer<ResultGridView> m_grid;
};

} // namespace orvek

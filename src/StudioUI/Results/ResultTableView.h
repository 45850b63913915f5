#pragma once
// The table of a result grid: the cells, row numbers, cell keys and Ctrl+A of every cell grid
// (CellGridTable); Ctrl+C (and Copy) and Shift+Ctrl+C copy, Ctrl+F asks the host for its find bar, a double
// click opens the cell's whole value and a right click opens the grid's menu.

#include "StudioUI/Results/CellGridTable.h"

#include <QPointer>

namespace orvek {

class ResultGridView;

class ResultTableView : public CellGridTable {
    Q_OBJECT
public:
    explicit ResultTableView(ResultGridView* grid, QWidget* parent = nullptr);

protected:
    bool isGridKey(const QKeyEvent& event) const override;
    void gridKey(const QKeyEvent& event) override;
    bool gridEdit(EditCommand command) override;
    void rightPressed(int row, int column) override;
    void cellDoubleClicked(int row, int column) override;
    QMenu* menuFor(int row, int column) override;

private:
    QPointer<ResultGridView> m_grid;
};

} // namespace orvek

#pragma once
// The table of the editable grid: the cells, row numbers, cell keys and Ctrl+A of every cell grid
// (CellGridTable). Its own keys: Return or Enter edits the current cell, Space toggles a bit cell,
// Ctrl+Backspace or Ctrl+Delete marks the selected rows deleted, and the chords Ctrl+S (apply),
// Ctrl+0 (NULL), Ctrl+Z, Ctrl+Shift+Z, Ctrl+C, Ctrl+Shift+C and Ctrl+V, and Ctrl+F when the grid
// offers find; none while the in-place editor is open. The Edit menu's Undo, Redo, Copy and Paste
// do what their chords do. Double clicks edit, a click on a check box toggles it, a right click
// opens the grid's menu.

#include "StudioUI/Results/CellGridTable.h"

#include <QPointer>

namespace orvek {

class EditableGridView;

class EditableGridTable : public CellGridTable {
    Q_OBJECT
public:
    EditableGridTable(EditableGridView* grid, QWidget* parent);

protected:
    bool takesKeys() const override;
    bool isGridKey(const QKeyEvent& event) const override;
    void gridKey(const QKeyEvent& event) override;
    bool gridEdit(EditCommand command) override;
    void pressCell(QPoint point, Qt::KeyboardModifiers modifiers) override;
    void cellDoubleClicked(int row, int column) override;
    QMenu* menuFor(int row, int column) override;
    void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override;

private:
    QPointer<EditableGridView> m_grid;
};

} // namespace orvek

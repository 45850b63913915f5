#pragma once
// The table of the editable grid. Keys: Return or Enter edits the current cell, Space toggles a bit
// cell, the cell keys (arrows, Ctrl+arrows, Home, End, Page Up, Page Down) move the cell cursor
// (Shift extends), Ctrl+Backspace or Ctrl+Delete marks the
// selected rows deleted, and the chords Ctrl+S (apply), Ctrl+0 (NULL), Ctrl+Z, Ctrl+Shift+Z,
// Ctrl+C, Ctrl+Shift+C, Ctrl+V and Ctrl+A, which win over the window's shortcuts while the table
// has the focus. Single clicks and drags go to the cell selector, double clicks edit, a click on a
// check box toggles it, a right click opens the grid's menu.

#include <QPointer>
#include <QTableView>

namespace orvek {

class EditableGridView;

class EditableGridTable : public QTableView {
    Q_OBJECT
public:
    EditableGridTable(EditableGridView* grid, QWidget* parent);

public Q_SLOTS:
    void selectAll() override;

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override;

private:
    bool handles(const QKeyEvent& event) const;

    QPointer<EditableGridView> m_grid;
};

} // namespace orvek

#include "StudioUI/Results/EditableGridTable.h"

#include "AppLogic/Results/GridEditModel.h"
#include "StudioUI/Results/EditableGridDelegate.h"
#include "StudioUI/Results/EditableGridView.h"

#include <QKeyEvent>

namespace orvek {

namespace {

bool isBit(const EditableGridView& grid, int column) {
    GridEditModel* editor = grid.editor();
    if (!editor) return false;
    const auto edit = editor->editColumn(column);
    return edit && edit->family().kind == EditTypeFamily::Kind::bit;
}

} // namespace

EditableGridTable::EditableGridTable(EditableGridView* grid, QWidget* parent)
    : CellGridTable(parent)
    , m_grid(grid) {}

bool EditableGridTable::takesKeys() const {
    // A key the open in-place editor passed on (its Return, which commits it) is not the grid's:
    // taken, it would start a second edit of the same cell while the first is still open.
    return state() != EditingState;
}

bool EditableGridTable::isGridKey(const QKeyEvent& event) const {
    if (!m_grid) return false;
    const Qt::KeyboardModifiers mods = event.modifiers() & ~Qt::KeypadModifier;
    // Caps Lock counts as a modifier for the plain keys: they then take the table's own handling.
    const bool caps = capsLock(event);
    const int key = event.key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) return mods == Qt::NoModifier && !caps;
    if (key == Qt::Key_Space)
        return mods == Qt::NoModifier && !caps && isBit(*m_grid, m_grid->focusedColumn());
    if (key == Qt::Key_Backspace || key == Qt::Key_Delete) return mods == Qt::ControlModifier;
    if (key == Qt::Key_F) return mods == Qt::ControlModifier && !caps && m_grid->offersFind();
    const bool ctrl = mods == Qt::ControlModifier;
    const bool ctrlShift = mods == (Qt::ControlModifier | Qt::ShiftModifier);
    switch (key) {
    case Qt::Key_S:
    case Qt::Key_0:
    case Qt::Key_V:
        return ctrl;
    case Qt::Key_Z:
    case Qt::Key_C:
        return ctrl || ctrlShift;
    default:
        return false;
    }
}

void EditableGridTable::gridKey(const QKeyEvent& event) {
    if (!m_grid) return;
    const bool shift = event.modifiers().testFlag(Qt::ShiftModifier);
    switch (event.key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        if (const int row = m_grid->currentRow(); row >= 0) m_grid->edit(row, m_grid->focusedColumn());
        break;
    case Qt::Key_Backspace:
    case Qt::Key_Delete:
        if (auto ids = m_grid->selectedIDs(); !ids.empty()) m_grid->deleteRows(ids);
        break;
    case Qt::Key_S:
        m_grid->apply();
        break;
    case Qt::Key_0:
        m_grid->setNullOnSelection();
        break;
    case Qt::Key_Z:
        if (shift)
            m_grid->redo();
        else
            m_grid->undo();
        break;
    case Qt::Key_C:
        m_grid->copyRows(shift);
        break;
    case Qt::Key_V:
        m_grid->paste();
        break;
    case Qt::Key_F:
        Q_EMIT m_grid->findRequested();
        break;
    }
}

bool EditableGridTable::gridEdit(EditCommand command) {
    if (!m_grid) return false;
    switch (command) {
    case EditCommand::undo:
        m_grid->undo();
        return true;
    case EditCommand::redo:
        m_grid->redo();
        return true;
    case EditCommand::copy:
        m_grid->copyRows(false);
        return true;
    case EditCommand::paste:
        m_grid->paste();
        return true;
    default:
        return false; // rows are deleted with their own chord, never cut
    }
}

void EditableGridTable::pressCell(QPoint p, Qt::KeyboardModifiers modifiers) {
    if (state() == EditingState) setFocus(); // ends the in-place edit, which commits
    CellGridTable::pressCell(p, modifiers);
    if (!m_grid) return;
    // A click on a check box also toggles it.
    const int row = rowAt(p.y());
    const int column = columnAt(p.x());
    if (row >= 0 && column >= 0 && modifiers == Qt::NoModifier && isBit(*m_grid, column) &&
        EditableGridDelegate::checkRect(visualRect(model()->index(row, column))).contains(p))
        m_grid->toggleBit(row, column);
}

void EditableGridTable::cellDoubleClicked(int row, int column) {
    // A double click on a check box is two toggles already.
    if (m_grid && !isBit(*m_grid, column)) m_grid->doubleClicked(row, column);
}

QMenu* EditableGridTable::menuFor(int row, int column) {
    if (!m_grid) return nullptr;
    m_grid->setClicked(row, column);
    m_grid->updateMenu();
    return m_grid->menu();
}

void EditableGridTable::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) {
    // Tab ends the edit like Return: the grid has no edit triggers of its own to move on with.
    const bool move =
        hint == QAbstractItemDelegate::EditNextItem || hint == QAbstractItemDelegate::EditPreviousItem;
    QTableView::closeEditor(editor, move ? QAbstractItemDelegate::NoHint : hint);
    if (m_grid) m_grid->endEdit();
    setFocus();
}

} // namespace orvek

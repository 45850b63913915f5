/*
 * Turns the table's key, mouse and context-menu events into calls on its grid, and leaves the rest
 * to QTableView. handles() decides which keys belong to the grid; event() asks it in order to
 * claim a key ahead of window shortcuts, and keyPressEvent() asks it again before acting, so a new
 * key has to go into both handles() and the switch. Left-button press, move and release feed the
 * grid's selector in that order. While an in-place editor is open the table takes no grid keys,
 * and closeEditor() ends that phase, tells the grid and takes the focus back.
 */
#include "StudioUI/DataTabs/EditableGridTable.h"

#include "AppLogic/Results/GridEditModel.h"
#include "StudioUI/DataTabs/EditableGridDelegate.h"
#include "StudioUI/DataTabs/EditableGridView.h"
#include "StudioUI/Results/ResultTableView.h"

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>

namespace orvek {

namespace {

// False also when the grid has no edit model or the model gives no edit column, so such a cell
// takes Space and double clicks like a non-bit one.
bool isBit(const EditableGridView& grid, int column) {
    GridEditModel* editor = grid.editor();
    if (!editor) return false;
    const auto edit = editor->editColumn(column);
    return edit && edit->family().kind == EditTypeFamily::Kind::bit;
}

} // namespace

EditableGridTable::EditableGridTable(EditableGridView* grid, QWidget* parent)
    : QTableView(parent)
    , m_grid(grid) {}

bool EditableGridTable::handles(const QKeyEvent& event) const {
    if (!m_grid) return false;
    // Without the keypad flag, Ctrl+0 on the number pad compares equal to plain Ctrl below, and
    // keypad Enter counts as unmodified.
    const Qt::KeyboardModifiers mods = event.modifiers() & ~Qt::KeypadModifier;
    // Caps Lock counts as a modifier for the plain keys: they then take the table's own handling.
    const bool caps = ResultTableView::capsLock(event);
    const int key = event.key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) return mods == Qt::NoModifier && !caps;
    if (key == Qt::Key_Space)
        return mods == Qt::NoModifier && !caps && isBit(*m_grid, m_grid->focusedColumn());
    // Comes before the chords because isCellMove() judges modifiers itself, Shift and Ctrl
    // included.
    if (ResultTableView::isCellMove(event)) return true;
    if (key == Qt::Key_Backspace || key == Qt::Key_Delete) return mods == Qt::ControlModifier;
    // Whole-set comparisons, not flag tests: Ctrl+Alt+S equals neither value and is left to the
    // base class.
    const bool ctrl = mods == Qt::ControlModifier;
    const bool ctrlShift = mods == (Qt::ControlModifier | Qt::ShiftModifier);
    switch (key) {
    case Qt::Key_S:
    case Qt::Key_0:
    case Qt::Key_V:
    case Qt::Key_A:
        return ctrl;
    case Qt::Key_Z:
    case Qt::Key_C:
        return ctrl || ctrlShift;
    default:
        return false;
    }
}

bool EditableGridTable::event(QEvent* event) {
    // Before the window's Save and Undo while the table has the focus.
    if (event->type() == QEvent::ShortcutOverride && state() != EditingState &&
        handles(*static_cast<QKeyEvent*>(event))) {
        // Accepting a ShortcutOverride makes Qt deliver the key as a normal key press instead of
        // firing a shortcut; the action itself runs in keyPressEvent().
        event->accept();
        return true;
    }
    return QTableView::event(event);
}

void EditableGridTable::keyPressEvent(QKeyEvent* event) {
    // A key the open in-place editor passed on (its Return, which commits it) is not the grid's:
    // taken, it would start a second edit of the same cell while the first is still open.
    if (state() == EditingState) {
        event->ignore();
        return;
    }
    // handles() is false without a grid, so the code below may use m_grid unchecked.
    if (!handles(*event)) {
        QTableView::keyPressEvent(event);
        return;
    }
    if (ResultTableView::isCellMove(*event)) {
        ResultTableView::moveCell(*this, m_grid->selector(), *event);
        event->accept();
        return;
    }
    // Shift can be set here just for Z and C: handles() refuses it for the other keys in the
    // switch, and cell moves have already returned.
    const bool shift = event->modifiers().testFlag(Qt::ShiftModifier);
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        // With no current row the key does nothing but is still accepted below.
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
    case Qt::Key_A:
        selectAll();
        break;
    }
    event->accept();
}

// Replaces the base slot, so Ctrl+A and outside callers select through the grid's selector, not
// QTableView's own selection.
void EditableGridTable::selectAll() {
    if (m_grid) m_grid->selector().selectAll();
}

void EditableGridTable::mousePressEvent(QMouseEvent* event) {
    if (!m_grid) {
        QTableView::mousePressEvent(event);
        return;
    }
    const QPoint p = event->position().toPoint();
    // Swallowed so that QTableView does not change the selection; the menu comes from
    // contextMenuEvent().
    if (event->button() == Qt::RightButton) {
        event->accept();
        return;
    }
    if (event->button() == Qt::LeftButton) {
        if (state() == EditingState) setFocus(); // ends the in-place edit, which commits
        m_grid->selector().press(p, event->modifiers());
        // A click on a check box also toggles it.
        const int row = rowAt(p.y());
        const int column = columnAt(p.x());
        // rowAt() and columnAt() give -1 beyond the last row or column, so a click on the empty
        // area toggles nothing. With Shift or Ctrl held, the click goes to the selector alone.
        if (row >= 0 && column >= 0 && event->modifiers() == Qt::NoModifier && isBit(*m_grid, column) &&
            EditableGridDelegate::checkRect(visualRect(model()->index(row, column))).contains(p))
            m_grid->toggleBit(row, column);
        event->accept();
        return;
    }
    QTableView::mousePressEvent(event);
}

void EditableGridTable::mouseMoveEvent(QMouseEvent* event) {
    // Tests buttons(), the buttons held down, because button() is NoButton in a move event.
    if (m_grid && event->buttons().testFlag(Qt::LeftButton)) {
        m_grid->selector().drag(event->position().toPoint());
        event->accept();
        return;
    }
    QTableView::mouseMoveEvent(event);
}

void EditableGridTable::mouseReleaseEvent(QMouseEvent* event) {
    if (m_grid && event->button() == Qt::LeftButton) {
        m_grid->selector().release();
        event->accept();
        return;
    }
    QTableView::mouseReleaseEvent(event);
}

void EditableGridTable::mouseDoubleClickEvent(QMouseEvent* event) {
    if (!m_grid || event->button() != Qt::LeftButton) {
        QTableView::mouseDoubleClickEvent(event);
        return;
    }
    const QPoint p = event->position().toPoint();
    const int column = columnAt(p.x());
    // A double click on a check box is two toggles already.
    if (!isBit(*m_grid, column)) m_grid->doubleClicked(rowAt(p.y()), column);
    event->accept();
}

void EditableGridTable::contextMenuEvent(QContextMenuEvent* event) {
    if (!m_grid) return;
    const QPoint p = event->pos();
    // The cell is recorded before updateMenu(), which takes no position of its own. Row and column
    // are -1 off the cells.
    m_grid->setClicked(rowAt(p.y()), columnAt(p.x()));
    m_grid->updateMenu();
    m_grid->menu()->popup(event->globalPos());
    event->accept();
}

void EditableGridTable::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) {
    // Tab ends the edit like Return: the grid has no edit triggers of its own to move on with.
    const bool move =
        hint == QAbstractItemDelegate::EditNextItem || hint == QAbstractItemDelegate::EditPreviousItem;
    // NoHint stops the base class from opening an editor in the neighbouring cell; other hints,
    // such as reverting, pass unchanged. The base call comes first, so the view has left its
    // editing state when the grid hears endEdit().
    QTableView::closeEditor(editor, move ? QAbstractItemDelegate::NoHint : hint);
    if (m_grid) m_grid->endEdit();
    setFocus();
}

} // namespace orvek

#include "StudioUI/Results/ResultTableView.h"

#include "StudioUI/Results/GridCellSelector.h"
#include "StudioUI/Results/ResultGridView.h"

#include <QContextMenuEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QScrollBar>

#include <algorithm>

namespace orvek {

namespace {
constexpr quint32 x11LockMask = 0x2;
} // namespace

bool ResultTableView::isCellMove(const QKeyEvent& event) {
    const Qt::KeyboardModifiers mods = event.modifiers() & ~Qt::KeypadModifier;
    const Qt::KeyboardModifiers shiftless = mods & ~Qt::ShiftModifier;
    switch (event.key()) {
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down:
        return (shiftless == Qt::NoModifier || shiftless == Qt::ControlModifier) && !capsLock(event);
    case Qt::Key_Home:
    case Qt::Key_End:
        return shiftless == Qt::NoModifier || shiftless == Qt::ControlModifier;
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
        // Ctrl+Page Up and Ctrl+Page Down stay the window's (tab switching).
        return shiftless == Qt::NoModifier;
    default:
        return false;
    }
}

int ResultTableView::pageRows(const QTableView& table) {
    const int rowHeight = std::max(1, table.verticalHeader()->defaultSectionSize());
    return std::max(1, table.viewport()->height() / rowHeight);
}

void ResultTableView::moveCell(QTableView& table, GridCellSelector& selector, const QKeyEvent& event) {
    const GridCellSelection& cells = selector.cells();
    if (cells.rowCount() == 0 || cells.columnCount() == 0) return;
    const bool extend = event.modifiers().testFlag(Qt::ShiftModifier);
    const bool edge = event.modifiers().testFlag(Qt::ControlModifier);
    const GridCell from = cells.cursor().value_or(GridCell{0, 0});
    const std::int64_t lastRow = cells.rowCount() - 1;
    const std::int64_t lastColumn = cells.columnCount() - 1;
    GridCell to = from;
    switch (event.key()) {
    case Qt::Key_Left:
        to.column = edge ? 0 : from.column - 1;
        break;
    case Qt::Key_Right:
        to.column = edge ? lastColumn : from.column + 1;
        break;
    case Qt::Key_Up:
        to.row = edge ? 0 : from.row - 1;
        break;
    case Qt::Key_Down:
        to.row = edge ? lastRow : from.row + 1;
        break;
    case Qt::Key_Home:
        to = {edge ? 0 : from.row, 0};
        break;
    case Qt::Key_End:
        to = {edge ? lastRow : from.row, lastColumn};
        break;
    case Qt::Key_PageUp:
    case Qt::Key_PageDown: {
        const int page = pageRows(table);
        const int sign = event.key() == Qt::Key_PageDown ? 1 : -1;
        to.row = std::clamp<std::int64_t>(from.row + sign * page, 0, lastRow);
        // The view turns the same page, so the active cell keeps its place on screen; the move's
        // own scrolling then only corrects at the grid's ends.
        QScrollBar* bar = table.verticalScrollBar();
        const int step = table.verticalScrollMode() == QAbstractItemView::ScrollPerItem
                             ? page
                             : page * table.verticalHeader()->defaultSectionSize();
        bar->setValue(bar->value() + sign * step);
        break;
    }
    default:
        return;
    }
    selector.move(to.row - from.row, to.column - from.column, extend);
}

ResultTableView::ResultTableView(ResultGridView* grid, QWidget* parent)
    : QTableView(parent)
    , m_grid(grid) {}

bool ResultTableView::capsLock(const QKeyEvent& event) {
    return (event.nativeModifiers() & x11LockMask) != 0;
}

bool ResultTableView::handles(const QKeyEvent& event) const {
    if (!m_grid) return false;
    const Qt::KeyboardModifiers mods = event.modifiers() & ~Qt::KeypadModifier;
    const int key = event.key();
    if (isCellMove(event)) return true;
    if (key == Qt::Key_F) return mods == Qt::ControlModifier && !capsLock(event) && bool(m_grid->onFind);
    if (key == Qt::Key_C)
        return mods == Qt::ControlModifier || mods == (Qt::ControlModifier | Qt::ShiftModifier);
    if (key == Qt::Key_A) return mods == Qt::ControlModifier;
    return false;
}

bool ResultTableView::event(QEvent* event) {
    // The grid's keys win over window shortcuts while the table has the focus.
    if (event->type() == QEvent::ShortcutOverride && handles(*static_cast<QKeyEvent*>(event))) {
        event->accept();
        return true;
    }
    return QTableView::event(event);
}

void ResultTableView::keyPressEvent(QKeyEvent* event) {
    if (!handles(*event)) {
        QTableView::keyPressEvent(event);
        return;
    }
    const bool shift = event->modifiers().testFlag(Qt::ShiftModifier);
    if (isCellMove(*event)) {
        moveCell(*this, m_grid->selector(), *event);
        event->accept();
        return;
    }
    switch (event->key()) {
    case Qt::Key_F:
        m_grid->onFind();
        break;
    case Qt::Key_C:
        m_grid->copyRows(shift ? CopyFormat::tsvHeader : CopyFormat::tsv);
        break;
    case Qt::Key_A:
        selectAll();
        break;
    }
    event->accept();
}

void ResultTableView::selectAll() {
    if (m_grid) m_grid->selector().selectAll();
}

void ResultTableView::mousePressEvent(QMouseEvent* event) {
    if (!m_grid) {
        QTableView::mousePressEvent(event);
        return;
    }
    const QPoint p = event->position().toPoint();
    if (event->button() == Qt::RightButton) {
        m_grid->setClicked(rowAt(p.y()), columnAt(p.x()));
        event->accept();
        return;
    }
    if (event->button() == Qt::LeftButton) {
        // Single clicks belong to the selector; the table's own handling never runs for them.
        m_grid->selector().press(p, event->modifiers());
        event->accept();
        return;
    }
    QTableView::mousePressEvent(event);
}

void ResultTableView::mouseMoveEvent(QMouseEvent* event) {
    if (m_grid && event->buttons().testFlag(Qt::LeftButton)) {
        m_grid->selector().drag(event->position().toPoint());
        event->accept();
        return;
    }
    QTableView::mouseMoveEvent(event);
}

void ResultTableView::mouseReleaseEvent(QMouseEvent* event) {
    if (m_grid && event->button() == Qt::LeftButton) {
        m_grid->selector().release();
        event->accept();
        return;
    }
    QTableView::mouseReleaseEvent(event);
}

void ResultTableView::mouseDoubleClickEvent(QMouseEvent* event) {
    if (!m_grid || event->button() != Qt::LeftButton) {
        QTableView::mouseDoubleClickEvent(event);
        return;
    }
    const QPoint p = event->position().toPoint();
    m_grid->openCell(rowAt(p.y()), columnAt(p.x()));
    event->accept();
}

void ResultTableView::contextMenuEvent(QContextMenuEvent* event) {
    if (!m_grid) return;
    const QPoint p = event->pos(); // viewport coordinates, as for the mouse
    m_grid->setClicked(rowAt(p.y()), columnAt(p.x()));
    m_grid->updateMenu();
    m_grid->menu()->popup(event->globalPos());
    event->accept();
}

} // namespace orvek

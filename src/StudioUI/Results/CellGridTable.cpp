/*
 * Turns a QTableView into a grid whose cells are chosen by a GridCellSelector instead of the
 * view's own selection model. showAsGrid() wires the parts together; until then m_selector is null
 * and mouse presses, drags and releases keep the view's standard handling. A key is claimed in
 * event() and carried out in keyPressEvent(), and both ask takes(), so the two stages agree. Mouse
 * events become press, drag and release calls on the selector, or hooks that the subclass answers.
 */
#include "StudioUI/Results/CellGridTable.h"

#include "OrvekUI/Editor/ScrollBarStyle.h"
#include "StudioUI/Results/GridCellSelector.h"

#include <QApplication>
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

CellGridTable::CellGridTable(QWidget* parent)
    : QTableView(parent) {
    // Every tab switch repaints the grid's bars whole, mostly with the look they had last time.
    ScrollBarStyle::keepBarsOf(this);
}

// Call it once per table, since a second call would connect the handlers again. The selector is
// kept as a plain pointer and is not owned here, so it must stay alive as long as events can
// arrive.
void CellGridTable::showAsGrid(GridCellSelector& selector, QHeaderView* rowNumbers, QAbstractItemModel* model,
                               QAbstractItemDelegate* delegate) {
    m_selector = &selector;
    // The header is replaced first, so that verticalHeader() below returns this one and the row
    // height settings land on it.
    setVerticalHeader(rowNumbers);
    setModel(model);
    setItemDelegate(delegate);
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setAlternatingRowColors(true);
    setShowGrid(false);
    setWordWrap(false);
    setCornerButtonEnabled(true);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    QHeaderView* rows = verticalHeader();
    rows->setSectionResizeMode(QHeaderView::Fixed);
    rows->setDefaultSectionSize(19);
    rows->setMinimumSectionSize(19);
    QHeaderView* columns = horizontalHeader();
    columns->setSectionsMovable(true);
    columns->setSectionsClickable(true);
    columns->setSortIndicatorShown(false);
    columns->setHighlightSections(false);
    columns->setStretchLastSection(false);
    columns->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    selector.setTable(this);
    selector.reset(0, 0);
    connect(rows, &QHeaderView::sectionPressed, this, [this](int row) {
        // sectionPressed carries only the row, so the modifiers are asked from the application.
        if (m_selector) m_selector->pressRow(row, QApplication::keyboardModifiers());
    });
    connect(rows, &QHeaderView::sectionEntered, this, [this](int row) {
        if (m_selector) m_selector->dragRow(row);
    });
    // Once a column moves the data positions name other columns: the selection starts afresh.
    connect(columns, &QHeaderView::sectionMoved, this, [this] {
        if (!m_selector) return;
        m_selector->clear();
        viewport()->update();
        // The row numbers are painted in the header's own viewport, which updating the table's
        // viewport does not cover.
        verticalHeader()->viewport()->update();
    });
}

// Tests one bit of the native X11 state: 0x3 (Shift and Caps Lock) passes, 0x1 (Shift alone) does
// not. The meaning of nativeModifiers() depends on the platform.
bool CellGridTable::capsLock(const QKeyEvent& event) {
    return (event.nativeModifiers() & x11LockMask) != 0;
}

bool CellGridTable::isCellMove(const QKeyEvent& event) {
    // Keys from the number pad carry KeypadModifier, which is masked so they count like the
    // others. Shift is then set aside because it only extends: Ctrl+Shift+Right leaves Ctrl and is
    // a move, Alt+Right leaves Alt and is not.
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

int CellGridTable::pageRows(const QTableView& table) {
    // The lower bounds avoid a division by zero and a page of no rows. With 19 point rows, a 400
    // high viewport gives 21, and one 10 high gives 1 instead of 0.
    const int rowHeight = std::max(1, table.verticalHeader()->defaultSectionSize());
    return std::max(1, table.viewport()->height() / rowHeight);
}

// Works out a target cell and hands the selector the difference from the current one. An empty
// grid is left alone, and without an active cell the move counts from the first cell, so Down then
// goes to row 1.
void CellGridTable::moveCell(QTableView& table, GridCellSelector& selector, const QKeyEvent& event) {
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
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down: {
        // One step along the arrow's axis, or with Ctrl to the grid's edge that way.
        const bool across = event.key() == Qt::Key_Left || event.key() == Qt::Key_Right;
        const bool back = event.key() == Qt::Key_Left || event.key() == Qt::Key_Up;
        // A reference into `to`, so one assignment serves both axes. A plain step is not clamped
        // here: Up in row 0 gives -1 and reaches move() as a row difference of -1.
        std::int64_t& place = across ? to.column : to.row;
        const std::int64_t last = across ? lastColumn : lastRow;
        place = edge ? (back ? 0 : last) : place + (back ? -1 : 1);
        break;
    }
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
        // Clamped to the grid: from row 95 with a page of 21 and a last row of 99, the target is
        // 99 and the move is 4 rows.
        to.row = std::clamp<std::int64_t>(from.row + sign * page, 0, lastRow);
        // The view turns the same page, so the active cell keeps its place on screen; the move's
        // own scrolling then only corrects at the grid's ends.
        QScrollBar* bar = table.verticalScrollBar();
        // The bar counts rows in per-item mode and pixels otherwise, so a page of 21 rows is a
        // step of 21 or of 21 * 19 = 399.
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

void CellGridTable::selectAll() {
    if (m_selector) m_selector->selectAll();
}

// False tells the caller that the command was not carried out here, either because keys are not
// taken now, no selector is set, or the subclass declined it.
bool CellGridTable::performEdit(EditCommand command) {
    if (!takesKeys() || !m_selector) return false;
    if (command == EditCommand::selectAll) {
        selectAll();
        return true;
    }
    return gridEdit(command);
}

bool CellGridTable::takes(const QKeyEvent& event) const {
    if (!m_selector) return false;
    if (isCellMove(event)) return true;
    // Chords on A are settled here, so isGridKey() is not asked about them: Ctrl+A is taken,
    // Ctrl+Shift+A is not. keyPressEvent() relies on this when it treats a taken A as Select All.
    if (event.key() == Qt::Key_A) return (event.modifiers() & ~Qt::KeypadModifier) == Qt::ControlModifier;
    return isGridKey(event);
}

bool CellGridTable::event(QEvent* event) {
    // The grid's keys win over window shortcuts while the table has the focus.
    if (event->type() == QEvent::ShortcutOverride && takesKeys() && takes(*static_cast<QKeyEvent*>(event))) {
        // Accepting the override makes Qt deliver the key as an ordinary key press instead of
        // triggering a matching shortcut.
        event->accept();
        return true;
    }
    return QTableView::event(event);
}

void CellGridTable::keyPressEvent(QKeyEvent* event) {
    if (!takesKeys()) {
        // Ignoring the event lets it travel on to the parent; the base class is skipped so that it
        // cannot act on the key.
        event->ignore();
        return;
    }
    if (!takes(*event)) {
        QTableView::keyPressEvent(event);
        return;
    }
    if (isCellMove(*event))
        moveCell(*this, *m_selector, *event);
    else if (event->key() == Qt::Key_A)
        selectAll();
    else
        gridKey(*event);
    event->accept();
}

void CellGridTable::pressCell(QPoint point, Qt::KeyboardModifiers modifiers) {
    if (m_selector) m_selector->press(point, modifiers);
}

// Does nothing by default, so a right press leaves the selection as it is unless a subclass
// overrides this.
void CellGridTable::rightPressed(int, int) {}

void CellGridTable::mousePressEvent(QMouseEvent* event) {
    if (!m_selector) {
        QTableView::mousePressEvent(event);
        return;
    }
    const QPoint p = event->position().toPoint();
    if (event->button() == Qt::RightButton) {
        rightPressed(rowAt(p.y()), columnAt(p.x()));
        event->accept();
        return;
    }
    if (event->button() == Qt::LeftButton) {
        // Single clicks belong to the selector; the table's own handling never runs for them.
        pressCell(p, event->modifiers());
        event->accept();
        return;
    }
    QTableView::mousePressEvent(event);
}

void CellGridTable::mouseMoveEvent(QMouseEvent* event) {
    // A move event has no button of its own, so the held buttons are tested here, while a release
    // names the one let go.
    if (m_selector && event->buttons().testFlag(Qt::LeftButton)) {
        m_selector->drag(event->position().toPoint());
        event->accept();
        return;
    }
    QTableView::mouseMoveEvent(event);
}

void CellGridTable::mouseReleaseEvent(QMouseEvent* event) {
    if (m_selector && event->button() == Qt::LeftButton) {
        m_selector->release();
        event->accept();
        return;
    }
    QTableView::mouseReleaseEvent(event);
}

// Qt sends the second press of a double click here and not to mousePressEvent(), so the selector
// sees one press for the pair. The release that follows still reaches it.
void CellGridTable::mouseDoubleClickEvent(QMouseEvent* event) {
    if (!m_selector || event->button() != Qt::LeftButton) {
        QTableView::mouseDoubleClickEvent(event);
        return;
    }
    const QPoint p = event->position().toPoint();
    cellDoubleClicked(rowAt(p.y()), columnAt(p.x()));
    event->accept();
}

void CellGridTable::contextMenuEvent(QContextMenuEvent* event) {
    const QPoint p = event->pos(); // viewport coordinates, as for the mouse
    QMenu* menu = m_selector ? menuFor(rowAt(p.y()), columnAt(p.x())) : nullptr;
    if (!menu) return;
    // popup() returns at once, so the menu must outlive this call. Nothing here deletes it; it
    // stays with whoever supplied it through menuFor().
    menu->popup(event->globalPos());
    event->accept();
}

} // namespace orvek

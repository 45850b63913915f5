#include "StudioUI/Editor/ResultTableView.h"

#include "StudioUI/Editor/GridCellSelector.h"
#include "StudioUI/Editor/ResultGridView.h"

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>

namespace orvek {

namespace {
constexpr quint32 x11LockMask = 0x2;
} // namespace

bool ResultTableView::isArrow(int key) {
    return key == Qt::Key_Left || key == Qt::Key_Right || key == Qt::Key_Up || key == Qt::Key_Down;
}

void ResultTableView::moveByArrow(GridCellSelector& selector, int key, bool extend) {
    switch (key) {
    case Qt::Key_Left:
        selector.move(0, -1, extend);
        break;
    case Qt::Key_Right:
        selector.move(0, 1, extend);
        break;
    case Qt::Key_Down:
        selector.move(1, 0, extend);
        break;
    case Qt::Key_Up:
        selector.move(-1, 0, extend);
        break;
    default:
        break;
    }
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
    if (isArrow(key)) return (mods & ~Qt::ShiftModifier) == 0 && !capsLock(event);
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
    switch (event->key()) {
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Down:
    case Qt::Key_Up:
        moveByArrow(m_grid->selector(), event->key(), shift);
        break;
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

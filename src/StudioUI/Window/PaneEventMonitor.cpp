#include "StudioUI/Window/PaneEventMonitor.h"

#include "AppLogic/Layout/PaneLayout.h"
#include "StudioUI/Results/ResultTableView.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>

namespace orvek {

PaneEventMonitor::PaneEventMonitor(QObject* parent)
    : QObject(parent) {}

PaneEventMonitor::~PaneEventMonitor() {
    remove();
}

void PaneEventMonitor::install(PaneLayout* layout) {
    if (m_installed) return;
    m_layout = layout;
    m_installed = true;
    QCoreApplication::instance()->installEventFilter(this);
}

void PaneEventMonitor::remove() {
    if (!m_installed) return;
    m_installed = false;
    if (QCoreApplication::instance()) QCoreApplication::instance()->removeEventFilter(this);
}

bool PaneEventMonitor::isPlainEscape(const QKeyEvent& event) {
    return event.key() == Qt::Key_Escape && (event.modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier &&
           !ResultTableView::capsLock(event);
}

bool PaneEventMonitor::eventFilter(QObject* watched, QEvent* event) {
    if (!m_layout) return false;
    const QEvent::Type type = event->type();
    if (type == QEvent::Show || type == QEvent::Hide) {
        if (qobject_cast<QMenu*>(watched)) {
            if (type == QEvent::Show && m_layout->explorerOverlayOpen()) m_layout->beginExplorerHold();
            if (type == QEvent::Hide) m_layout->endExplorerHold();
        }
        return false;
    }
    // Input reaches a window first and is then handed to its widgets: taking it at the window sees
    // each press once.
    if (!watched->isWindowType()) return false;
    switch (type) {
    case QEvent::MouseButtonRelease:
        if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton && m_pressHold) {
            m_pressHold = false;
            m_layout->endExplorerHold();
        }
        return false;
    case QEvent::KeyPress:
        if (isPlainEscape(*static_cast<QKeyEvent*>(event))) return m_layout->escape();
        return false;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick: {
        const Qt::MouseButton button = static_cast<QMouseEvent*>(event)->button();
        if (button != Qt::LeftButton && button != Qt::RightButton) return false;
        m_layout->mouseDown();
        if (button == Qt::LeftButton && m_layout->explorerOverlayOpen() &&
            m_layout->pointerIsOverExplorer() && !m_pressHold) {
            m_pressHold = true;
            m_layout->beginExplorerHold();
        }
        return false; // presses always go on
    }
    default:
        return false;
    }
}

} // namespace orvek

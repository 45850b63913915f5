#include "OrvekUI/Modal/ClosedChooserKeys.h"

#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QWidget>

namespace orvek {

ClosedChooserKeys::ClosedChooserKeys(QWidget* chooser)
    : QObject(chooser)
    , m_chooser(chooser) {}

void ClosedChooserKeys::follow(QWidget* chooser, QWidget* window) {
    if (!chooser) return;
    auto* keys = chooser->findChild<ClosedChooserKeys*>(QString(), Qt::FindDirectChildrenOnly);
    if (!keys) keys = new ClosedChooserKeys(chooser);
    keys->start(window);
}

void ClosedChooserKeys::start(QWidget* window) {
    m_window = window;
    if (m_following) return;
    m_following = true;
    qApp->installEventFilter(this);
}

void ClosedChooserKeys::stop() {
    if (!m_following) return;
    m_following = false;
    qApp->removeEventFilter(this);
}

bool ClosedChooserKeys::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (type != QEvent::KeyPress && type != QEvent::KeyRelease && type != QEvent::ShortcutOverride)
        return false;
    // The keys this gives on pass here again on their way.
    if (m_delivering) return false;
    // A key reaches its window's own object first, then the widget with the focus: it is taken there.
    auto* widget = qobject_cast<QWidget*>(watched);
    if (!widget) return false;
    if (!m_chooser || m_chooser->isVisible() || widget->window() != m_chooser) {
        // The typing has moved on to another window, or the chooser is up again.
        stop();
        return false;
    }
    if (type == QEvent::ShortcutOverride) {
        // No shortcut of the closed chooser acts: the press comes next and goes on with the others.
        event->accept();
        return true;
    }
    if (!m_window) return true;
    QWidget* target = m_window->focusWidget();
    m_delivering = true;
    m_delivery.deliver(m_window, target ? target : m_window.data(), *static_cast<QKeyEvent*>(event));
    m_delivering = false;
    return true;
}

} // namespace orvek

/*
 * Replays a held key in the order typing would follow: the target may claim the press first, then
 * a matching window action runs, and otherwise the target gets the key itself.
 */
#include "OrvekUI/Commands/HeldKeyDelivery.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QKeySequence>
#include <QWidget>

namespace orvek {

void HeldKeyDelivery::deliver(QWidget* window, QWidget* target, const QKeyEvent& key) {
    if (key.type() == QEvent::KeyPress) {
        QKeyEvent override(QEvent::ShortcutOverride, key.key(), key.modifiers(), key.text(),
                           key.isAutoRepeat(), ushort(key.count()));
        // A new event starts out accepted; without this, every press would look claimed and no
        // action would run.
        override.ignore();
        QApplication::sendEvent(target, &override);
        if (!override.isAccepted() && window) {
            const QKeySequence pressed(key.keyCombination());
            for (QAction* action : window->findChildren<QAction*>()) {
                if (!action->isEnabled() || !action->shortcuts().contains(pressed)) continue;
                // Noted before the action runs, so a release delivered while it is still running
                // is already known.
                m_triggered.push_back(key.key());
                action->trigger();
                return;
            }
        }
    } else if (key.type() == QEvent::KeyRelease && !m_triggered.empty() && m_triggered.front() == key.key()) {
        m_triggered.erase(m_triggered.begin()); // the shortcut had the press
        return;
    }
    QKeyEvent copy(key.type(), key.key(), key.modifiers(), key.text(), key.isAutoRepeat(),
                   ushort(key.count()));
    QApplication::sendEvent(target, &copy);
}

} // namespace orvek

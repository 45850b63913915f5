#include "OrvekUI/Commands/ViewChord.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QWidget>

namespace orvek {

ViewChord::ViewChord(QWidget* view, QKeySequence keys, std::function<void()> act)
    : QObject(view)
    , m_view(view)
    , m_keys(std::move(keys))
    , m_act(std::move(act)) {
    // Key events go to the focused widget and then up through its parents, which may take them on
    // the way (a text field types Return): only the application sees them before any widget does.
    QCoreApplication::instance()->installEventFilter(this);
}

ViewChord* ViewChord::bind(QWidget* view, QKeySequence keys, std::function<void()> act) {
    Q_ASSERT(view);
    return new ViewChord(view, std::move(keys), std::move(act));
}

ViewChord* ViewChord::bind(QWidget* view, QKeySequence keys, QAbstractButton* button) {
    QPointer<QAbstractButton> guard(button);
    return bind(view, std::move(keys), [guard] {
        if (guard && guard->isEnabled()) guard->click();
    });
}

bool ViewChord::matches(const QKeyEvent& key) const {
    if (m_keys.isEmpty()) return false;
    const Qt::KeyboardModifiers mods = key.modifiers() & ~Qt::KeypadModifier;
    return QKeyCombination(mods, Qt::Key(key.key())) == m_keys[0];
}

bool ViewChord::inView(QObject* watched) const {
    auto* widget = qobject_cast<QWidget*>(watched);
    return widget && m_view && (widget == m_view || m_view->isAncestorOf(widget));
}

bool ViewChord::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (type != QEvent::ShortcutOverride && type != QEvent::KeyPress) return false;
    auto* key = static_cast<QKeyEvent*>(event);
    if (!matches(*key) || !inView(watched)) return false;
    // Taking the override keeps the window's shortcuts out of it; the press then comes here.
    event->accept();
    if (type == QEvent::KeyPress && !key->isAutoRepeat() && m_act) {
        // The action may close the view (and this with it).
        const std::function<void()> act = m_act;
        act();
    }
    return true;
}

} // namespace orvek

#include "OrvekUI/Editor/HeldInput.h"

#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWidget>

#include <utility>

namespace orvek {

namespace {

bool heldKind(const QEvent& event, bool toViewport) {
    switch (event.type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::InputMethod:
        return !toViewport;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
        return toViewport;
    case QEvent::MouseMove:
        // A drag selects or moves text; a hover changes nothing.
        return toViewport && static_cast<const QMouseEvent&>(event).buttons() != Qt::NoButton;
    default:
        return false;
    }
}

} // namespace

HeldInput::HeldInput(QWidget* view, QWidget* viewport, std::function<bool()> mustWait,
                     std::function<bool()> jobRunning)
    : QObject(view)
    , m_view(view)
    , m_viewport(viewport)
    , m_mustWait(std::move(mustWait))
    , m_jobRunning(std::move(jobRunning)) {
    m_poll.setSingleShot(true);
    connect(&m_poll, &QTimer::timeout, this, &HeldInput::replay);
}

HeldInput::~HeldInput() = default;

bool HeldInput::take(QEvent* event, bool toViewport) {
    if (m_replaying) return false;
    const bool shortcut = event->type() == QEvent::ShortcutOverride && !toViewport;
    if (!shortcut && !heldKind(*event, toViewport)) return false;
    // What ends input that went in before (a key's release, a drag's moves and release) edits
    // nothing: with nothing waiting, it goes on. Held, the release of the key that started a job
    // kept the next key waiting for an ask after the job.
    const QEvent::Type type = event->type();
    const bool ending = type == QEvent::KeyRelease || type == QEvent::MouseButtonRelease ||
                        type == QEvent::MouseMove;
    if (!holding() && (ending || !m_mustWait())) return false;
    if (shortcut) {
        event->accept();
        return true;
    }
    if (!holding()) m_polls = 0;
    m_held.push_back(Held{std::unique_ptr<QEvent>(event->clone()), toViewport});
    if (!m_poll.isActive()) m_poll.start(pollInterval);
    return true;
}

void HeldInput::replay() {
    const QPointer<HeldInput> self(this);
    while (self && !m_held.empty()) {
        // A press goes with what follows it up to its release: with the button down, Scintilla
        // stretches the selection to wherever the pointer is meanwhile.
        if (!m_buttonDown && m_mustWait() && ((m_jobRunning && m_jobRunning()) || ++m_polls < maxPolls)) {
            m_poll.start(pollInterval);
            return;
        }
        Held next = std::move(m_held.front());
        m_held.erase(m_held.begin());
        QWidget* target = next.toViewport ? m_viewport.data() : m_view.data();
        if (!target) continue;
        // Taken as typed now; a shortcut among them may close the view, and this with it.
        m_replaying = true;
        const QEvent::Type type = next.event->type();
        if (next.toViewport)
            m_buttonDown = static_cast<const QMouseEvent&>(*next.event).buttons() != Qt::NoButton;
        if (type == QEvent::KeyPress || type == QEvent::KeyRelease)
            m_delivery.deliver(target->window(), target, static_cast<const QKeyEvent&>(*next.event));
        else
            QApplication::sendEvent(target, next.event.get());
        if (self) m_replaying = false;
    }
}

} // namespace orvek

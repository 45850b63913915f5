#include "OrvekUI/Editor/ScintillaIdleGate.h"

#include "OrvekUI/Editor/Qsci.h"

#include <QChildEvent>
#include <QEvent>

namespace orvek {

namespace {

// QScintilla's engine object holds the idle timer as a child, but the view keeps it in a private
// member and gives it no parent, so no public call reaches it. An explicit instantiation may name a
// private member: this one hands out a pointer to that member.
QsciScintillaQt* QsciScintillaBase::*engineMember();

template <QsciScintillaQt* QsciScintillaBase::*Member>
struct EngineMember {
    friend QsciScintillaQt* QsciScintillaBase::*engineMember() { return Member; }
};

template struct EngineMember<&QsciScintillaBase::sci>;

// The engine is a QObject first (moc places the QObject base first), so its address is that of its
// QObject; it is taken only when it says it is QScintilla's engine.
QObject* engineOf(QsciScintillaBase* view) {
    QsciScintillaQt* engine = view->*engineMember();
    if (!engine) return nullptr;
    auto* object = reinterpret_cast<QObject*>(engine);
    return qstrcmp(object->metaObject()->className(), "QsciScintillaQt") == 0 ? object : nullptr;
}

} // namespace

ScintillaIdleGate::ScintillaIdleGate(QsciScintillaBase* view)
    : QObject(view)
    , m_engine(engineOf(view)) {
    m_resume.setSingleShot(true);
    connect(&m_resume, &QTimer::timeout, this, &ScintillaIdleGate::resume);
    if (!m_engine) return;
    // The idle timer is made on Scintilla's first idle work, which may come while hidden.
    m_engine->installEventFilter(this);
    for (QObject* child : m_engine->children())
        child->installEventFilter(this);
}

QTimer* ScintillaIdleGate::idleTimer() {
    if (!m_idleTimer && m_engine)
        m_idleTimer = m_engine->findChild<QTimer*>(QString(), Qt::FindDirectChildrenOnly);
    return m_idleTimer;
}

void ScintillaIdleGate::hidden() {
    m_hidden = true;
    m_resume.stop();
    hold();
}

void ScintillaIdleGate::shown(int resumeMs) {
    m_hidden = false;
    // Work that became due just before the view showed waits as well.
    hold();
    if (!m_held) return;
    m_resume.start(qMax(0, resumeMs));
}

void ScintillaIdleGate::setPaused(bool on) {
    if (on == m_paused) return;
    m_paused = on;
    if (on) {
        hold();
    } else if (!m_resume.isActive()) {
        resume();
    }
}

void ScintillaIdleGate::hold() {
    QTimer* timer = idleTimer();
    if (!timer || !timer->isActive()) return;
    timer->stop();
    m_held = true;
}

void ScintillaIdleGate::resume() {
    if (m_hidden || m_paused || !m_held) return;
    m_held = false;
    if (QTimer* timer = idleTimer()) timer->start();
}

bool ScintillaIdleGate::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_engine && event->type() == QEvent::ChildAdded) {
        // Not yet constructed as what it is: told apart once its events come.
        static_cast<QChildEvent*>(event)->child()->installEventFilter(this);
    } else if (event->type() == QEvent::Timer && watched != m_engine && watched == idleTimer() &&
               (m_hidden || m_paused || m_resume.isActive())) {
        // Idle work that Scintilla started while the view was held (a resize of a hidden view, an
        // edit from outside) waits with the rest.
        hold();
        return true;
    }
    return QObject::eventFilter(watched, event);
}

} // namespace orvek

#include "AppLogic/Layout/AutoHidePane.h"

#include "Persistence/UserDefaults.h"

#include <QPointer>
#include <QThread>

namespace orvek {

AutoHidePane::AutoHidePane(const QString& pinnedKey, bool defaultPinned,
                           const std::optional<QString>& visibleKey, bool visible, UserDefaults* defaults,
                           std::shared_ptr<TimeSource> time, QObject* parent)
    : QObject(parent)
    , m_defaults(defaults)
    , m_pinnedKey(pinnedKey)
    , m_visibleKey(visibleKey)
    , m_time(std::move(time)) {
    m_pinned = m_defaults ? m_defaults->boolean(m_pinnedKey).value_or(defaultPinned) : defaultPinned;
    m_visible = m_defaults && m_visibleKey ? m_defaults->boolean(*m_visibleKey).value_or(visible) : visible;
}

AutoHidePane::~AutoHidePane() {
    // Pending actions hold the pane weakly, but a timer that never fires is better stopped.
    cancelOpen();
    cancelClose();
}

AutoHidePane::Mode AutoHidePane::mode() const {
    if (!m_visible) return Mode::hidden;
    if (m_pinned) return Mode::docked;
    return m_overlayOpen ? Mode::overlay : Mode::strip;
}

void AutoHidePane::assignPinned(bool pinned) {
    Q_ASSERT(thread() == QThread::currentThread());
    if (pinned == m_pinned) return;
    m_pinned = pinned;
    Q_EMIT pinnedChanged();
}

void AutoHidePane::assignVisible(bool visible) {
    Q_ASSERT(thread() == QThread::currentThread());
    if (visible == m_visible) return;
    m_visible = visible;
    Q_EMIT visibleChanged();
}

void AutoHidePane::assignOverlayOpen(bool open) {
    Q_ASSERT(thread() == QThread::currentThread());
    if (open == m_overlayOpen) return;
    m_overlayOpen = open;
    Q_EMIT overlayOpenChanged();
}

void AutoHidePane::setPinned(bool pinned) {
    assignPinned(pinned);
    if (m_defaults) m_defaults->setBoolean(m_pinnedKey, pinned);
    closeOverlay();
}

void AutoHidePane::setVisible(bool visible) {
    assignVisible(visible);
    if (m_defaults && m_visibleKey) m_defaults->setBoolean(*m_visibleKey, visible);
    closeOverlay();
}

void AutoHidePane::show() {
    if (!m_visible) setVisible(true);
}

void AutoHidePane::cancelOpen() {
    // Cleared before the call, so a cancel callback that re-enters finds the slot empty.
    if (TimeSource::Cancel cancel = std::exchange(m_pendingOpen, {})) cancel();
}

void AutoHidePane::cancelClose() {
    if (TimeSource::Cancel cancel = std::exchange(m_pendingClose, {})) cancel();
}

void AutoHidePane::pointer(bool inside) {
    m_pointerInside = inside;
    if (m_pinned || !m_visible) return;
    if (inside) {
        cancelClose();
        if (m_overlayOpen || m_pendingOpen) return;
        QPointer<AutoHidePane> self(this);
        m_pendingOpen = m_time->schedule(
            openDelay,
            [self] {
                if (!self) return;
                self->m_pendingOpen = {}; // fired: nothing left to cancel
                self->openOverlay();
            },
            this);
    } else {
        cancelOpen();
        if (m_overlayOpen) scheduleClose();
    }
}

void AutoHidePane::scheduleClose() {
    if (m_holds > 0 || m_pendingClose) return;
    QPointer<AutoHidePane> self(this);
    m_pendingClose = m_time->schedule(
        closeDelay,
        [self] {
            if (!self) return;
            self->m_pendingClose = {};
            self->closeOverlay();
        },
        this);
}

void AutoHidePane::openOverlay() {
    cancelOpen();
    if (!m_pinned && m_visible) assignOverlayOpen(true);
}

void AutoHidePane::closeOverlay() {
    cancelOpen();
    cancelClose();
    m_holds = 0;
    assignOverlayOpen(false);
}

void AutoHidePane::beginHold() {
    ++m_holds;
    cancelClose();
}

void AutoHidePane::endHold() {
    m_holds = std::max(0, m_holds - 1);
    if (m_holds > 0) return;
    if (m_pointerInside) return;
    if (m_overlayOpen) scheduleClose();
}

} // namespace orvek

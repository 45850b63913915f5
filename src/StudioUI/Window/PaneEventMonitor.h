#pragma once
// The window-wide rules of auto-hiding panes: a press outside an open overlay closes it, Escape
// closes whatever overlay is open (and is used up only then), and the explorer overlay stays open
// while a press that began inside it is held or while a menu is showing. An application event
// filter feeds the pane layout; it sees each input event once, at the window it was sent to, and
// the Show and Hide of every QMenu. Main thread only.

#include <QObject>
#include <QPointer>

class QKeyEvent;

namespace orvek {

class PaneLayout;

class PaneEventMonitor : public QObject {
    Q_OBJECT
public:
    explicit PaneEventMonitor(QObject* parent = nullptr);
    ~PaneEventMonitor() override;

    // A second install without remove changes nothing, even with another layout.
    void install(PaneLayout* layout);
    void remove();
    bool isInstalled() const { return m_installed; }
    bool pressHold() const { return m_pressHold; }

    // Escape with no modifier, Caps Lock included (read from the platform's own key state).
    static bool isPlainEscape(const QKeyEvent& event);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPointer<PaneLayout> m_layout;
    bool m_installed = false;
    bool m_pressHold = false;
};

} // namespace orvek

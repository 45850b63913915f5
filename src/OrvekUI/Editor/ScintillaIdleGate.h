#pragma once
// Holds back the work Scintilla does while the window is idle (wrapping the lines out of view,
// colouring them for it) in a view that is hidden, and for a moment after it is shown.
//
// Scintilla runs that work in steps on a zero-interval timer of its own, whether its view shows or
// not: with word wrap on, every editor of the window's tabs laid out its whole script behind
// whichever tab showed, each step a turn of the event loop that landed inside tab switches. A hidden
// view's steps wait until it shows again; a view just shown goes on after `resumeMs`, so the step
// does not land in the switch that shows it. What a held view shows is unchanged: Scintilla wraps
// and colours the lines in view when it paints them, whatever is still pending.
//
// Scintilla keeps its own note that its idle work is on; the gate only stops and restarts the timer
// behind that note, so Scintilla never sees a difference but a later step.

#include <QObject>
#include <QPointer>
#include <QTimer>

class QsciScintillaBase;

namespace orvek {

class ScintillaIdleGate : public QObject {
public:
    explicit ScintillaIdleGate(QsciScintillaBase* view);

    // The view was hidden: Scintilla's next idle step waits for shown().
    void hidden();
    // The view shows: the held idle steps go on after `resumeMs` (0: on the next turn).
    void shown(int resumeMs);
    // Whether a step of Scintilla's idle work is being held back.
    bool holding() const { return m_held; }
    // While paused (the lines are being laid out ahead of a re-wrap: WrapCatchUp) the idle steps
    // wait as they do in a hidden view; unpaused, they go on at once if the view shows.
    void setPaused(bool on);
    bool paused() const { return m_paused; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QTimer* idleTimer();
    void hold();
    void resume();

    QPointer<QObject> m_engine;   // QScintilla's engine behind the view, the idle timer's parent
    QPointer<QTimer> m_idleTimer; // made by Scintilla the first time it has idle work
    QTimer m_resume;
    bool m_hidden = false;
    bool m_held = false;
    bool m_paused = false;
};

} // namespace orvek

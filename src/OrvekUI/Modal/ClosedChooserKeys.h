#pragma once
// Keys typed right after a file chooser closed still come to the chooser: the window system sent
// them to the window that had the focus when they were typed, and the chooser leaves the screen a
// moment after Return. They go on to the window the chooser belongs to, in the order typed, as if
// typed there, until a key reaches another window or the chooser shows again. Main thread only.

#include "OrvekUI/Commands/HeldKeyDelivery.h"

#include <QObject>
#include <QPointer>

class QWidget;

namespace orvek {

class ClosedChooserKeys : public QObject {
    Q_OBJECT
public:
    // From now on for `chooser`, just closed, on behalf of `window`; the follower is the chooser's
    // child and goes with it.
    static void follow(QWidget* chooser, QWidget* window);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit ClosedChooserKeys(QWidget* chooser);
    void start(QWidget* window);
    void stop();

    QPointer<QWidget> m_chooser;
    QPointer<QWidget> m_window;
    HeldKeyDelivery m_delivery;
    bool m_following = false;
    bool m_delivering = false;
};

} // namespace orvek

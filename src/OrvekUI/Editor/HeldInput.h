#pragma once
// The input of one text view held back while an edit would copy all of the view's text on the
// window's thread, and given to the view in order once it can go. A background task (a save, a copy
// to the clipboard, a pass over the text) takes a share of the editor's text and makes a copy of its
// own on its worker; an edit made before that copy is done copies the whole text first, here, which
// for a script of tens of megabytes held the window for as long as that copy takes. Keys, input
// method text and the mouse's clicks and drags wait instead, with the window turning; the view's
// shortcuts wait with them, so that Ctrl+S after a few keys saves those keys. Input waits the same
// way while a whole-text edit goes in by slices (a toggle of comments, a Replace All, an undo or
// redo of a large step, a large paste), the view read-only meanwhile: typed during it, the keys
// went nowhere. Main thread only.

#include "OrvekUI/Commands/HeldKeyDelivery.h"

#include <QObject>
#include <QPointer>
#include <QTimer>

#include <functional>
#include <memory>
#include <vector>

class QEvent;
class QWidget;

namespace orvek {

class HeldInput : public QObject {
public:
    // `view` takes the keys and input method text, `viewport` the mouse; `mustWait` tells whether
    // input has to wait now, `jobRunning` whether it waits for a job that ends on its own.
    HeldInput(QWidget* view, QWidget* viewport, std::function<bool()> mustWait,
              std::function<bool()> jobRunning = {});
    ~HeldInput() override;

    // Takes an event of the view (or of its viewport) to wait when input has to wait, or while other
    // input waits ahead of it; true when taken. A shortcut is then taken as the view's own, so that
    // no window shortcut acts before the keys ahead of it: its key press waits with them.
    bool take(QEvent* event, bool toViewport);
    bool holding() const { return !m_held.empty(); }

    // How long between asks whether the input can go, in milliseconds; tests make it 0.
    int pollInterval = 5;
    // After this many asks (a second or more) the input goes anyway, copy or not: a background copy
    // of the longest text the editor takes is done well within that, and a share kept longer would
    // otherwise keep the keys for good. While a job runs the asks are not counted: it ends within
    // its own bound, and the keys given to the view meanwhile would be refused.
    int maxPolls = 200;

private:
    struct Held {
        std::unique_ptr<QEvent> event;
        bool toViewport = false;
    };
    void replay();

    QPointer<QWidget> m_view;
    QPointer<QWidget> m_viewport;
    std::function<bool()> m_mustWait;
    std::function<bool()> m_jobRunning;
    std::vector<Held> m_held;
    QTimer m_poll;
    int m_polls = 0;
    bool m_replaying = false;
    bool m_buttonDown = false; // a press given out, its release not yet

    HeldKeyDelivery m_delivery;
};

} // namespace orvek

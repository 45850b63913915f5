#pragma once
// One read of a clipboard another program owns, on a worker over a connection of its own
// (X11Selection), its answer handed back on the thread of the context it was started with. Ended
// before the answer (destroyed), it never hands one back and the worker stops at its next look at
// the stop flag, within a few tens of milliseconds, whatever the owner does; the end waits for it.

#include "OrvekUI/Platform/X11Selection.h"

#include <QThreadPool>

#include <atomic>
#include <expected>
#include <functional>
#include <memory>

class QObject;

namespace orvek {

class ForeignClipboardRead {
public:
    using Answer = std::expected<X11Selection::Taken, X11Selection::Fault>;

    // `done` runs on `context`'s thread with the answer, unless this or `context` is gone by then.
    ForeignClipboardRead(X11Selection::Request request, QObject* context, std::function<void(Answer)> done);
    ~ForeignClipboardRead();
    ForeignClipboardRead(const ForeignClipboardRead&) = delete;
    ForeignClipboardRead& operator=(const ForeignClipboardRead&) = delete;

private:
    std::shared_ptr<std::atomic<bool>> m_stop = std::make_shared<std::atomic<bool>>(false);
    // A thread of the read's own: the shared pool may be busy with long work (a file read, a pass
    // over a long text), and the keys typed meanwhile wait for the paste.
    QThreadPool m_pool;
};

} // namespace orvek

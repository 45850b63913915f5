#include "OrvekUI/Platform/ForeignClipboardRead.h"

#include <QFuture>
#include <QObject>
#include <QtConcurrent/QtConcurrentRun>

#include <utility>

namespace orvek {

ForeignClipboardRead::ForeignClipboardRead(X11Selection::Request request, QObject* context,
                                           std::function<void(Answer)> done) {
    m_pool.setMaxThreadCount(1);
    QtConcurrent::run(&m_pool, [request = std::move(request), stop = m_stop] {
        return X11Selection::read(request, *stop);
    }).then(context, [stop = m_stop, done = std::move(done)](Answer answer) {
        // The flag is set on this thread only, by the destructor: read here, it says whether
        // this read still stands.
        if (!stop->load()) done(std::move(answer));
    });
}

ForeignClipboardRead::~ForeignClipboardRead() {
    m_stop->store(true);
}

} // namespace orvek

#pragma once
// Models live on the main thread: their state is read by views and changed by coroutines that
// resume there. A debug build stops at the first call from anywhere else.

#include <QCoreApplication>
#include <QThread>

namespace orvek {

inline void assertMainThread() {
    Q_ASSERT(!QCoreApplication::instance() ||
             QThread::currentThread() == QCoreApplication::instance()->thread());
}

} // namespace orvek

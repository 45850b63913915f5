#pragma once
// Runs a callback on the owner's thread once a background result is ready; nothing runs when the
// owner is gone by then (the watcher is the owner's child and goes with it).

#include <QFuture>
#include <QFutureWatcher>
#include <QObject>

#include <utility>

namespace orvek {

template <typename T, typename F>
void whenReady(QObject* owner, QFuture<T> future, F&& done) {
    auto* watcher = new QFutureWatcher<T>(owner);
    QObject::connect(watcher, &QFutureWatcherBase::finished, owner,
                     [watcher, done = std::forward<F>(done)]() mutable {
                         watcher->deleteLater();
                         done(watcher->result());
                     });
    watcher->setFuture(std::move(future));
}

} // namespace orvek

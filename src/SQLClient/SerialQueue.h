#pragma once
// One worker thread running jobs one at a time in submission order. The queue may be destroyed from
// one of its own jobs (the last holder of a connection can be a job): it then lets the thread finish
// by itself instead of joining it.

#include <QFuture>
#include <QPromise>
#include <QString>

#include <functional>
#include <memory>

#include <pthread.h>

namespace orvek {

class SerialQueue {
public:
    explicit SerialQueue(QString label);
    ~SerialQueue();
    SerialQueue(const SerialQueue&) = delete;
    SerialQueue& operator=(const SerialQueue&) = delete;

    const QString& label() const { return m_label; }
    void submit(std::move_only_function<void()> job);
    bool isCurrent() const;         // the calling thread is this queue's worker
    pthread_t nativeHandle() const; // the worker's thread, running while the queue lives

    // Runs `job` on the queue; the future holds its result (moved out of the pointer by the awaiter).
    template <typename T>
    QFuture<std::shared_ptr<T>> run(std::move_only_function<T()> job) {
        QPromise<std::shared_ptr<T>> promise;
        QFuture<std::shared_ptr<T>> future = promise.future();
        promise.start();
        submit([job = std::move(job), promise = std::move(promise)]() mutable {
            promise.addResult(std::make_shared<T>(job()));
            promise.finish();
        });
        return future;
    }

    struct Shared; // the worker's state; the thread keeps it alive on its own

private:
    QString m_label;
    std::shared_ptr<Shared> m_shared;
};

} // namespace orvek

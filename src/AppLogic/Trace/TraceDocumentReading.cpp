#include "AppLogic/Trace/TraceDocumentReading.h"

#include "AppLogic/FileOperations/ReadProgress.h"
#include "AppLogic/Trace/TraceDocumentLoader.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMetaObject>
#include <QPointer>
#include <QThreadPool>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <new>
#include <utility>

using namespace Qt::Literals::StringLiterals;

namespace orvek {

namespace {

// A batch of events read: large enough that handing it over costs little, small enough that the
// window shows the first events at once and appends a batch within a short turn.
constexpr qsizetype readBatch = 5000;
// A main-thread turn hands over batches for about this long, then lets the window answer.
constexpr qint64 turnNanoseconds = 12'000'000;
// The read runs ahead of the window by this many batches at most: the batches' room, freed on the
// main thread, stays with the allocator of the thread that made it, so a read far ahead would keep
// as much again of the events' size. A window that takes nothing for a while (a modal dialog up)
// only slows the read down, never stops it: no read waits for a window that may never come.
constexpr std::size_t mostQueued = 4;
constexpr auto longestWait = std::chrono::seconds(2);

} // namespace

// What the pool's read and the main thread share; the read holds it as long as it runs, so a reading
// that goes first leaves it nothing to deliver to.
struct TraceDocumentReading::Shared {
    std::atomic<bool> cancelled = false;
    std::mutex mutex;
    std::condition_variable taken; // a batch was taken or the read was cancelled
    std::optional<TraceFileHeader> header;
    std::deque<std::vector<TraceEvent>> batches;
    std::optional<std::optional<AppError>> result; // set at the end: the error, none on success
    bool drainPosted = false;
    TraceDocumentReading* owner = nullptr; // main thread only

    // From the read: a drain on the main thread, unless one waits already.
    static void post(const std::shared_ptr<Shared>& shared) {
        {
            const std::lock_guard lock(shared->mutex);
            if (shared->drainPosted) return;
            shared->drainPosted = true;
        }
        std::weak_ptr<Shared> weak = shared;
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [weak] {
                if (const auto s = weak.lock(); s && s->owner) s->owner->drain();
            },
            Qt::QueuedConnection);
    }
};

TraceDocumentReading::TraceDocumentReading(QString path, TraceDocumentBounds bounds, QObject* parent)
    : QObject(parent)
    , m_path(std::move(path))
    , m_bounds(bounds)
    , m_shared(std::make_shared<Shared>())
    , m_fileProgress(std::make_shared<ReadProgress>()) {
    m_shared->owner = this;
}

TraceDocumentReading::~TraceDocumentReading() {
    m_shared->owner = nullptr;
    {
        const std::lock_guard lock(m_shared->mutex);
        m_shared->cancelled = true;
    }
    m_shared->taken.notify_all();
}

qint64 TraceDocumentReading::expectedEvents() const {
    return m_header ? std::clamp<qint64>(m_header->eventCount, 0, m_bounds.maxEvents) : 0;
}

void TraceDocumentReading::start() {
    if (m_started) return;
    m_started = true;
    std::shared_ptr<Shared> shared = m_shared;
    std::shared_ptr<ReadProgress> progress = m_fileProgress;
    const QString path = m_path;
    const TraceDocumentBounds bounds = m_bounds;
    QThreadPool::globalInstance()->start([shared, progress, path, bounds] {
        const auto end = [&](std::optional<AppError> error) {
            {
                const std::lock_guard lock(shared->mutex);
                shared->result = std::move(error);
            }
            Shared::post(shared);
        };
        // On a pool thread an escaping exception would end the process and every window with it.
        try {
            auto file = TraceDocumentLoader::readFile(path, bounds, progress.get());
            if (!file) return end(std::move(file.error()));
            const QByteArray bytes = std::move(*file);
            if (auto refused = TraceDocumentLoader::refusal(bytes, bounds)) return end(std::move(refused));
            TraceFile::Sink sink;
            sink.batch = readBatch;
            sink.header = [&shared](const TraceFileHeader& header) {
                {
                    const std::lock_guard lock(shared->mutex);
                    shared->header = header;
                }
                Shared::post(shared);
                return !shared->cancelled;
            };
            sink.events = [&shared](std::vector<TraceEvent>&& events) {
                if (shared->cancelled) return false;
                {
                    std::unique_lock lock(shared->mutex);
                    shared->taken.wait_for(lock, longestWait, [&] {
                        return shared->batches.size() < mostQueued || shared->cancelled;
                    });
                    shared->batches.push_back(std::move(events));
                }
                Shared::post(shared);
                return !shared->cancelled;
            };
            const auto read = TraceFile::decode(bytes, bounds.maxPlainBytes, bounds.maxEvents, sink);
            if (!read) return end(AppError(read.error()));
            end(std::nullopt);
        } catch (const std::bad_alloc&) {
            end(AppError(TraceFileError::tooLarge()));
        } catch (...) {
            end(AppError(TraceFileError::corrupt(u"it can't be read"_s)));
        }
    });
}

void TraceDocumentReading::cancel() {
    if (m_cancelled || m_finished) return;
    m_cancelled = true;
    m_fileProgress->cancel();
    {
        const std::lock_guard lock(m_shared->mutex);
        m_shared->cancelled = true;
        m_shared->batches.clear();
    }
    m_shared->taken.notify_all();
}

void TraceDocumentReading::setConsumer(Consumer consumer) {
    m_consumer = std::move(consumer);
    if (m_drainQueued) return;
    m_drainQueued = true;
    QTimer::singleShot(0, this, [this] {
        m_drainQueued = false;
        drain();
    });
}

void TraceDocumentReading::drain() {
    if (m_cancelled || m_finished) return;
    bool headerNew = false;
    {
        const std::lock_guard lock(m_shared->mutex);
        m_shared->drainPosted = false;
        if (!m_header && m_shared->header) {
            m_header = std::exchange(m_shared->header, std::nullopt);
            headerNew = true;
        }
    }
    QPointer<TraceDocumentReading> self(this);
    if (headerNew) {
        Q_EMIT headerRead();
        if (!self || m_cancelled) return;
    }
    // An algorithm deadline, not a time anyone sees: how long one turn may hand events over before
    // the event loop gets its turn.
    QElapsedTimer turn;
    turn.start();
    bool handed = false;
    // Without a consumer the events wait for the window.
    while (m_consumer) {
        std::vector<TraceEvent> batch;
        {
            const std::lock_guard lock(m_shared->mutex);
            if (m_shared->batches.empty()) break;
            batch = std::move(m_shared->batches.front());
            m_shared->batches.pop_front();
        }
        m_shared->taken.notify_all();
        m_taken += qint64(batch.size());
        m_consumer(std::move(batch));
        handed = true;
        if (!self || m_cancelled) return;
        if (turn.nsecsElapsed() > turnNanoseconds) {
            // More may wait: the next turn goes on with it, after what the window has to do.
            if (!m_drainQueued) {
                m_drainQueued = true;
                QTimer::singleShot(0, this, [this] {
                    m_drainQueued = false;
                    drain();
                });
            }
            Q_EMIT progressed();
            return;
        }
    }
    if (handed) {
        Q_EMIT progressed();
        if (!self || m_cancelled) return;
    }
    std::optional<std::optional<AppError>> result;
    {
        const std::lock_guard lock(m_shared->mutex);
        if (!m_shared->batches.empty()) return;
        result = std::exchange(m_shared->result, std::nullopt);
    }
    if (!result) return;
    m_finished = true;
    m_error = std::move(*result);
    Q_EMIT finished();
}

} // namespace orvek

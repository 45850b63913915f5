#pragma once
// A trace document file read off the main thread for a window that shows it while it is read: the
// header as soon as its line is read, then the events in batches as their lines are read, handed to
// the window's consumer on the main thread in turns short enough to keep every window answering.
// What the file may cost is checked first (its stream's claimed size against the bounds), and the
// events kept stop at the bound's count, as TraceDocumentLoader reads. Only a batch of events at a
// time is held by the reader itself: the consumer moves them into its store, so the events are
// held once. cancel() (or the end of the reading) stops the read at its next batch. Made and used
// on the main thread.

#include "AppLogic/Environment/AppError.h"
#include "AppLogic/Trace/TraceDocumentBounds.h"
#include "ProfilerCore/TraceFile.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace orvek {

class ReadProgress;

class TraceDocumentReading : public QObject {
    Q_OBJECT
public:
    using Consumer = std::function<void(std::vector<TraceEvent>&& events)>;

    TraceDocumentReading(QString path, TraceDocumentBounds bounds, QObject* parent = nullptr);
    ~TraceDocumentReading() override; // stops the read

    const QString& path() const { return m_path; }
    const TraceDocumentBounds& bounds() const { return m_bounds; }
    // How much of the file is read, until the header is (the events' count tells the rest); its
    // cancel stops the read as cancel() does.
    const std::shared_ptr<ReadProgress>& fileProgress() const { return m_fileProgress; }

    // Starts the read on the pool; once.
    void start();
    // Stops the read at its next batch; the events not yet handed over are dropped, nothing more is
    // signalled.
    void cancel();
    bool isCancelled() const { return m_cancelled; }

    // The events go to `consumer` from now on, those read already first (on a later turn).
    void setConsumer(Consumer consumer);

    // Set once headerRead was signalled.
    const std::optional<TraceFileHeader>& header() const { return m_header; }
    // The events the window will hold: the header's count, at most the bound's; 0 before the header.
    qint64 expectedEvents() const;
    // Whether the header counts more events than the bound keeps.
    bool cutAtBound() const { return m_header && m_header->eventCount > m_bounds.maxEvents; }
    // The events handed to the consumer so far.
    qint64 eventsTaken() const { return m_taken; }
    // Set once finished was signalled: none when the whole document was read.
    const std::optional<AppError>& error() const { return m_error; }
    bool isFinished() const { return m_finished; }

Q_SIGNALS:
    // The header was read and checked; header() holds it. Before any event is handed over.
    void headerRead();
    // Events were handed to the consumer.
    void progressed();
    // The read ended, after the last events were handed over; error() says how. Not after cancel().
    void finished();

private:
    struct Shared;
    void drain();

    QString m_path;
    TraceDocumentBounds m_bounds;
    std::shared_ptr<Shared> m_shared;
    std::shared_ptr<ReadProgress> m_fileProgress;
    Consumer m_consumer;
    std::optional<TraceFileHeader> m_header;
    std::optional<AppError> m_error;
    qint64 m_taken = 0;
    bool m_started = false;
    bool m_cancelled = false;
    bool m_finished = false;
    bool m_drainQueued = false;
};

} // namespace orvek

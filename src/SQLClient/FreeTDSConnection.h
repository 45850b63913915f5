#pragma once
// The one connection over the FreeTDS DB-Library. Each connection owns one worker thread with a FIFO
// job queue; every library call of its session runs there. Waiting tasks are suspended, never
// blocked, and resume on their own thread.

#include "Persistence/ConnectionConfig.h"
#include "SQLClient/CancelGeneration.h"
#include "SQLClient/FreeTDSBatch.h"
#include "SQLClient/FreeTDSHandlers.h"
#include "SQLClient/FreeTDSRowReader.h"
#include "SQLClient/SQLConnection.h"

#include <QFuture>

#include <atomic>
#include <chrono>
#include <expected>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace orvek {

class SerialQueue;
class CancelWatchdog;

struct OpenedProc {
    DbProcess* proc = nullptr;
    int spid = 0;
};

class FreeTDSConnection final : public StreamingSQLConnection,
                                public std::enable_shared_from_this<FreeTDSConnection> {
public:
    using ConnectResult = std::expected<SharedConnection<FreeTDSConnection>, SQLError>;

    // Checks the host, opens a session on a new connection's own thread and returns the connection.
    static QCoro::Task<ConnectResult> connect(ConnectionConfig config);
    // The connect function the application environment hands to models.
    static ConnectFunction connectFunction();
    // Opens a session, blocking the calling thread (a connection's queue) until it is open.
    static std::expected<OpenedProc, SQLError> openSync(const ConnectionConfig& config,
                                                        const std::shared_ptr<CancelGeneration>& cancels);
    // Closes a handle and drops its slot.
    static void closeProc(DbProcess* proc);
    static std::optional<QString> databaseName(DbProcess* proc);

    ~FreeTDSConnection() override;

    int sessionID() const override { return m_sessionID.load(); }
    QCoro::Task<RowsResult> query(QString sql) override;
    QCoro::Task<VoidResult> execute(QString sql) override;
    QCoro::Task<> close() override;
    QCoro::Task<StreamResult> stream(QString sql, int batchSize, StreamEventHandler onEvent,
                                     std::stop_token token = {}) override;
    // Raises the cancel count; a batch waiting on the server is woken to send its attention at once.
    void cancel() override;
    std::optional<QString> currentDatabase() const override;
    int resetCount() const override;
    void setSilentReopenAllowed(bool allowed) override { m_reopenAllowed.store(allowed); }
    bool silentReopenAllowed() const override { return m_reopenAllowed.load(); }

    // A remote procedure call with every value sent as nvarchar. An empty value arrives as '', never
    // as NULL: such a call goes through sp_executesql, and its parameter names must then be plain
    // ("@" and letters, digits, "_", "@", "#", "$").
    QCoro::Task<RowsResult> callProcedure(QString procedure,
                                          std::vector<std::pair<QString, QString>> parameters);

    const ConnectionConfig& config() const { return m_config; }

    // How long slowly arriving rows may wait before a stream hands them over (100 ms unless set).
    void setStreamFlushInterval(std::chrono::milliseconds interval) { m_flushInterval.store(interval); }
    // The cancel time-out: how long the acknowledgement of a cancel's attention is waited for before
    // the session's connection is closed and the batch ends (5 s unless set). The same bound holds
    // for a library kept busy reading an answer that does not end.
    void setAttentionGrace(std::chrono::milliseconds grace) { m_attentionGrace.store(grace); }
    // How many bytes a stream takes from the server without a row ending (`defaultLongestRow` unless
    // set): past it the batch is stopped as for a cancel, since the library would gather a value
    // that never ends, or packets that never end the message, without bound. Once a batch is
    // stopped, what comes after without a row ending is held to this, or to 32 MiB and twice the
    // session's receive buffer (what a server that stops may still have under way), whichever is
    // less.
    void setLongestRow(std::int64_t bytes) { m_longestRow.store(bytes); }
    // What the longest value a stream keeps takes on the wire as UTF-16, and 32 MiB for the rest of
    // its row: 288 MiB. The library holds about 1.6 times what has come of a value it gathers (the
    // bytes as they came and the same converted), so what it gathers of a value that never ends
    // stays below 512 MB (490 MB measured), where a bound of 512 MiB let it reach 810 MB.
    static constexpr std::int64_t defaultLongestRow =
        2 * std::int64_t(FreeTDSRowReader::defaultLongestText) + (std::int64_t(32) << 20);
    // How many characters a streamed value keeps before it is cut and says so (FreeTDSRowReader's
    // default unless set; 0 keeps every value whole).
    void setLongestText(qsizetype characters) { m_longestText.store(characters); }

private:
    using OpenResult = std::expected<OpenedProc, SQLError>;
    FreeTDSConnection(ConnectionConfig config, std::shared_ptr<SerialQueue> queue, OpenedProc opened,
                      std::shared_ptr<CancelGeneration> cancels);
    static QCoro::Task<ConnectResult> finishConnect(ConnectionConfig config,
                                                    std::shared_ptr<SerialQueue> queue,
                                                    std::shared_ptr<CancelGeneration> cancels,
                                                    QFuture<std::shared_ptr<OpenResult>> future);

    template <typename R>
    QCoro::Task<R> withProc(std::move_only_function<R(DbProcess*, std::int64_t)> body,
                            std::int64_t generation);
    template <typename R>
    R runOnQueue(std::move_only_function<R(DbProcess*, std::int64_t)>& body, std::int64_t generation);

    const ConnectionConfig m_config;
    std::shared_ptr<SerialQueue> m_queue; // owned; shared only to outlive a failed open
    std::shared_ptr<CancelGeneration> m_cancels;
    std::atomic<int> m_sessionID{0};
    std::atomic<bool> m_reopenAllowed{true};
    std::atomic<bool> m_inBatch{false}; // a runner is using the handle on the queue
    std::atomic<std::chrono::milliseconds> m_flushInterval{FreeTDSBatch::defaultFlushInterval};
    std::atomic<std::chrono::milliseconds> m_attentionGrace{std::chrono::seconds(5)};
    std::atomic<std::int64_t> m_longestRow{defaultLongestRow};
    std::atomic<qsizetype> m_longestText{FreeTDSRowReader::defaultLongestText};
    // Sends the attention of a cancel the library's thread does not act on, and closes the socket
    // once the cancel time-out has passed; see FreeTDSConnection.cpp.
    std::unique_ptr<CancelWatchdog> m_watchdog;
    // Queue only (and the destructor, when no job can be running).
    DbProcess* m_proc = nullptr;
    bool m_reopenIfDead = false;

    mutable std::mutex m_stateLock; // never held together with the library's locks
    std::optional<QString> m_currentDatabase;
    int m_resetCount = 0;
};

} // namespace orvek

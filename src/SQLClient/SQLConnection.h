#pragma once
// The connection interfaces every part that sends SQL talks through. Connections are shared
// (std::shared_ptr); the session ends when `close` runs or the last holder lets go.

#include "Persistence/ConnectionConfig.h"
#include "SQLClient/SQLError.h"
#include "SQLClient/SQLRow.h"
#include "SQLClient/StreamEvent.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <variant>
#include <vector>

namespace orvek {

// The calling task had been cancelled before `stream` was called: nothing was sent.
struct TaskCancelled {
    bool operator==(const TaskCancelled&) const = default;
};
using StreamFailure = std::variant<SQLError, TaskCancelled>;

using RowsResult = std::expected<std::vector<SQLRow>, SQLError>;
using VoidResult = std::expected<void, SQLError>;
using StreamResult = std::expected<void, StreamFailure>;
// Each event is the handler's to keep: a block of rows is moved out of the stream, never copied.
using StreamEventHandler = std::function<void(StreamEvent&&)>;

// A shared connection as connect functions hand it out. (A bare std::shared_ptr inside std::expected
// does not compile with g++ 12 when a QCoro task of it is awaited in a debug build.)
template <typename C>
struct SharedConnection {
    std::shared_ptr<C> pointer;

    C* operator->() const { return pointer.get(); }
    C& operator*() const { return *pointer; }
    explicit operator bool() const { return bool(pointer); }
    template <typename B>
    operator std::shared_ptr<B>() const {
        return pointer;
    }
};

class SQLConnection {
public:
    virtual ~SQLConnection() = default;

    // The server's id of the current session; changes when the session is reopened.
    virtual int sessionID() const = 0;
    // The rows of the first result set with at least one column. Batches of one connection run one
    // after another in the order they were issued. The awaiting task resumes on its own thread.
    virtual QCoro::Task<RowsResult> query(QString sql) = 0;
    virtual QCoro::Task<VoidResult> execute(QString sql) = 0;
    // Ends the session; harmless twice. Later batches fail with connectionLost.
    virtual QCoro::Task<> close() = 0;
};

class StreamingSQLConnection : public SQLConnection {
public:
    // Runs one batch and reports it event by event on the connection's own thread. `batchSize`
    // below 1 counts as 1. Fails with TaskCancelled, sending nothing, when `token` was already
    // stopped at the call.
    virtual QCoro::Task<StreamResult> stream(QString sql, int batchSize, StreamEventHandler onEvent,
                                             std::stop_token token = {}) = 0;
    // Any thread: stops every batch issued before the call that has not finished.
    virtual void cancel() = 0;
    // The session's database at the end of the last batch; absent when unknown.
    virtual std::optional<QString> currentDatabase() const = 0;
    // How many times the session was silently reopened after a cancelled or timed-out batch.
    virtual int resetCount() const = 0;
    // A caller that keeps session state (SET options, USE, an open transaction) turns the silent
    // reopen off: a session that died after a cancel then fails with connectionLost instead of
    // coming back without that state. On by default. Any thread.
    virtual void setSilentReopenAllowed(bool allowed) = 0;
    virtual bool silentReopenAllowed() const = 0;
};

// What the rest of the system connects through: a ConnectionConfig in, a streaming connection out.
using ConnectResult = std::expected<SharedConnection<StreamingSQLConnection>, SQLError>;
using ConnectFunction = std::function<QCoro::Task<ConnectResult>(ConnectionConfig)>;

} // namespace orvek

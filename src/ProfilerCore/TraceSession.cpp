/*
 * Runs one live trace from connecting to the last update. start() opens the connection, has the
 * server session created and its file located, then launches pollLoop(), which reads events and
 * now and then checks the dropped count. A running capture ends through stop() or fail():
 * whichever sets m_finished first takes the connection, cleans up within a budget, then sends
 * `stopped` and finishes the stream. PollState lets stop() cancel the loop and wait for its end.
 * The shared members have no locks, so all of this belongs on one thread, where other code can
 * only cut in at an await.
 */
#include "ProfilerCore/TraceSession.h"

#include "ProfilerCore/EventXMLParser.h"
#include "ProfilerCore/SessionSQL.h"
#include "ProfilerCore/TimeLimit.h"
#include "ProfilerCore/TracePreflight.h"
#include "ProfilerCore/XEventFileReader.h"
#include "SQLClient/FreeTDSConnection.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QTimer>

#include <coroutine>
#include <ctime>
#include <vector>

using namespace Qt::Literals::StringLiterals;

namespace orvek {

namespace {

constexpr int defaultQueryTimeoutSeconds = 20;

// Time that runs on while the machine sleeps, so a check interval is not stretched by a suspend. The
// interval is an algorithm deadline of the session's poll, not a time anyone sees.
std::chrono::nanoseconds continuousNow() {
    timespec now{};
    clock_gettime(CLOCK_BOOTTIME, &now);
    return std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
}

// Resumes from the event loop, so the caller finishes its own work before the coroutine runs on.
void resumeLater(std::coroutine_handle<> handle) {
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [handle] { handle.resume(); }, Qt::QueuedConnection);
}

QString failureText(const SQLError& error) {
    return error.description();
}

} // namespace

// The poll loop's link to stop(): a cancel flag that also cuts a pause short, and the loop's end.
struct TraceSession::PollState {
    // Set once and not cleared: after a cancel, no later pause suspends.
    bool cancelled = false;
    bool ended = false;
    // Set only while the loop is suspended in a Pause. Whoever resumes the loop empties it first,
    // so that the timer and cancel() cannot both resume the same pause.
    std::coroutine_handle<> sleeping;
    std::vector<std::coroutine_handle<>> waitingForEnd;

    void cancel() {
        cancelled = true;
        if (const auto handle = std::exchange(sleeping, {})) resumeLater(handle);
    }
    void end() {
        // Set before the waiters are released, so an Ended awaited from here on passes straight
        // through.
        ended = true;
        for (const auto handle : std::exchange(waitingForEnd, {}))
            resumeLater(handle);
    }

    // A pause the cancel flag ends early; always yields to the event loop, also for a zero interval.
    struct Pause {
        std::shared_ptr<PollState> state;
        std::chrono::milliseconds duration;
        bool await_ready() const noexcept { return state->cancelled; }
        void await_suspend(std::coroutine_handle<> handle) {
            state->sleeping = handle;
            // A pending timer does not keep the state alive; if the state has gone when it fires,
            // nothing is resumed.
            std::weak_ptr<PollState> weak = state;
            QTimer::singleShot(duration, QCoreApplication::instance(), [weak, handle] {
                const auto live = weak.lock();
                // After cancel() the handle here is empty and no longer matches, which turns the
                // late timer into a no-op.
                if (live && live->sleeping == handle) std::exchange(live->sleeping, {}).resume();
            });
        }
        void await_resume() const noexcept {}
    };
    struct Ended {
        std::shared_ptr<PollState> state;
        bool await_ready() const noexcept { return state->ended; }
        void await_suspend(std::coroutine_handle<> handle) { state->waitingForEnd.push_back(handle); }
        void await_resume() const noexcept {}
    };
};

QCoro::Task<TraceStartResult> TraceSessionProtocol::start() {
    co_return std::unexpected(TraceFailure(SQLError::driver(u"This trace can't be started."_s)));
}

QCoro::Task<> TraceSessionProtocol::stop() {
    co_return;
}

TraceSession::TraceSession(ConnectionConfig config, TraceSetup setup, const QString& installID,
                           TraceTuning tuning, ConnectFunction connect, TraceBudgets budgets)
    : m_sessionName(SessionName::make(installID))
    , m_config(std::move(config))
    , m_setup(std::move(setup))
    , m_tuning(tuning)
    , m_connect(connect ? std::move(connect) : FreeTDSConnection::connectFunction())
    , m_budgets(budgets) {}

TraceSession::~TraceSession() = default;

QString TraceSession::sessionGoneText() {
    return u"The trace session was stopped or removed on the server."_s;
}

QCoro::Task<std::expected<QString, TraceFailure>>
TraceSession::createOnServer(std::shared_ptr<SQLConnection> connection) {
    auto permitted = co_await TracePreflight::check(connection);
    if (!permitted) co_return std::unexpected(permitted.error());

    const SessionContext ctx{m_sessionName, connection->sessionID(), m_config.appName, m_tuning.maxFileSizeMB,
                             m_tuning.maxRolloverFiles};
    // Create runs before start. If either fails, the drop removes whatever was made; a server
    // error is then reported as a failed session creation, while other kinds, such as a lost
    // connection, pass through as they are.
    for (const QString& statement : {SessionSQL::create(m_setup, ctx), SessionSQL::start(m_sessionName)}) {
        const VoidResult done = co_await connection->execute(statement);
        if (done) continue;
        co_await connection->execute(SessionSQL::drop(m_sessionName)); // failure ignored
        const SQLError& error = done.error();
        if (error.kind == SQLError::Kind::server)
            co_return std::unexpected(TraceFailure(TraceError::sessionCreateFailed(error.message)));
        co_return std::unexpected(TraceFailure(error));
    }

    // The location is looked up only once the session has started. If this fails the session is
    // still running, and the drop in start() removes it.
    auto pattern = co_await XEFileLocation::filePattern(m_sessionName, connection);
    if (!pattern) co_return std::unexpected(TraceFailure(pattern.error()));
    co_return *pattern;
}

QCoro::Task<TraceStartResult> TraceSession::start() {
    const auto self = shared_from_this(); // alive across every await below
    ConnectionConfig config = m_config;
    // Only a config without a timeout gets the default; m_config itself stays as given.
    if (!config.queryTimeout) config.queryTimeout = defaultQueryTimeoutSeconds;
    auto opened = co_await m_connect(config);
    if (!opened) co_return std::unexpected(TraceFailure(opened.error()));
    const std::shared_ptr<SQLConnection> connection = *opened;

    auto created = co_await createOnServer(connection);
    if (!created) {
        co_await connection->execute(SessionSQL::drop(m_sessionName)); // failure ignored
        co_await connection->close();
        co_return std::unexpected(created.error());
    }

    auto [stream, producer] = TraceUpdateStream::make();
    // stop() came before or during the server steps and found no connection to work with. The
    // session now exists, so it is dropped here, and the caller gets a stream that holds just
    // `stopped` and is already finished.
    if (m_stopRequested) {
        m_finished = true;
        const QString name = m_sessionName;
        CleanUp cleanUp = [connection, name]() -> QCoro::Task<> {
            co_await connection->execute(SessionSQL::drop(name));
            co_await connection->close();
        };
        co_await withTimeLimit(m_budgets.stop, std::move(cleanUp));
        producer.send(TraceUpdate::stopped());
        producer.finish();
        co_return std::move(stream);
    }

    // No await lies between the m_stopRequested test and these assignments, so stop() cannot slip
    // in between: it either leaves the flag for the test above or finds a connection and reader to
    // shut down. An await added here would break that.
    m_connection = connection;
    m_reader = std::make_shared<XEventFileReader>(connection, *created);
    m_producer = producer;
    // Sent before the loop starts, because the task runs at once up to its first suspension and
    // could otherwise get its own updates in first.
    m_producer.send(TraceUpdate::location(*created));
    m_poll = std::make_shared<PollState>();
    pollLoop(self, m_poll); // runs on by itself; stop() ends it
    co_return std::move(stream);
}

QCoro::Task<> TraceSession::pollLoop(std::shared_ptr<TraceSession> self, std::shared_ptr<PollState> state) {
    Q_UNUSED(self);
    // Reports a loss ahead of the events that follow the gap. XML that does not parse is skipped,
    // and a read without usable events sends no events update.
    const auto sendRead = [this](const XEReadResult& read) {
        std::vector<TraceEvent> events;
        for (const QString& xml : read.events)
            if (auto event = EventXMLParser::parse(xml)) events.push_back(std::move(*event));
        if (read.lostTrack) m_producer.send(TraceUpdate::lostEvents());
        if (!events.empty()) m_producer.send(TraceUpdate::eventsOf(std::move(events)));
    };
    auto lastCheck = continuousNow();
    // The last count reported. Counts of 0, 5, 5 and 7 send two updates, 5 and 7.
    qint64 lastDropped = 0;
    bool previousFailed = false;
    while (!state->cancelled) {
        bool failedPass = false;
        // A local copy keeps the reader alive across the await; the connection below is copied for
        // the same reason, as stop() empties that member.
        if (const auto reader = m_reader) {
            auto read = co_await reader->readNew();
            // A read that ends after a stop still delivers what it read: the reader's position has
            // moved past those events, so the stop's last read would not see them again.
            if (state->cancelled) {
                if (read) sendRead(*read);
                break;
            }
            if (!read) {
                // One failed pass is tolerated, a lost connection is not. A read that fails right
                // after a failed pass ends the trace, even if that earlier failure was in the
                // dropped-count check.
                if (read.error().kind == SQLError::Kind::connectionLost || previousFailed) {
                    co_await fail(failureText(read.error()));
                    break;
                }
                failedPass = true;
            } else {
                sendRead(*read);
            }
        }
        // Checked once per pass, so the real spacing rounds up to whole passes: with an interval
        // of 10 s and passes about 3 s apart, the check comes near 12 s. A pass whose read failed
        // skips it.
        if (!failedPass && continuousNow() - lastCheck >= m_tuning.droppedCheckInterval) {
            // Moved on before the query, so a failed check waits a full interval before the next
            // try.
            lastCheck = continuousNow();
            qint64 count = 0;
            if (const auto connection = m_connection) {
                const RowsResult rows = co_await connection->query(
                    u"SELECT dropped_event_count FROM sys.dm_xe_sessions WHERE name = "_s +
                    SQLLiteral::nstring(m_sessionName));
                if (state->cancelled) break;
                if (!rows) {
                    if (rows.error().kind == SQLError::Kind::connectionLost) {
                        co_await fail(failureText(rows.error()));
                        break;
                    }
                    failedPass = true;
                } else if (rows->empty()) {
                    // The query worked but lists no session of this name, so there is nothing left
                    // to poll.
                    co_await fail(sessionGoneText());
                    break;
                } else {
                    count = rows->front().value(u"dropped_event_count").intValue().value_or(0);
                }
            }
            if (!failedPass && count != lastDropped) {
                m_producer.send(TraceUpdate::dropped(count));
                lastDropped = count;
            }
        }
        previousFailed = failedPass;
        PollState::Pause pause{state, m_tuning.pollInterval};
        co_await pause;
    }
    // Every way out of the loop must reach this line: the clean-up in stop() waits for it before
    // touching the reader.
    state->end();
}

QCoro::Task<> TraceSession::stop() {
    // A later call returns at once, without waiting for an earlier stop() or a fail() still
    // cleaning up.
    if (m_finished) co_return;
    if (!m_connection || !m_reader) {
        m_stopRequested = true; // start() honours it once the server steps are done
        co_return;
    }
    m_finished = true;
    const auto connection = std::exchange(m_connection, {});
    // The clean-up gets its own copies and no `this`, because it may run on past the budget and
    // outlive the session object.
    const auto reader = m_reader;
    const auto producer = m_producer;
    const auto poll = m_poll;
    const QString name = m_sessionName;
    poll->cancel();
    CleanUp cleanUp = [poll, connection, reader, producer, name]() -> QCoro::Task<> {
        PollState::Ended ended{poll};
        co_await ended; // the reader is never used by two tasks at once
        // The capture is stopped before the last read, so that read also covers events written
        // since the last poll. Results of the execute calls are not looked at; a failed step does
        // not keep the next from running.
        co_await connection->execute(SessionSQL::stop(name));
        auto last = co_await reader->readNew();
        if (last) {
            std::vector<TraceEvent> events;
            for (const QString& xml : last->events)
                if (auto event = EventXMLParser::parse(xml)) events.push_back(std::move(*event));
            if (!events.empty()) producer.send(TraceUpdate::eventsOf(std::move(events)));
        }
        co_await connection->execute(SessionSQL::drop(name));
        co_await connection->close();
    };
    // Once the budget is spent the stream is finished anyway, and events that a slower clean-up
    // sends afterwards are discarded by the producer.
    co_await withTimeLimit(m_budgets.stop, std::move(cleanUp));
    producer.send(TraceUpdate::stopped());
    producer.finish();
}

QCoro::Task<> TraceSession::fail(QString text) {
    if (m_finished) co_return;
    m_finished = true;
    const auto old = std::exchange(m_connection, {});
    const auto connect = m_connect;
    const ConnectionConfig config = m_config;
    const QString name = m_sessionName;
    // The failure may be the connection's own, so the old one is closed and the drop goes through
    // a new one.
    CleanUp cleanUp = [old, connect, config, name]() -> QCoro::Task<> {
        if (old) co_await old->close();
        auto fresh = co_await connect(config);
        if (!fresh) co_return;
        const std::shared_ptr<SQLConnection> connection = *fresh;
        co_await connection->execute(SessionSQL::drop(name));
        co_await connection->close();
    };
    co_await withTimeLimit(m_budgets.failure, std::move(cleanUp));
    m_producer.send(TraceUpdate::stopped(text));
    m_producer.finish();
}

} // namespace orvek

#include "SQLClient/FreeTDSConnection.h"

#include "SQLClient/FreeTDSEnvironment.h"
#include "SQLClient/SerialQueue.h"
#include "SQLClient/ThreadWake.h"

#include <QUuid>

#include <qcoro/qcorofuture.h>

#include <sybdb.h>

#include <pthread.h>

#include <linux/tcp.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <cstddef>
#include <stop_token>
#include <thread>

using namespace Qt::Literals::StringLiterals;

namespace orvek {

// Stops a batch the library will not let go of. A cancel normally reaches the server from the
// session's own thread: the interrupt check, asked whenever the library waits for the server, or the
// row check of a stream. A library busy reading a value that never ends, or packets that never end
// the message, waits for nothing and asks neither; and the library cannot be called from another
// thread while it reads (it may then take over the connection's reading itself and leave its own
// thread waiting for it), nor can anything be written beside it once the session is encrypted. So,
// shortly after such a cancel, the watchdog parks the session's socket (SocketPark): the library's
// next wait finds nothing to read, the wake signal ends it into the interrupt check, which stops the
// batch and puts the socket back, and the library sends the attention itself, through its TLS layer
// when the session has one. The session's own framing is never touched, so this holds in the clear
// and encrypted alike, and whatever the server chose at login. When the batch is still running once
// the cancel time-out has passed, the watchdog cuts the session's connection off: the library's read
// then fails and the batch ends, its session closed. A stream is also looked at ten times a second:
// when more than its longest row has arrived since its last row, the library is gathering something
// without bound, and the batch is stopped the same way.
// Ends the session's connection under the library: the socket goes, and in its place, under the same
// descriptor, stands one whose peer is gone, so the library's next read sees the end of the stream
// (a TCP socket that is only shut keeps handing over what a server goes on sending). The library
// closes the stand-in with the session.
void cutOff(int socket) {
    if (socket < 0) return;
    ::shutdown(socket, SHUT_RDWR);
    int ends[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) return;
    ::close(ends[1]);
    ::dup2(ends[0], socket);
    ::close(ends[0]);
}

class CancelWatchdog {
public:
    // Algorithm deadlines of the watchdog's own thread (the nudge, the cancel time-out, the looks at
    // an overlong row), not times anyone sees: the process's steady clock.
    using Clock = std::chrono::steady_clock;

    explicit CancelWatchdog(std::shared_ptr<CancelGeneration> cancels)
        : m_cancels(std::move(cancels))
        , m_worker([this](std::stop_token stop) { run(stop); }) {}

    // The session's thread, before and after each batch.
    void begin(DbProcess* proc, std::chrono::milliseconds timeout) {
        std::lock_guard guard(m_lock);
        m_proc = proc;
        m_thread = pthread_self();
        m_socket = dbiordesc(proc);
        m_timeout = std::max(timeout, std::chrono::milliseconds(0));
        m_cancelAt.reset();
        m_handled = false;
        m_longestRow = 0;
        ++m_batch;
    }
    // The session's thread, as a stream begins: the bytes it takes without a row ending.
    void watchRows(std::int64_t longestRow) {
        {
            std::lock_guard guard(m_lock);
            m_longestRow = std::max<std::int64_t>(longestRow, 0);
            m_rowsSeen = m_cancels->progress();
            m_bytesAtRow = bytesReceived().value_or(0);
        }
        m_wake.notify_all();
    }
    void end() {
        {
            std::lock_guard guard(m_lock);
            m_proc = nullptr;
            m_cancelAt.reset();
            m_longestRow = 0;
            ++m_batch;
        }
        m_wake.notify_all();
    }
    // Any thread: a cancel was asked for. Only the first of a batch starts the clock.
    void cancelled() {
        {
            std::lock_guard guard(m_lock);
            if (!m_proc || m_cancelAt) return;
            m_cancelAt = Clock::now();
        }
        m_wake.notify_all();
    }

private:
    bool cancelPending() const { return m_cancelAt && !m_handled; }

    std::optional<std::int64_t> bytesReceived() const {
        tcp_info info{};
        socklen_t size = sizeof info;
        if (m_socket < 0 || getsockopt(m_socket, IPPROTO_TCP, TCP_INFO, &info, &size) != 0 ||
            size < offsetof(tcp_info, tcpi_bytes_received) + sizeof info.tcpi_bytes_received)
            return std::nullopt;
        return std::int64_t(info.tcpi_bytes_received);
    }

    // What may still arrive without a row ending once a stop has gone out, measured as it goes: a
    // server that takes the attention sends on only what was already under way, which TCP holds to
    // the session's receive window (no more than its receive buffer) as the attention leaves and
    // again while it travels, and what the server writes before it looks (its own send buffer,
    // megabytes). On loopback 3 to 4 MB came after the attention, with eight sessions side by side.
    // Past this the server is not stopping, and the library would gather all it sends.
    std::int64_t measureSentOnBound() const {
        int buffer = 0;
        socklen_t size = sizeof buffer;
        if (m_socket < 0 || getsockopt(m_socket, SOL_SOCKET, SO_RCVBUF, &buffer, &size) != 0) buffer = 0;
        return std::min(m_longestRow, sentOnSlack + 2 * std::int64_t(std::max(buffer, 0)));
    }

    // Whether more than `bound` bytes have arrived since the stream's last row was read (or, once a
    // stop has been asked for, since then).
    bool rowOverlong(std::int64_t bound) {
        if (m_longestRow <= 0) return false;
        const std::int64_t rows = m_cancels->progress();
        const std::optional<std::int64_t> bytes = bytesReceived();
        if (!bytes) return false;
        if (rows != m_rowsSeen) {
            m_rowsSeen = rows;
            m_bytesAtRow = *bytes;
            return false;
        }
        return *bytes - m_bytesAtRow > bound;
    }

    static QString bytesText(std::int64_t bytes) {
        const std::int64_t mb = bytes >> 20;
        return mb >= 1 ? QString::number(mb) + u" MB"_s : QString::number(bytes) + u" bytes"_s;
    }
    QString overlongText() const {
        return u"The server sent more than "_s + bytesText(m_longestRow) +
               u" without finishing a row, so the batch was stopped."_s;
    }
    QString overlongClosedText() const {
        return u"The server sent more than "_s + bytesText(m_longestRow) +
               u" without finishing a row and went on after the attention, so the connection was closed."_s;
    }
    QString overlongUnansweredText() const {
        return u"The server sent more than "_s + bytesText(m_longestRow) +
               u" without finishing a row and did not answer the attention within "_s +
               secondsText(m_timeout) + u", so the connection was closed."_s;
    }
    QString overlongUnreachedText() const {
        return u"The server sent more than "_s + bytesText(m_longestRow) +
               u" without finishing a row, so the connection was closed to stop it."_s;
    }
    static QString secondsText(std::chrono::milliseconds span) {
        const double seconds = double(span.count()) / 1000.0;
        return seconds == 1.0 ? u"1 second"_s : QString::number(seconds, 'g', 3) + u" seconds"_s;
    }
    QString sentOnText() const {
        return u"The server went on sending after the cancel, more than "_s + bytesText(m_sentOnBound) +
               u" without finishing a row, so the connection was closed. The next run reconnects."_s;
    }
    void run(std::stop_token stopping) {
        std::unique_lock guard(m_lock);
        while (!stopping.stop_requested()) {
            if (!m_wake.wait(guard, stopping,
                             [&] { return m_proc && (cancelPending() || m_longestRow > 0); }))
                return;
            const std::uint64_t batch = m_batch;
            DbProcess* const proc = m_proc;
            const auto current = [&] { return m_batch == batch; };
            bool overlong = false;
            FreeTDSHandlers::UnnoticedStop stop = FreeTDSHandlers::UnnoticedStop::none;
            if (cancelPending()) {
                m_handled = true;
                // The session's thread acts on a cancel within microseconds when it can at all; the
                // watchdog waits a little so as not to race it on the ordinary road.
                const Clock::time_point nudge = *m_cancelAt + std::min(maxNudge, m_timeout / 4);
                if (m_wake.wait_until(guard, stopping, nudge, [&] { return !current(); }) ||
                    stopping.stop_requested())
                    continue;
                stop = FreeTDSHandlers::parkForUnnoticedCancel(proc, m_socket);
            } else {
                if (m_wake.wait_for(guard, stopping, rowLook,
                                    [&] { return !current() || cancelPending(); }) ||
                    stopping.stop_requested() || !rowOverlong(m_longestRow))
                    continue;
                stop = FreeTDSHandlers::parkForOverlongAnswer(proc, m_socket, overlongText(),
                                                              overlongUnreachedText());
                if (stop == FreeTDSHandlers::UnnoticedStop::none) {
                    m_longestRow = 0; // looked after by whatever stopped the batch
                    continue;
                }
                overlong = true;
                m_cancelAt = Clock::now();
                m_handled = true;
            }
            if (stop == FreeTDSHandlers::UnnoticedStop::failed) {
                // Nothing can pass the attention on: the run ends now, its session closed, as the
                // slot tells the user.
                cutOff(m_socket);
                continue;
            }
            const Clock::time_point deadline = *m_cancelAt + m_timeout;
            if (stop == FreeTDSHandlers::UnnoticedStop::parked) {
                // Until the interrupt check has put the socket back: the wake signal ends the
                // library's wait only while it waits, so it is sent again until it lands.
                while (current() && FreeTDSHandlers::socketParked(proc) && Clock::now() < deadline) {
                    ThreadWake::wake(m_thread);
                    if (m_wake.wait_for(guard, stopping, wakeRepeat, [&] { return !current(); }) ||
                        stopping.stop_requested())
                        break;
                }
                if (stopping.stop_requested() || !current()) continue;
            }
            // What the server sends on is counted from the attention on.
            m_rowsSeen = m_cancels->progress();
            m_bytesAtRow = bytesReceived().value_or(m_bytesAtRow);
            m_sentOnBound = measureSentOnBound();
            // Until the time-out, a stream whose server goes on sending past what a stopping server
            // still sends is cut off at once: the library would gather all of it meanwhile.
            bool sentOn = false;
            for (;;) {
                const Clock::time_point next = std::min(deadline, Clock::now() + rowLook);
                if (m_wake.wait_until(guard, stopping, next, [&] { return !current(); }) ||
                    stopping.stop_requested())
                    break;
                sentOn = rowOverlong(m_sentOnBound);
                if (sentOn || Clock::now() >= deadline) break;
            }
            if (!current() || stopping.stop_requested()) continue;
            std::optional<QString> why;
            if (overlong)
                why = sentOn ? overlongClosedText() : overlongUnansweredText();
            else if (sentOn)
                why = sentOnText();
            if (FreeTDSHandlers::giveUpOnStop(proc, why)) {
                FreeTDSHandlers::restoreSocket(proc);
                cutOff(m_socket);
            }
        }
    }

    static constexpr std::chrono::milliseconds maxNudge{100};
    static constexpr std::int64_t sentOnSlack = std::int64_t(32) << 20;
    static constexpr std::chrono::milliseconds rowLook{100};
    static constexpr std::chrono::milliseconds wakeRepeat{2};

    const std::shared_ptr<CancelGeneration> m_cancels;
    std::mutex m_lock; // taken before the slots lock
    std::condition_variable_any m_wake;
    DbProcess* m_proc = nullptr; // the batch's session while one runs
    int m_socket = -1;
    std::chrono::milliseconds m_timeout{0};
    std::optional<Clock::time_point> m_cancelAt;
    std::uint64_t m_batch = 0;
    bool m_handled = false;        // the batch's stop has been looked after
    pthread_t m_thread{};          // the session's thread, while a batch runs
    std::int64_t m_longestRow = 0; // a stream is watched while above 0
    std::int64_t m_rowsSeen = 0;
    std::int64_t m_bytesAtRow = 0;
    std::int64_t m_sentOnBound = 0; // what may come without a row once the batch's stop went out
    std::jthread m_worker;          // last: starts once the rest is set up, stops first
};

namespace {

const QString sessionOptions =
    QStringLiteral("SET ANSI_NULLS ON; SET ANSI_PADDING ON; SET ANSI_WARNINGS ON; SET ARITHABORT ON;\n"
                   "SET CONCAT_NULL_YIELDS_NULL ON; SET QUOTED_IDENTIFIER ON; SET NUMERIC_ROUNDABORT OFF;\n"
                   "SET TEXTSIZE 2147483647");

// Called on the session's thread each time a wait for the server ends without data (about once a
// second) or is woken by a cancel. A socket the watchdog parked goes back once the check has marked
// the batch stopped (after which nothing parks it again), before the library sends the attention.
extern "C" int checkInterrupt(void* proc) {
    auto* handle = static_cast<DbProcess*>(proc);
    FreeTDSHandlers::runIdleHook(handle);
    const int interrupt = FreeTDSHandlers::shouldInterrupt(handle);
    FreeTDSHandlers::restoreSocket(handle);
    return interrupt;
}

extern "C" int handleInterrupt(void*) {
    return INT_CANCEL;
}

template <typename R>
QCoro::Task<R> awaitResult(QFuture<std::shared_ptr<R>> future) {
    std::shared_ptr<R> result = co_await future;
    co_return std::move(*result);
}

QString newUuidText() {
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
}

} // namespace

FreeTDSConnection::FreeTDSConnection(ConnectionConfig config, std::shared_ptr<SerialQueue> queue,
                                     OpenedProc opened, std::shared_ptr<CancelGeneration> cancels)
    : m_config(std::move(config))
    , m_queue(std::move(queue))
    , m_cancels(std::move(cancels))
    , m_sessionID(opened.spid)
    , m_watchdog(std::make_unique<CancelWatchdog>(m_cancels))
    , m_proc(opened.proc)
    , m_currentDatabase(databaseName(opened.proc)) {}

FreeTDSConnection::~FreeTDSConnection() {
    // The last holder may be a job on this connection's own thread; the queue then detaches rather
    // than joins. No job can be running on the handle here, since every job holds the connection.
    m_watchdog.reset();
    if (m_proc) closeProc(std::exchange(m_proc, nullptr));
}

void FreeTDSConnection::closeProc(DbProcess* proc) {
    if (!proc) return;
    FreeTDSHandlers::removeSlot(proc);
    dbclose(proc);
}

std::optional<QString> FreeTDSConnection::databaseName(DbProcess* proc) {
    if (!proc) return std::nullopt;
    const char* name = dbname(proc);
    if (!name || !*name) return std::nullopt;
    return QString::fromUtf8(name);
}

namespace {

QCoro::Task<FreeTDSConnection::ConnectResult> connectFailure(SQLError error) {
    co_return std::unexpected(error);
}

} // namespace

QCoro::Task<FreeTDSConnection::ConnectResult> FreeTDSConnection::connect(ConnectionConfig config) {
    if (!FreeTDSEnvironment::isValidHost(config.host))
        return connectFailure(
            SQLError::driver(QStringLiteral("The server name contains characters that aren't allowed.")));
    FreeTDSEnvironment::ensureSetUp();
    if (!FreeTDSEnvironment::libraryInitialized())
        return connectFailure(SQLError::driver(QStringLiteral("FreeTDS failed to initialize")));
    ThreadWake::install();
    auto queue = std::make_shared<SerialQueue>(QStringLiteral("orvek.sql.connection.") + newUuidText());
    auto cancels = std::make_shared<CancelGeneration>();
    auto future = queue->run<OpenResult>([config, cancels]() { return openSync(config, cancels); });
    return finishConnect(std::move(config), std::move(queue), std::move(cancels), std::move(future));
}

namespace {

QCoro::Task<orvek::ConnectResult> asStreaming(QCoro::Task<FreeTDSConnection::ConnectResult> task) {
    FreeTDSConnection::ConnectResult result = co_await std::move(task);
    if (!result) co_return std::unexpected(result.error());
    co_return SharedConnection<StreamingSQLConnection>{result->pointer};
}

} // namespace

ConnectFunction FreeTDSConnection::connectFunction() {
    return [](ConnectionConfig config) { return asStreaming(connect(std::move(config))); };
}

QCoro::Task<FreeTDSConnection::ConnectResult>
FreeTDSConnection::finishConnect(ConnectionConfig config, std::shared_ptr<SerialQueue> queue,
                                 std::shared_ptr<CancelGeneration> cancels,
                                 QFuture<std::shared_ptr<OpenResult>> future) {
    std::shared_ptr<OpenResult> opened = co_await future;
    if (!*opened) co_return std::unexpected(opened->error());
    co_return SharedConnection<FreeTDSConnection>{std::shared_ptr<FreeTDSConnection>(
        new FreeTDSConnection(std::move(config), std::move(queue), **opened, std::move(cancels)))};
}

std::expected<OpenedProc, SQLError>
FreeTDSConnection::openSync(const ConnectionConfig& config,
                            const std::shared_ptr<CancelGeneration>& cancels) {
    LOGINREC* login = dblogin();
    if (!login) return std::unexpected(SQLError::driver(QStringLiteral("dblogin failed")));
    // The library of this platform has no login item for encryption; the configuration file's
    // "encryption" line is what applies.
    DBSETLUSER(login, config.username.toUtf8().constData());
    DBSETLPWD(login, config.password.toUtf8().constData());
    DBSETLAPP(login, config.appName.toUtf8().constData());
    DBSETLCHARSET(login, "UTF-8");
    dbsetlversion(login, DBVERSION_74);
    if (config.database && !config.database->isEmpty())
        DBSETLDBNAME(login, config.database->toUtf8().constData());

    const QString alias = QStringLiteral("orvek_") + newUuidText().left(8).toLower();
    const QString caFile =
        config.encrypt && !config.trustServerCertificate ? FreeTDSEnvironment::caFile() : QString();

    // The entry lives in the shared configuration file only while this open is in flight; no lock is
    // held across the network, and errors of the login go to this thread's own login slot.
    if (auto error = FreeTDSEnvironment::addConfigEntry(
            alias, FreeTDSEnvironment::confSection(alias, config, caFile))) {
        dbloginfree(login);
        return std::unexpected(
            SQLError::driver(QStringLiteral("Could not write FreeTDS configuration: ") + *error));
    }
    FreeTDSHandlers::resetLoginSlot();
    DBPROCESS* proc = tdsdbopen(login, alias.toUtf8().constData(), 1);
    const ErrorSlot loginSlot = FreeTDSHandlers::takeLoginSlot();
    FreeTDSEnvironment::removeConfigEntry(alias);

    if (!proc) {
        dbloginfree(login);
        if (loginSlot.serverError)
            return std::unexpected(SQLError::loginFailed(loginSlot.serverError->message));
        // The server said nothing: no login was refused, so none is blamed. Either nothing answered
        // at that address, or (with encryption on) the server would not set up the secure connection.
        const QString target = config.host + u',' + QString::number(config.port);
        QString message = QStringLiteral("The server at ") + target;
        if (!config.encrypt)
            message += QStringLiteral(" could not be reached.");
        else if (config.trustServerCertificate)
            message += QStringLiteral(" could not be reached, or it refused the encrypted connection.");
        else
            message += QStringLiteral(" could not be reached, refused the encrypted connection, or sent a "
                                      "certificate this computer does not trust. If the server uses a "
                                      "self-signed certificate, turn on Trust server certificate.");
        if (loginSlot.clientError)
            message += QStringLiteral(" (") + QString(*loginSlot.clientError).replace(alias, target) + u')';
        return std::unexpected(SQLError::unreachable(message));
    }

    FreeTDSHandlers::registerSlot(proc, config.queryTimeout, cancels);
    dbsetinterrupt(proc, checkInterrupt, handleInterrupt);

    auto fail = [&](SQLError error) -> std::expected<OpenedProc, SQLError> {
        closeProc(proc);
        dbloginfree(login);
        return std::unexpected(std::move(error));
    };
    if (auto options = FreeTDSBatch::executeSync(proc, sessionOptions, cancels->count()); !options)
        return fail(options.error());
    auto spidRows =
        FreeTDSBatch::executeSync(proc, QStringLiteral("SELECT @@SPID AS spid"), cancels->count());
    if (!spidRows) return fail(spidRows.error());
    std::optional<std::int64_t> spid;
    if (!spidRows->empty()) spid = spidRows->front().value(u"spid").intValue();
    if (!spid) return fail(SQLError::driver(QStringLiteral("Could not read session id")));
    dbloginfree(login);
    return OpenedProc{proc, int(*spid)};
}

template <typename R>
R FreeTDSConnection::runOnQueue(std::move_only_function<R(DbProcess*, std::int64_t)>& body,
                                std::int64_t generation) {
    if (!m_proc) return std::unexpected(SQLError::connectionLost(QStringLiteral("Connection is closed")));
    if (dbdead(m_proc) && m_reopenIfDead && m_reopenAllowed.load()) {
        // Heal a session that a cancel or a time-out killed. It comes back without the state the old
        // one had; callers that keep such state turn this off and get connectionLost instead.
        closeProc(std::exchange(m_proc, nullptr));
        auto opened = openSync(m_config, m_cancels);
        if (!opened) return std::unexpected(opened.error());
        m_proc = opened->proc;
        m_sessionID.store(opened->spid);
        m_reopenIfDead = false;
        std::lock_guard guard(m_stateLock);
        ++m_resetCount;
    }
    const std::chrono::milliseconds grace = m_attentionGrace.load();
    FreeTDSHandlers::setAttentionGrace(m_proc, grace);
    m_watchdog->begin(m_proc, grace);
    m_inBatch.store(true);
    R result = body(m_proc, generation);
    m_inBatch.store(false);
    m_watchdog->end();
    // A batch the watchdog stopped for its endless answer counts as stopped too.
    if (!result && (result.error().kind == SQLError::Kind::cancelled ||
                    result.error().kind == SQLError::Kind::timedOut || FreeTDSHandlers::peekStopped(m_proc)))
        m_reopenIfDead = true;
    auto database = databaseName(m_proc);
    std::lock_guard guard(m_stateLock);
    m_currentDatabase = std::move(database);
    return result;
}

template <typename R>
QCoro::Task<R> FreeTDSConnection::withProc(std::move_only_function<R(DbProcess*, std::int64_t)> body,
                                           std::int64_t generation) {
    // The job holds the connection: the last release may therefore happen on the queue's thread.
    std::move_only_function<R()> job = [self = shared_from_this(), generation,
                                        body = std::move(body)]() mutable {
        return self->runOnQueue<R>(body, generation);
    };
    return awaitResult<R>(m_queue->run<R>(std::move(job)));
}

// The public operations are plain functions that build the job and hand it to a coroutine: g++ 12
// mishandles lambdas that capture a coroutine's own parameters.

namespace {

QCoro::Task<VoidResult> withoutRows(QCoro::Task<RowsResult> task) {
    RowsResult rows = co_await std::move(task);
    if (!rows) co_return std::unexpected(rows.error());
    co_return VoidResult{};
}

QCoro::Task<StreamResult> asStreamResult(QCoro::Task<VoidResult> task) {
    VoidResult result = co_await std::move(task);
    if (!result) co_return std::unexpected(StreamFailure(result.error()));
    co_return StreamResult{};
}

QCoro::Task<StreamResult> taskCancelled() {
    co_return std::unexpected(StreamFailure(TaskCancelled{}));
}

QCoro::Task<> awaitFuture(QFuture<std::shared_ptr<bool>> future) {
    co_await future;
}

} // namespace

QCoro::Task<RowsResult> FreeTDSConnection::query(QString sql) {
    const std::int64_t generation = m_cancels->count();
    return withProc<RowsResult>(
        [sql = std::move(sql)](DbProcess* proc, std::int64_t g) {
            return FreeTDSBatch::executeSync(proc, sql, g);
        },
        generation);
}

QCoro::Task<VoidResult> FreeTDSConnection::execute(QString sql) {
    return withoutRows(query(std::move(sql)));
}

QCoro::Task<StreamResult> FreeTDSConnection::stream(QString sql, int batchSize, StreamEventHandler onEvent,
                                                    std::stop_token token) {
    const std::int64_t generation = m_cancels->count();
    if (token.stop_requested()) return taskCancelled();
    if (batchSize < 1) batchSize = 1;
    // The job holds the connection, and with it the watchdog.
    return asStreamResult(withProc<VoidResult>(
        [sql = std::move(sql), batchSize, onEvent = std::move(onEvent), interval = m_flushInterval.load(),
         watchdog = m_watchdog.get(), longestRow = m_longestRow.load(),
         longestText = m_longestText.load()](DbProcess* proc, std::int64_t g) {
            watchdog->watchRows(longestRow);
            return FreeTDSBatch::streamSync(proc, sql, g, batchSize, onEvent, interval, longestText);
        },
        generation));
}

void FreeTDSConnection::cancel() {
    m_cancels->raise();
    // Only a batch is woken: the library's login waits are left to finish their own way.
    if (m_inBatch.load() && !m_queue->isCurrent()) ThreadWake::wake(m_queue->nativeHandle());
    m_watchdog->cancelled();
}

QCoro::Task<RowsResult>
FreeTDSConnection::callProcedure(QString procedure, std::vector<std::pair<QString, QString>> parameters) {
    const std::int64_t generation = m_cancels->count();
    std::vector<RPCParam> params;
    params.reserve(parameters.size());
    for (auto& [name, value] : parameters)
        params.push_back({std::move(name), std::move(value)});
    return withProc<RowsResult>(
        [procedure = std::move(procedure), params = std::move(params)](DbProcess* proc, std::int64_t g) {
            return FreeTDSBatch::rpcSync(proc, procedure, params, g);
        },
        generation);
}

QCoro::Task<> FreeTDSConnection::close() {
    return awaitFuture(m_queue->run<bool>([self = shared_from_this()]() {
        if (self->m_proc) closeProc(std::exchange(self->m_proc, nullptr));
        return true;
    }));
}

std::optional<QString> FreeTDSConnection::currentDatabase() const {
    std::lock_guard guard(m_stateLock);
    return m_currentDatabase;
}

int FreeTDSConnection::resetCount() const {
    std::lock_guard guard(m_stateLock);
    return m_resetCount;
}

} // namespace orvek

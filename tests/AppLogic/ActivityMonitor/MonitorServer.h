/*
 * Runs the monitor's real queries against a scripted TDS server whose answers come from rules
 * matched on the tag in each statement. A test fills the shared state, installs the rules with
 * serveMonitor or serveKill, and connects through opener. Responders then build result sets from
 * that state under its lock, and some advance its counters, so that successive refreshes see
 * growing totals. Rows are positional: each must list its values in the order of its column list.
 * Time is scripted too, through sleeps that end on a signal.
 */
#pragma once
// The TDS test server answering the activity monitor and the server analysis as SQL Server does:
// the tagged dynamic-management-view queries with their real column types (smallint session ids,
// varchar(130) plan handles, bigint counters, the scheduler-monitor record as nvarchar(4000)), the
// guarded KILL against a session table the test changes, and the analysis statements.

#include "../../SQLClient/ServerFixture.h"

#include "AppLogic/Async/SignalWait.h"
#include "support/EventLoopWait.h"

#include <QCoreApplication>
#include <QFile>
#include <QRegularExpression>
#include <QTimeZone>

#include <map>
#include <mutex>

namespace orvek::testing {

using namespace Qt::Literals::StringLiterals;

// One row of sys.dm_exec_sessions joined with its request, as the sessions query reads it.
struct ServerSession {
    int id = 0;
    QString login = u"app"_s;
    QString program = u"SalesApp"_s;
    std::optional<int> blocker; // blocking_session_id of its request
    bool user = true;
    // Tells two sessions with the same id apart: the guarded kill compares it with the time named
    // in the batch.
    qint64 loginTimeMs = 0;
    QVariant planHandle; // varchar(130) or NULL
};

// What the server holds; responders read it on the server's threads.
struct ServerState {
    // Held by the responders that use this state and by addSessions. A test that reads or changes
    // the fields while the server may be answering has to take it as well.
    std::mutex lock;
    // Ordered by id, so the sessions query returns its rows in ascending id order.
    std::map<int, ServerSession> sessions;
    std::vector<QString> kills; // KILL statements that ran
    // Grows by 500 with each overview query: the first answer says 1000, the second 1500.
    qint64 batchCounter = 1000;
    // Grows by 1000 with each waits query; the first answer is built from 0.
    qint64 waitMs = 0;
};

// Sleeps that return only when the test says so, recording what they were asked for.
class FakeSleeper : public QObject {
    Q_OBJECT
public:
    // Filled when a sleep starts, before it suspends, so a test can read the requested duration
    // while the sleep is still pending.
    std::vector<std::chrono::milliseconds> asked;
    std::function<QCoro::Task<>(std::chrono::milliseconds)> function() {
        // A weak pointer, because the returned function may outlive this object. Called after
        // that, it finishes at once and records nothing.
        QPointer<FakeSleeper> self(this);
        return [self](std::chrono::milliseconds d) { return sleep(self, d); };
    }
    // One emission ends all the sleeps pending at that moment; a sleep begun later waits for the
    // next call. The sleepers resume from the event loop, not inside this call, so the loop has to
    // run before their effects show.
    void wakeAll() { Q_EMIT wake(); }

Q_SIGNALS:
    void wake();

private:
    // Static, with its arguments taken by value, so the coroutine frame owns what it needs and
    // doesn't depend on the lambda that started it.
    static QCoro::Task<> sleep(QPointer<FakeSleeper> self, std::chrono::milliseconds d) {
        if (!self) co_return;
        self->asked.push_back(d);
        auto waiting = nextEmission(self.data(), &FakeSleeper::wake);
        // The result is ignored: a sleeper destroyed in the middle of a wait also resumes it, and
        // the sleep then simply ends.
        co_await std::move(waiting);
    }
};

// What every test server of the activity monitor shares: answers by pattern, fixed or computed per
// statement, and the columns of the monitor's tagged queries with SQL Server's types.
class MonitorQueryServer : public ServerFixture {
protected:
    void answer(const QString& regex, std::vector<TdsAction> actions, int uses = -1) {
        server->addRule({regex, true, std::move(actions), uses});
    }

    // The rule carries no fixed actions; the responder computes them for each matching statement.
    // It runs on a server thread, so whatever it captures must be shared and guarded accordingly.
    void respond(const QString& regex, TdsResponder responder) {
        TdsRule rule{regex, true, {}, -1};
        rule.respond = std::move(responder);
        server->addRule(std::move(rule));
    }

    static TdsColumn text(const QString& name, int chars = 128) {
        // The length is in bytes and NVARCHAR holds UTF-16, so 128 characters are declared as 256.
        return {name, TdsType::NVarChar, chars * 2};
    }
    // One byte per character, so the length is passed on undoubled: a plan handle of 130
    // characters takes 130.
    static TdsColumn ascii(const QString& name, int chars) { return {name, TdsType::VarChar, chars}; }

    // How many batches the server received that hold the text.
    int requestsMatching(const QString& fragment) const {
        // Counts batches over all the sessions the server lists, not only the latest login. A
        // batch that holds the text twice counts once.
        int n = 0;
        for (const auto& s : server->sessions())
            for (const auto& r : s.requests)
                if (r.text.contains(fragment)) ++n;
        return n;
    }

    static std::vector<TdsColumn> overviewColumns() {
        return {text(u"cpu_record"_s, 4000),
                {u"waiting_tasks"_s, TdsType::Int},
                {u"batch_requests"_s, TdsType::BigInt},
                {u"cores"_s, TdsType::Int}};
    }
    static std::vector<TdsColumn> waitColumns() {
        return {text(u"wait_type"_s, 60),
                {u"waiting_tasks_count"_s, TdsType::BigInt, 0, 0, 0, false},
                {u"wait_time_ms"_s, TdsType::BigInt, 0, 0, 0, false},
                {u"signal_wait_time_ms"_s, TdsType::BigInt, 0, 0, 0, false}};
    }
    // Position 7 is num_of_bytes_read, and serveMonitor overwrites that cell by index. Inserting
    // or moving a column before it would make the growing value land in another counter.
    static std::vector<TdsColumn> fileColumns() {
        return {text(u"database_name"_s),
                {u"file_id"_s, TdsType::SmallInt, 0, 0, 0, false},
                text(u"logical_name"_s),
                text(u"physical_name"_s, 260),
                {u"is_log"_s, TdsType::Int},
                {u"num_of_reads"_s, TdsType::BigInt},
                {u"num_of_writes"_s, TdsType::BigInt},
                {u"num_of_bytes_read"_s, TdsType::BigInt},
                {u"num_of_bytes_written"_s, TdsType::BigInt},
                {u"io_stall_read_ms"_s, TdsType::BigInt},
                {u"io_stall_write_ms"_s, TdsType::BigInt}};
    }
    // last_run travels as text of exactly 19 characters, the length of "2026-12-14 09:59:58".
    static std::vector<TdsColumn> expensiveColumns() {
        return {{u"execution_count"_s, TdsType::BigInt, 0, 0, 0, false},
                {u"cpu_ms"_s, TdsType::BigInt},
                {u"duration_ms"_s, TdsType::BigInt},
                {u"logical_reads"_s, TdsType::BigInt},
                {u"logical_writes"_s, TdsType::BigInt},
                ascii(u"last_run"_s, 19),
                {u"statement_start_offset"_s, TdsType::Int},
                {u"statement_end_offset"_s, TdsType::Int},
                ascii(u"plan_handle"_s, 130),
                text(u"text"_s, -1),
                text(u"database_name"_s)};
    }
    // Carries the whole batch text plus two statement offsets; the reader cuts the running
    // statement out of the batch with them.
    static std::vector<TdsColumn> activeColumns() {
        return {{u"session_id"_s, TdsType::SmallInt, 0, 0, 0, false},
                text(u"status"_s, 30),
                text(u"command"_s, 32),
                {u"elapsed_ms"_s, TdsType::BigInt},
                {u"cpu_ms"_s, TdsType::BigInt},
                {u"logical_reads"_s, TdsType::BigInt},
                text(u"wait_type"_s, 60),
                {u"blocking_session_id"_s, TdsType::SmallInt},
                text(u"database_name"_s),
                text(u"login_name"_s),
                text(u"program_name"_s),
                {u"statement_start_offset"_s, TdsType::Int},
                {u"statement_end_offset"_s, TdsType::Int},
                ascii(u"plan_handle"_s, 130),
                text(u"text"_s, -1)};
    }
    static std::vector<TdsColumn> cpuBusyColumns() { return {{u"busy_ms"_s, TdsType::Float}}; }
};

class MonitorServerTest : public MonitorQueryServer {
protected:
    // Shared ownership lets the responders hold the state themselves, so it stays valid for as
    // long as a rule can still run.
    std::shared_ptr<ServerState> state = std::make_shared<ServerState>();
    // Counts attempts, not successes: opener raises it before connecting, so a refused login is
    // included.
    int opens = 0;

    // The returned function captures this fixture and must not be called after it is gone. The
    // configuration is copied when opener() is called, so later changes to the fixture's settings
    // don't reach it.
    std::function<QCoro::Task<ConnectResult>()> opener() {
        ConnectionConfig c = config();
        c.queryTimeout = 5;
        return [this, c]() -> QCoro::Task<ConnectResult> {
            ++opens;
            return FreeTDSConnection::connectFunction()(c);
        };
    }

    // Severity 16 is SQL Server's usual level for an error the user can correct.
    static TdsMessage error(int number, const QString& text, int severity = 16) {
        TdsMessage m;
        m.number = number;
        m.severity = severity;
        m.text = text;
        return m;
    }

    // Takes no lock itself: the caller must hold the state's lock while the map is read. The
    // blocker decides two cells together: with one, the session waits on LCK_M_X and names it;
    // without one, the wait type is NULL and the blocking id is 0, which the process reader takes
    // as not blocked.
    static TdsResultSet sessionsSet(const std::map<int, ServerSession>& sessions) {
        TdsResultSet set;
        set.columns = {{u"session_id"_s, TdsType::SmallInt, 0, 0, 0, false},
                       text(u"login_name"_s),
                       text(u"host_name"_s),
                       text(u"program_name"_s),
                       text(u"database_name"_s),
                       text(u"status"_s, 30),
                       text(u"command"_s, 32),
                       text(u"wait_type"_s, 60),
                       {u"wait_time"_s, TdsType::Int, 0, 0, 0, false},
                       {u"blocking_session_id"_s, TdsType::SmallInt},
                       {u"cpu_time"_s, TdsType::BigInt},
                       {u"reads"_s, TdsType::BigInt},
                       {u"writes"_s, TdsType::BigInt},
                       {u"memory_kb"_s, TdsType::BigInt},
                       {u"open_transactions"_s, TdsType::BigInt},
                       {u"is_user_process"_s, TdsType::Int},
                       ascii(u"client_address"_s, 48),
                       {u"login_time_ms"_s, TdsType::BigInt},
                       ascii(u"plan_handle"_s, 130)};
        for (const auto& [id, s] : sessions)
            set.rows.push_back({id, s.login, u"web01"_s, s.program, u"Sales"_s, u"running"_s, u"SELECT"_s,
                                s.blocker ? QVariant(u"LCK_M_X"_s) : QVariant(), 0,
                                s.blocker ? *s.blocker : 0, 120, 40, 2, 3, 0, s.user ? 1 : 0, u"10.0.0.5"_s,
                                s.loginTimeMs, s.planHandle});
        return set;
    }

    // Every monitor query answered from `state`, as SQL Server shapes them.
    void serveMonitor(const QString& cpuRecord = {}) {
        // The responders capture this copy of the pointer and not the fixture, since they run on
        // the server's threads.
        auto st = state;
        respond(u"orvek:am-processes"_s, [st](const TdsStatement&) -> std::optional<std::vector<TdsAction>> {
            std::lock_guard g(st->lock);
            return std::vector<TdsAction>{sessionsSet(st->sessions)};
        });
        respond(
            u"orvek:am-overview"_s,
            [st, cpuRecord](const TdsStatement&) -> std::optional<std::vector<TdsAction>> {
                std::lock_guard g(st->lock);
                TdsResultSet set;
                set.columns = overviewColumns();
                // An empty record is sent as NULL, not as an empty string, so the default argument
                // stands for a server that has no scheduler record yet. The row also reports 3
                // waiting tasks and 4 cores.
                set.rows = {{cpuRecord.isEmpty() ? QVariant() : QVariant(cpuRecord), 3, st->batchCounter, 4}};
                st->batchCounter += 500;
                return std::vector<TdsAction>{set};
            });
        respond(u"orvek:am-waits"_s, [st](const TdsStatement&) -> std::optional<std::vector<TdsAction>> {
            std::lock_guard g(st->lock);
            TdsResultSet set;
            set.columns = waitColumns();
            // The three totals grow at different rates. The first answer is 0 for each; the second
            // says 1000 for LCK_M_X, 7000 for SLEEP_TASK and 500 for PAGEIOLATCH_SH, so
            // differences between samples rank them differently from their order here.
            set.rows = {{u"LCK_M_X"_s, 4, st->waitMs, 0},
                        {u"SLEEP_TASK"_s, 9, st->waitMs * 7, 0},
                        {u"PAGEIOLATCH_SH"_s, 2, st->waitMs / 2, 0}};
            // Raised after the rows are built, so this answer still shows the old total and the
            // next one the new.
            st->waitMs += 1000;
            return std::vector<TdsAction>{set};
        });
        TdsResultSet files;
        files.columns = fileColumns();
        files.rows = {{u"Sales"_s, 1, u"Sales"_s, u"/var/opt/mssql/data/Sales.mdf"_s, 0, 100, 10, 8388608,
                       1048576, 500, 30}};
        // Held through a pointer because the responder's captures are const: the count it points
        // to can still change, and copies of the responder share it.
        auto fileCount = std::make_shared<int>(0);
        respond(u"orvek:am-files"_s,
                [files, fileCount](const TdsStatement&) -> std::optional<std::vector<TdsAction>> {
                    // Works on a copy, so the template row stays as it was and each answer is
                    // computed from the same base: 8388608 bytes first, then 9437184.
                    TdsResultSet set = files;
                    // Each read 1 MB more: the second sample reads 2 MB/s over 0.5 s... per refresh of the
                    // test clock.
                    set.rows[0][7] = qlonglong(8388608 + 1048576 * (*fileCount)++);
                    return std::vector<TdsAction>{set};
                });
        TdsResultSet expensive;
        expensive.columns = expensiveColumns();
        expensive.rows = {
            {12, 3400, 5000, 90000, 0, u"2026-12-14 09:59:58"_s, 0, -1,
             u"0x06000500D1A2B3C4E0F1A2B3C4D5E6F70000000000000000000000000000000000000000000000000000"_s,
             u"SELECT o.OrderID, o.Total FROM dbo.Orders AS o WHERE o.Status = 3;"_s, u"Sales"_s}};
        // A fixed answer: each refresh gets the same totals, so nothing changes between two
        // samples of this query.
        answer(u"orvek:am-expensive"_s, {expensive});
        TdsResultSet active;
        active.columns = activeColumns();
        // Session 58 is blocked by 57. The offsets 0 and -1 span the whole batch, as -1 is SQL
        // Server's mark for its end, and the plan handle is NULL.
        active.rows = {{58, u"suspended"_s, u"UPDATE"_s, 4200, 15, 300, u"LCK_M_X"_s, 57, u"Sales"_s,
                        u"app"_s, u"SalesApp"_s, 0, -1, QVariant(),
                        u"UPDATE dbo.Orders SET Total = 0 WHERE OrderID = 7;"_s}};
        answer(u"orvek:am-active"_s, {active});
        // The lambda is called on the spot to build the set once. The busy time stays at 1000 ms,
        // so two samples differ by 0.
        answer(u"orvek:am-cpubusy"_s, {[] {
                   TdsResultSet set;
                   set.columns = cpuBusyColumns();
                   set.rows = {{1000.0}};
                   return set;
               }()});
    }

    // The guarded kill: KILL runs only while the id still has the login time the batch names.
    void serveKill() {
        auto st = state;
        respond(u"orvek:am-kill"_s, [st](const TdsStatement& s) -> std::optional<std::vector<TdsAction>> {
            // Compiled on the first kill and reused afterwards; matching doesn't change the
            // expression.
            static const QRegularExpression idPattern(u"DECLARE @id int = (-?\\d+);"_s);
            static const QRegularExpression timePattern(u"login_time\\) = (-?\\d+)\\)"_s);
            const auto id = idPattern.match(s.text);
            if (!id.hasMatch()) return std::nullopt;
            const int session = id.captured(1).toInt();
            // The login time is optional: a batch that names none is judged by its id alone.
            const auto time = timePattern.match(s.text);
            // Taken after the text is parsed and held to the end, so that the check, the recorded
            // kill and the removal are one step for other users of the state.
            std::lock_guard g(st->lock);
            const auto found = st->sessions.find(session);
            // With session 57 logged in at 1000, a batch naming 1000 kills it. One naming 999
            // reports 0 and leaves it in place, as happens when the id now belongs to a newer
            // login.
            const bool same =
                found != st->sessions.end() &&
                (!time.hasMatch() || time.captured(1).toLongLong() == found->second.loginTimeMs);
            TdsResultSet set;
            set.columns = {{u"killed"_s, TdsType::Int}};
            set.rows = {{same ? 1 : 0}};
            if (same) {
                st->kills.push_back(u"KILL "_s + QString::number(session));
                // The session disappears from later process lists, and a second kill of the same
                // id reports 0. The iterator is invalid from here on.
                st->sessions.erase(found);
            }
            return std::vector<TdsAction>{set};
        });
    }

    // Adds to what is there; a session with an id already in the table replaces the old one. This
    // is how a test reuses an id with another login time.
    void addSessions(std::initializer_list<ServerSession> list) {
        std::lock_guard g(state->lock);
        for (const ServerSession& s : list)
            state->sessions[s.id] = s;
    }

    // A file that can't be opened gives an empty string and no failure of its own, so a wrong name
    // shows up in whatever the test expects of the text.
    static QString fixture(const char* name) {
        QFile file(QStringLiteral(ORVEK_FIXTURES_DIR "/plans/") + QString::fromUtf8(name));
        if (!file.open(QIODevice::ReadOnly)) return {};
        return QString::fromUtf8(file.readAll());
    }

    template <typename T>
    static T wait(QCoro::Task<T>&& task) {
        // Spins an event loop until the task ends, so signals and timers are still delivered
        // meanwhile. A task that sleeps on a FakeSleeper would never finish here unless something
        // run by that loop wakes it.
        return QCoro::waitFor(std::move(task));
    }
    static void wait(QCoro::Task<>&& task) { QCoro::waitFor(std::move(task)); }
};

} // namespace orvek::testing

/*
 * Polls a server for its activity and holds the latest results, one status per section, for a view
 * to show. `start` launches a loop that awaits `refresh` and then sleeps; `refresh` queries the
 * sections one after another over one shared `CatalogSession`. Counters that only grow are turned
 * into rates by keeping the previous sample with its time. Kills, plans and analyses use the same
 * session, so they hold it open until they finish, even when `stop` is called meanwhile. The model
 * can be destroyed at any suspension, so code checks its `QPointer` before touching members after
 * a `co_await`.
 */
#include "AppLogic/ActivityMonitor/ActivityMonitorModel.h"

#include "AppLogic/ActivityMonitor/BootClock.h"
#include "AppLogic/ActivityMonitor/CPUReading.h"
#include "AppLogic/Environment/AppEnvironment.h"
#include "AppLogic/Environment/SavedPassword.h"
#include "AppLogic/Explorer/CatalogSession.h"
#include "AppLogic/ServerAnalysis/PlanCacheFindings.h"
#include "AppLogic/ServerAnalysis/ServerAnalyzer.h"
#include "AppLogic/ServerState/ServerStateRows.h"
#include "Persistence/SavedConnection.h"
#include "TextKit/NumberText.h"

using namespace Qt::Literals::StringLiterals;

namespace orvek {

namespace {

double secondsBetween(double from, double to) {
    return to - from;
}

// The session id comes from the very connection that runs the query, so it fits the rows even if
// the session has reconnected since. The connection is a by-value parameter and therefore lives in
// the coroutine frame until the rows arrive.
QCoro::Task<CatalogSession::Result<std::pair<int, std::vector<SQLRow>>>>
queryWithSession(CatalogSession::Connection connection, QString sql) {
    const int id = connection->sessionID();
    auto querying = connection->query(std::move(sql));
    RowsResult rows = co_await std::move(querying);
    if (!rows) co_return std::unexpected(rows.error());
    co_return std::pair{id, std::move(*rows)};
}

// Holds its own share of the session and never refers to the model, so a query under way survives
// the model's destruction.
QCoro::Task<RowsResult> queryOn(std::shared_ptr<CatalogSession> session, QString sql) {
    auto running = session->run<std::vector<SQLRow>>(
        [sql](CatalogSession::Connection c) -> QCoro::Task<RowsResult> { return c->query(sql); });
    RowsResult rows = co_await std::move(running);
    co_return rows;
}

} // namespace

QString ActivityMonitorModel::label(Interval interval) {
    if (interval == Interval::off) return u"Off"_s;
    return NumberText::integer(int(interval)) + u" s"_s;
}

// A number that matches no listed interval, such as one from an outdated stored setting, gives
// none instead of being cast to the enum.
std::optional<ActivityMonitorModel::Interval> ActivityMonitorModel::intervalFromRawValue(int seconds) {
    for (Interval i : intervals)
        if (int(i) == seconds) return i;
    return std::nullopt;
}

QString ActivityMonitorModel::rawValue(Section section) {
    switch (section) {
    case Section::overview:
        return u"overview"_s;
    case Section::processes:
        return u"processes"_s;
    case Section::waits:
        return u"waits"_s;
    case Section::fileIO:
        return u"fileIO"_s;
    case Section::expensive:
        return u"expensive"_s;
    case Section::active:
        return u"active"_s;
    }
    return {};
}

// Searches with `rawValue` instead of a second table, so a new section needs its text in one place
// only.
std::optional<ActivityMonitorModel::Section> ActivityMonitorModel::sectionFromRawValue(const QString& raw) {
    for (Section s : sections)
        if (rawValue(s) == raw) return s;
    return std::nullopt;
}

ActivityMonitorModel::ActivityMonitorModel(QString serverName, bool isProduction,
                                           std::optional<QString> ourAppName, Open open,
                                           std::shared_ptr<TimeSource> time, Sleep sleep)
    : m_serverName(std::move(serverName))
    , m_isProduction(isProduction)
    , m_session(CatalogSession::make(std::move(open)))
    , m_ourAppName(std::move(ourAppName))
    , m_time(std::move(time))
    , m_sleep(sleep ? std::move(sleep) : Sleep(BootClock::sleep)) {
    // Each listed section gets an entry at once, so its status can be looked up before the first
    // refresh.
    for (Section s : sections)
        m_status.insert(s, SectionStatus::waiting());
}

ActivityMonitorModel::~ActivityMonitorModel() = default;

void ActivityMonitorModel::setInterval(Interval interval) {
    assign(m_interval, interval);
}

void ActivityMonitorModel::setPaused(bool paused) {
    assign(m_isPaused, paused);
}

void ActivityMonitorModel::setStatus(Section section, SectionStatus status) {
    m_status.insert(section, std::move(status));
    Q_EMIT changed(); // a change in place always notifies
}

// A missing permission has its own status, so it can be told apart from a query that failed for
// another reason.
void ActivityMonitorModel::setFailure(Section section, const SQLError& error) {
    setStatus(section, ServerStateRows::isPermissionError(error)
                           ? SectionStatus::needsPermission()
                           : SectionStatus::failed(error.description()));
}

QCoro::Task<RowsResult> ActivityMonitorModel::run(QString sql) {
    QPointer<ActivityMonitorModel> self(this);
    auto session = m_session;
    // The lambda is no coroutine itself: it passes copies to `queryWithSession`, whose frame owns
    // them. A coroutine lambda would read its captures from a closure that may be gone when it
    // resumes.
    auto running = session->run<std::pair<int, std::vector<SQLRow>>>(
        [sql](CatalogSession::Connection c) { return queryWithSession(std::move(c), sql); });
    auto result = co_await std::move(running);
    if (!result) co_return std::unexpected(result.error());
    // Recorded on each successful query, because `killDecision` needs the current id to recognise
    // the monitor's own session. The rows are returned even when the model is gone.
    if (self) self->assign(self->m_monitorSessionID, std::optional<int>(result->first));
    co_return std::move(result->second);
}

// Unlike `run`, this leaves the recorded session id alone.
QCoro::Task<RowsResult> ActivityMonitorModel::runOnSession(QString sql) {
    auto running = queryOn(m_session, std::move(sql));
    RowsResult rows = co_await std::move(running);
    co_return rows;
}

// A second call while the loop runs does nothing, so there are never two live loops polling. The
// task is not awaited: QCoro starts it right away and it runs on by itself.
void ActivityMonitorModel::start() {
    if (m_looping) return;
    m_looping = true;
    loop(QPointer<ActivityMonitorModel>(this), ++m_loopGeneration);
}

// The generation marks which `start` a loop belongs to. Start makes it 1, stop 2 and the next
// start 3; a first loop that wakes only then sees 3 instead of 1 and ends, although `m_looping` is
// true again.
QCoro::Task<> ActivityMonitorModel::loop(QPointer<ActivityMonitorModel> self, quint64 generation) {
    while (true) {
        if (!self || self->m_loopGeneration != generation) co_return;
        if (self->shouldAutoRefresh()) {
            auto refreshing = self->refresh();
            co_await std::move(refreshing);
            // Checked again because the model may have been stopped or destroyed during the
            // refresh.
            if (!self || self->m_loopGeneration != generation) co_return;
        }
        const Interval interval = self->m_interval;
        // With refreshing off the loop still wakes each second to see whether that has changed. A
        // value of 5 sleeps 5000 ms after the refresh has ended, so the full period is longer, and
        // a new interval applies only from the next pause.
        const auto pause = std::chrono::milliseconds(interval == Interval::off ? 1000 : int(interval) * 1000);
        Sleep sleep = self->m_sleep; // the sleeper outlives the model's release
        auto sleeping = sleep(pause);
        co_await std::move(sleeping);
    }
}

// Counts an action as running for as long as the object lives, whichever `co_return` ends the
// coroutine. Copying is forbidden, as a copy would lower the count twice for one raise. The
// `QPointer` turns the destructor into a no-op once the model is gone.
struct ActivityMonitorModel::ActionHold {
    explicit ActionHold(ActivityMonitorModel& model)
        : model(&model) {
        ++model.m_actionsRunning;
    }
    ActionHold(const ActionHold&) = delete;
    ActionHold& operator=(const ActionHold&) = delete;
    ~ActionHold() {
        if (model) model->actionEnded();
    }
    QPointer<ActivityMonitorModel> model;
};

namespace {

// The parameter keeps the session alive until closing is done, so the caller need not wait or
// outlive it.
QCoro::Task<> closeSession(std::shared_ptr<CatalogSession> session) {
    auto closing = session->close();
    co_await std::move(closing);
}

} // namespace

void ActivityMonitorModel::actionEnded() {
    // With two actions running after a `stop`, the first to end brings the count to 1 and returns;
    // the second brings it to 0 and closes the session. Without a pending `stop` only the count
    // changes.
    if (--m_actionsRunning > 0 || !m_closeAfterActions) return;
    m_closeAfterActions = false;
    closeSession(m_session);
}

QCoro::Task<> ActivityMonitorModel::stop() {
    // Raising the generation is what ends the loop: it notices at its next check, after the sleep
    // or refresh it is in.
    ++m_loopGeneration;
    m_looping = false;
    // A closed session fails what is queued on it: an action still reading goes on to its end.
    if (m_actionsRunning > 0) {
        // The close is handed to `actionEnded`, so when this returns the session may still be
        // open.
        m_closeAfterActions = true;
        co_return;
    }
    // The local share keeps the session alive through the close, even if the model is destroyed
    // meanwhile.
    auto session = m_session;
    auto closing = session->close();
    co_await std::move(closing);
}

QCoro::Task<> ActivityMonitorModel::refresh() {
    // A call during a refresh returns at once without waiting for it. Two passes at a time would
    // replace each other's previous samples and measure rates over the wrong spans.
    if (m_isRefreshing) co_return;
    QPointer<ActivityMonitorModel> self(this);
    assign(m_isRefreshing, true);

    {
        auto step = refreshOverview();
        co_await std::move(step);
        if (!self) co_return;
    }
    {
        // Each step records its own success or failure and then lets the next one run, so one
        // refused query does not empty the other sections.
        auto querying = run(MonitorQueries::processes());
        RowsResult rows = co_await std::move(querying);
        if (!self) co_return;
        if (rows) {
            self->applyProcesses(MonitorQueries::processes(*rows));
            self->setStatus(Section::processes, SectionStatus::ok());
        } else {
            self->setFailure(Section::processes, rows.error());
        }
    }
    {
        auto querying = self->run(MonitorQueries::waits());
        RowsResult rows = co_await std::move(querying);
        if (!self) co_return;
        if (rows) {
            std::vector<WaitSample> samples = MonitorQueries::waits(*rows);
            const double t = self->m_time->monotonicSeconds();
            // The first reading only sets the baseline; categories appear from the second one on.
            if (self->m_previousWaits)
                self->assign(self->m_waits,
                             WaitDeltas::categories(self->m_previousWaits->second, samples,
                                                    secondsBetween(self->m_previousWaits->first, t)));
            // Stored after the comparison, since it overwrites the old baseline and moves the
            // samples away. A failed query skips this, so the next rate covers the longer time
            // since the last good reading.
            self->m_previousWaits = std::pair{t, std::move(samples)};
            self->setStatus(Section::waits, SectionStatus::ok());
        } else {
            self->setFailure(Section::waits, rows.error());
        }
    }
    {
        auto querying = self->run(MonitorQueries::files());
        RowsResult rows = co_await std::move(querying);
        if (!self) co_return;
        if (rows) {
            std::vector<FileIOSample> samples = MonitorQueries::files(*rows);
            const double t = self->m_time->monotonicSeconds();
            // Unlike the waits, the first reading already produces its rows here, from an empty
            // baseline and zero seconds.
            std::vector<FileIORow> computed =
                self->m_previousFiles ? FileIODeltas::rows(self->m_previousFiles->second, samples,
                                                           secondsBetween(self->m_previousFiles->first, t))
                                      : FileIODeltas::rows({}, samples, 0);
            self->assign(self->m_files, std::move(computed));
            if (const auto total = FileIODeltas::totalMBPerSecond(self->m_files)) {
                // Appending alters the series in place, so the signal has to be sent by hand.
                self->m_io.append(*total, self->m_time->now());
                Q_EMIT self->changed();
            }
            self->m_previousFiles = std::pair{t, std::move(samples)};
            self->setStatus(Section::fileIO, SectionStatus::ok());
        } else {
            self->setFailure(Section::fileIO, rows.error());
        }
    }
    {
        auto step = self->loadExpensive();
        co_await std::move(step);
        if (!self) co_return;
    }
    {
        auto querying = self->run(MonitorQueries::active());
        RowsResult rows = co_await std::move(querying);
        if (!self) co_return;
        if (rows) {
            self->assign(self->m_active, MonitorQueries::active(*rows));
            self->setStatus(Section::active, SectionStatus::ok());
        } else {
            self->setFailure(Section::active, rows.error());
        }
    }
    // Set even when sections failed: it dates the end of the pass, not its success.
    self->assign(self->m_lastRefreshed, std::optional<QDateTime>(self->m_time->now()));
    self->assign(self->m_isRefreshing, false);
}

QCoro::Task<> ActivityMonitorModel::refreshOverview() {
    QPointer<ActivityMonitorModel> self(this);
    // The charts' points are dated by the wall clock; rates are measured by the monotonic one.
    const QDateTime t = m_time->now();
    // Taken before the query, and used as the time of both the batch and the busy counter so that
    // their spans are measured alike.
    const double at = m_time->monotonicSeconds();
    auto querying = run(MonitorQueries::overview());
    RowsResult rows = co_await std::move(querying);
    if (!self) co_return;
    if (!rows) {
        self->setFailure(Section::overview, rows.error());
        co_return;
    }
    self->setStatus(Section::overview, SectionStatus::ok());
    // An answer without rows leaves the section marked as ok and adds no point to the charts.
    if (rows->empty()) co_return;
    const OverviewReading o = MonitorQueries::overview(rows->front());
    if (o.waitingTasks) {
        self->m_waitingTasks.append(double(*o.waitingTasks), t);
        Q_EMIT self->changed();
    }
    if (o.batchRequests) {
        // A rate needs two readings. With 1000 stored at second 10 and 1500 now at second 15, it
        // is asked for 1000 to 1500 over 5 seconds.
        if (self->m_previousBatches) {
            const auto rate = MonitorDelta::rate(self->m_previousBatches->second, *o.batchRequests,
                                                 secondsBetween(self->m_previousBatches->first, at));
            if (rate) {
                self->m_batches.append(*rate, t);
                Q_EMIT self->changed();
            }
        }
        // The baseline moves on even when no rate came out, so an unusable pair of readings does
        // not spoil the next one.
        self->m_previousBatches = std::pair{at, *o.batchRequests};
    }
    if (o.cpuRecord) {
        if (const auto reading = CPUReading::parse(*o.cpuRecord)) {
            self->m_cpu.append(reading->sqlPercent, t);
            Q_EMIT self->changed();
            // Leaving here keeps `m_previousBusy` with its own time, so a later fallback still
            // divides by the real span between two busy readings.
            co_return;
        }
    }
    // No usable record: the busy counter, compared with the last busy reading only.
    auto busyQuery = self->run(MonitorQueries::cpuBusy());
    RowsResult busy = co_await std::move(busyQuery);
    // A failure here only costs this CPU point; the overview has already been marked as ok.
    if (!self || !busy || busy->empty()) co_return;
    const auto b = MonitorQueries::busyMs(busy->front());
    if (!b) co_return;
    const std::int64_t cores = o.cores.value_or(1);
    if (self->m_previousBusy) {
        const double seconds = secondsBetween(self->m_previousBusy->first, at);
        // Two readings at the same instant give no span to divide by, so no point is added, but
        // the baseline below is still renewed.
        if (seconds > 0 && cores >= 1) {
            const auto percent = CPUReading::fromBusy(self->m_previousBusy->second, *b, seconds, int(cores));
            if (percent) {
                self->m_cpu.append(*percent, t);
                Q_EMIT self->changed();
            }
        }
    }
    self->m_previousBusy = std::pair{at, *b};
}

// Derives the blocking tree and the head blockers from the same process list, so the three always
// describe one moment. The roots of the tree are the head blockers: if its only root is session
// 51, just that process is flagged.
void ActivityMonitorModel::applyProcesses(std::vector<MonitorProcess> processes) {
    std::vector<BlockingChain::Pair> pairs;
    pairs.reserve(processes.size());
    for (const MonitorProcess& p : processes)
        pairs.push_back({p.sessionID, p.blockedBy});
    std::vector<BlockingNode> tree = BlockingChain::build(pairs);
    QSet<int> heads;
    for (const BlockingNode& root : tree)
        heads.insert(root.sessionID);
    // Flags are set while `heads` and `processes` are still whole; the assignments below move both
    // away.
    for (MonitorProcess& p : processes)
        p.isHeadBlocker = heads.contains(p.sessionID);
    assign(m_blockingTree, std::move(tree));
    assign(m_headBlockers, std::move(heads));
    assign(m_processes, std::move(processes));
}

// Also called outside `refresh`, when the sort changes, so it keeps its own status and leaves
// `m_isRefreshing` alone.
QCoro::Task<> ActivityMonitorModel::loadExpensive() {
    QPointer<ActivityMonitorModel> self(this);
    auto querying = run(MonitorQueries::expensive(m_expensiveSort));
    RowsResult rows = co_await std::move(querying);
    if (!self) co_return;
    if (rows) {
        self->assign(self->m_expensive, MonitorQueries::expensive(*rows));
        self->setStatus(Section::expensive, SectionStatus::ok());
    } else {
        self->setFailure(Section::expensive, rows.error());
    }
}

QCoro::Task<> ActivityMonitorModel::setExpensiveSort(ExpensiveSort sort) {
    // The new order must be in place first, because `loadExpensive` reads it when building its
    // query.
    assign(m_expensiveSort, sort);
    auto loading = loadExpensive();
    co_await std::move(loading);
}

// The old detail stays until the new answer arrives; selecting none clears it without a query.
QCoro::Task<> ActivityMonitorModel::select(std::optional<int> sessionID) {
    QPointer<ActivityMonitorModel> self(this);
    assign(m_selectedSessionID, sessionID);
    if (!sessionID) {
        assign(m_detail, std::optional<SessionDetail>());
        co_return;
    }
    auto querying = run(MonitorQueries::detail(*sessionID));
    RowsResult rows = co_await std::move(querying);
    // An answer for a session no longer selected is dropped.
    if (!self || self->m_selectedSessionID != sessionID) co_return;
    if (rows) {
        self->assign(self->m_detail, std::optional(MonitorQueries::detail(*sessionID, *rows)));
    } else {
        const QString message = ServerStateRows::isPermissionError(rows.error())
                                    ? u"Needs VIEW SERVER STATE"_s
                                    : rows.error().description();
        // The failure takes the place of the statement, written as an SQL comment such as "--
        // Needs VIEW SERVER STATE", so it still reads as SQL text.
        self->assign(self->m_detail, std::optional(SessionDetail{*sessionID, u"-- "_s + message, {}}));
    }
}

// Works from the last process list without asking the server. A session missing from it is passed
// on as a user process with no program name. The monitor's own id is known only after `run` has
// succeeded once; until then the set of own sessions is empty.
KillDecision ActivityMonitorModel::killDecision(int sessionID) const {
    const auto found = std::find_if(m_processes.begin(), m_processes.end(),
                                    [&](const MonitorProcess& p) { return p.sessionID == sessionID; });
    const bool listed = found != m_processes.end();
    QSet<int> own;
    if (m_monitorSessionID) own.insert(*m_monitorSessionID);
    return KillGuard::decide(sessionID, listed ? found->isUserProcess : true, own, m_isProduction,
                             listed ? std::optional(found->program) : std::nullopt, m_ourAppName);
}

// Returns a text to show, or none. None covers both a successful kill and a declined confirmation,
// so the caller cannot tell these apart by the result.
QCoro::Task<std::optional<QString>> ActivityMonitorModel::kill(int sessionID, Confirm confirm) {
    QPointer<ActivityMonitorModel> self(this);
    // Held while the user is being asked, too: a `stop` in that time leaves the session open for
    // the statement that follows.
    const ActionHold hold(*this);
    const KillDecision decision = killDecision(sessionID);
    if (const auto* refusal = decision.refusal()) co_return refusal->text;
    // The login time is taken before asking: the session the user saw is the one to end.
    std::optional<std::int64_t> loginTime;
    // A session that is not listed leaves the login time unset, and the statement is then built
    // without one.
    for (const MonitorProcess& p : m_processes)
        if (p.sessionID == sessionID) {
            loginTime = p.loginTimeMs;
            break;
        }
    auto asking = confirm(*decision.confirmation());
    const bool agreed = co_await std::move(asking);
    if (!agreed || !self) co_return std::nullopt;
    auto killing = queryOn(self->m_session, KillGuard::guardedStatement(sessionID, loginTime));
    RowsResult rows = co_await std::move(killing);
    if (!rows) co_return rows.error().description();
    // The statement answers with a row whose "killed" is 1 when it ended the session. No row or
    // another value means the session seen in the list was no longer there.
    if (rows->empty() || rows->front().value(u"killed").intValue() != 1)
        co_return KillGuard::alreadyEndedText(sessionID);
    if (!self) co_return std::nullopt;
    // Returns at once when a refresh is already running, so the lists may still show the ended
    // session until the next pass.
    auto refreshing = self->refresh();
    co_await std::move(refreshing);
    co_return std::nullopt;
}

QCoro::Task<std::expected<std::optional<PlanDocument>, SQLError>> ActivityMonitorModel::plan(QString handle) {
    // Checked before any query text is built from the handle, so a malformed one never reaches the
    // server.
    if (!MonitorQueries::validPlanHandle(handle))
        co_return std::unexpected(SQLError::driver(notAPlanHandleText()));
    const ActionHold hold(*this);
    auto querying = run(MonitorQueries::plan(handle));
    RowsResult rows = co_await std::move(querying);
    if (!rows) co_return std::unexpected(rows.error());
    // A missing plan is a success with no value, kept apart from a failed query; `analysis` turns
    // it into an error of its own.
    if (rows->empty()) co_return std::optional<PlanDocument>();
    const auto xml = rows->front().value(u"query_plan").stringValue();
    if (!xml || xml->isEmpty()) co_return std::optional<PlanDocument>();
    auto parsed = PlanDocument::parse(0, *xml);
    if (!parsed) co_return std::unexpected(SQLError::driver(parsed.error().description()));
    co_return std::optional(std::move(*parsed));
}

QCoro::Task<std::expected<std::pair<PlanDocument, ServerReport>, SQLError>>
ActivityMonitorModel::analysis(ExpensiveQuery query, IndexNamingConfig config) {
    QPointer<ActivityMonitorModel> self(this);
    // `plan` below takes a hold of its own, so the count goes to 2 and back to 1. This outer hold
    // keeps the session from closing between reading the plan and analysing it.
    const ActionHold hold(*this);
    if (!query.planHandle) co_return std::unexpected(SQLError::driver(noLongerCachedText()));
    auto reading = plan(*query.planHandle);
    auto got = co_await std::move(reading);
    if (!got) co_return std::unexpected(got.error());
    // No plan and a destroyed model end the same way, as there is nothing left to analyse or no
    // session to use.
    if (!*got || !self) co_return std::unexpected(SQLError::driver(noLongerCachedText()));
    PlanDocument document = std::move(**got);
    CachedPlan cached;
    cached.statement = query.statement;
    if (!query.database.isEmpty()) cached.database = query.database;
    cached.executions = query.executions;
    cached.totalCPUMs = query.cpuMs;
    cached.totalReads = query.logicalReads;
    // Copied, not moved, because the document itself is part of the result.
    cached.statements = document.statements;
    auto session = self->m_session;
    // Captures the session and not the model, so the analyser's queries keep working if the model
    // goes away in the middle.
    ServerAnalyzer::Query run = [session](QString sql) { return queryOn(session, std::move(sql)); };
    // The title is clipped from `query.statement`: `cached` is moved in the same call, and the
    // order in which arguments are evaluated is not fixed.
    auto analysing = ServerAnalyzer::analyze(std::move(cached), PlanCacheFindings::clip(query.statement, 60),
                                             run, config, self->m_time);
    ServerReport report = co_await std::move(analysing);
    co_return std::pair{std::move(document), std::move(report)};
}

namespace MonitorConnection {

namespace {

// All parameters are taken by value, so they live in the coroutine frame while connecting, and the
// timeout changes only this copy of the configuration.
QCoro::Task<ConnectResult> openWith(AppEnvironment env, QUuid id, ConnectionConfig config, int timeout) {
    config.queryTimeout = timeout;
    auto connecting = SavedPassword::connect(std::move(env), id, std::move(config));
    ConnectResult result = co_await std::move(connecting);
    co_return result;
}

} // namespace

// The returned function works from a snapshot of the saved connection, so later edits to it have
// no effect on this opener. It can be called again to reconnect, as each call passes fresh copies
// to `openWith`.
ActivityMonitorModel::Open opener(const AppEnvironment& env, const SavedConnection& saved,
                                  int timeoutSeconds) {
    const ConnectionConfig config = saved.config(QString(), env.installID, false);
    const QUuid id = saved.id;
    return [env, id, config, timeoutSeconds]() { return openWith(env, id, config, timeoutSeconds); };
}

} // namespace MonitorConnection

} // namespace orvek

#pragma once
// One activity monitor window's state: one server watched through one monitoring connection. At a
// chosen interval it reads six sections (overview, sessions, waits, file I/O, expensive statements,
// running requests), turns cumulative counters into rates and five-minute histories, builds the
// blocking chains and records each section's status. The session actions (detail, kill, plan,
// analysis) share the same connection. Main thread.

#include "AppLogic/ActivityMonitor/BlockingChain.h"
#include "AppLogic/ActivityMonitor/KillGuard.h"
#include "AppLogic/ActivityMonitor/MetricHistory.h"
#include "AppLogic/ActivityMonitor/MonitorQueries.h"
#include "AppLogic/ServerAnalysis/ServerReport.h"
#include "SQLClient/SQLConnection.h"
#include "SQLKit/Plans/IndexNamingConfig.h"
#include "SQLKit/Plans/PlanDocument.h"
#include "TextKit/TimeSource.h"

#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSet>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <expected>
#include <functional>
#include <memory>
#include <optional>

namespace orvek {

class CatalogSession;
struct AppEnvironment;
struct SavedConnection;

class ActivityMonitorModel : public QObject {
    Q_OBJECT
public:
    enum class Interval { off = 0, two = 2, five = 5, ten = 10, thirty = 30 };
    enum class Section { overview, processes, waits, fileIO, expensive, active };
    struct SectionStatus {
        enum class Kind { failed, waiting, ok, needsPermission };
        Kind kind = Kind::waiting;
        QString text; // failed only
        static SectionStatus failed(QString text) { return {Kind::failed, std::move(text)}; }
        static SectionStatus waiting() { return {Kind::waiting, {}}; }
        static SectionStatus ok() { return {Kind::ok, {}}; }
        static SectionStatus needsPermission() { return {Kind::needsPermission, {}}; }
        bool operator==(const SectionStatus&) const = default;
    };
    using Open = std::function<QCoro::Task<ConnectResult>()>;
    // Sleeps on a clock that runs on through suspend; tests hand in their own.
    using Sleep = std::function<QCoro::Task<>(std::chrono::milliseconds)>;
    using Confirm = std::function<QCoro::Task<bool>(KillDecision::Confirmation)>;

    static constexpr Interval intervals[] = {Interval::off, Interval::two, Interval::five, Interval::ten,
                                             Interval::thirty};
    static constexpr Section sections[] = {Section::overview, Section::processes, Section::waits,
                                           Section::fileIO,   Section::expensive, Section::active};
    // "Off", "2 s", "5 s", "10 s", "30 s".
    static QString label(Interval interval);
    static std::optional<Interval> intervalFromRawValue(int seconds);
    // The case name.
    static QString rawValue(Section section);
    static std::optional<Section> sectionFromRawValue(const QString& raw);

    ActivityMonitorModel(QString serverName, bool isProduction, std::optional<QString> ourAppName, Open open,
                         std::shared_ptr<TimeSource> time, Sleep sleep = {});
    ~ActivityMonitorModel() override;

    const QString& serverName() const { return m_serverName; }
    bool isProduction() const { return m_isProduction; }
    Interval interval() const { return m_interval; }
    void setInterval(Interval interval);
    bool isPaused() const { return m_isPaused; }
    void setPaused(bool paused);
    const std::optional<QDateTime>& lastRefreshed() const { return m_lastRefreshed; }
    bool isRefreshing() const { return m_isRefreshing; }
    const QHash<Section, SectionStatus>& status() const { return m_status; }
    SectionStatus status(Section section) const { return m_status.value(section); }
    const std::optional<int>& monitorSessionID() const { return m_monitorSessionID; }
    const std::vector<MonitorProcess>& processes() const { return m_processes; }
    const QSet<int>& headBlockers() const { return m_headBlockers; }
    const std::vector<BlockingNode>& blockingTree() const { return m_blockingTree; }
    const std::vector<WaitCategoryRow>& waits() const { return m_waits; }
    const std::vector<FileIORow>& files() const { return m_files; }
    const std::vector<ExpensiveQuery>& expensive() const { return m_expensive; }
    ExpensiveSort expensiveSort() const { return m_expensiveSort; }
    const std::vector<ActiveQuery>& active() const { return m_active; }
    const MetricHistory& cpu() const { return m_cpu; }
    const MetricHistory& waitingTasks() const { return m_waitingTasks; }
    const MetricHistory& ioMBPerSecond() const { return m_io; }
    const MetricHistory& batchRequests() const { return m_batches; }
    const std::optional<int>& selectedSessionID() const { return m_selectedSessionID; }
    const std::optional<SessionDetail>& detail() const { return m_detail; }
    bool shouldAutoRefresh() const { return !m_isPaused && m_interval != Interval::off; }

    // Starts the refresh loop unless it runs: a refresh at once (unless paused or off), then a
    // sleep of the interval (a second while off), again and again.
    void start();
    // Ends the loop and closes the monitoring connection for good: at once, or once the last action
    // the user asked for (a kill, a plan, an analysis) ends, since those run on after the window
    // that asked for them closes.
    QCoro::Task<> stop();
    // Reads the six sections once; returns at once while another refresh runs. Never fails.
    QCoro::Task<> refresh();
    QCoro::Task<> setExpensiveSort(ExpensiveSort sort);

    // Session actions.
    QCoro::Task<> select(std::optional<int> sessionID);
    KillDecision killDecision(int sessionID) const;
    // The text to show (a refusal, "has already ended" or the server's error), or none.
    QCoro::Task<std::optional<QString>> kill(int sessionID, Confirm confirm);
    QCoro::Task<std::expected<std::optional<PlanDocument>, SQLError>> plan(QString handle);
    QCoro::Task<std::expected<std::pair<PlanDocument, ServerReport>, SQLError>>
    analysis(ExpensiveQuery query, IndexNamingConfig config);

    static QString notAPlanHandleText() { return QStringLiteral("That isn't a plan handle."); }
    static QString noLongerCachedText() { return QStringLiteral("The plan is no longer in the cache."); }

Q_SIGNALS:
    // Any observed field changed; a write of an equal value is silent.
    void changed();

private:
    template <typename T>
    void assign(T& field, T value) {
        if (field == value) return;
        field = std::move(value);
        Q_EMIT changed();
    }
    void setStatus(Section section, SectionStatus status);
    void setFailure(Section section, const SQLError& error);
    QCoro::Task<RowsResult> run(QString sql);
    QCoro::Task<RowsResult> runOnSession(QString sql);
    QCoro::Task<> refreshOverview();
    QCoro::Task<> loadExpensive();
    void applyProcesses(std::vector<MonitorProcess> processes);
    static QCoro::Task<> loop(QPointer<ActivityMonitorModel> self, quint64 generation);

    QString m_serverName;
    bool m_isProduction = false;
    Interval m_interval = Interval::five;
    bool m_isPaused = false;
    std::optional<QDateTime> m_lastRefreshed;
    bool m_isRefreshing = false;
    QHash<Section, SectionStatus> m_status;
    std::optional<int> m_monitorSessionID;
    std::vector<MonitorProcess> m_processes;
    QSet<int> m_headBlockers;
    std::vector<BlockingNode> m_blockingTree;
    std::vector<WaitCategoryRow> m_waits;
    std::vector<FileIORow> m_files;
    std::vector<ExpensiveQuery> m_expensive;
    ExpensiveSort m_expensiveSort = ExpensiveSort::cpu;
    std::vector<ActiveQuery> m_active;
    MetricHistory m_cpu{300};
    MetricHistory m_waitingTasks{300};
    MetricHistory m_io{300};
    MetricHistory m_batches{300};
    std::optional<int> m_selectedSessionID;
    std::optional<SessionDetail> m_detail;
    std::shared_ptr<CatalogSession> m_session;
    std::optional<QString> m_ourAppName;
    std::shared_ptr<TimeSource> m_time;
    Sleep m_sleep;
    // The last samples, each at the monotonic clock's reading (seconds) when it came: rates are
    // measured by that clock, so a change of the wall clock between two samples distorts none.
    std::optional<std::pair<double, std::vector<WaitSample>>> m_previousWaits;
    std::optional<std::pair<double, std::vector<FileIOSample>>> m_previousFiles;
    std::optional<std::pair<double, std::int64_t>> m_previousBatches;
    std::optional<std::pair<double, double>> m_previousBusy;
    bool m_looping = false;
    quint64 m_loopGeneration = 0;
    // Held by each running action; the last one out closes a connection stop() left open for it.
    struct ActionHold;
    void actionEnded();
    int m_actionsRunning = 0;
    bool m_closeAfterActions = false;
};

namespace MonitorConnection {
// Opens a new connection to the saved server with this installation's application name (without
// the query suffix) and the query time-out; the password is read anew at every opening. Only a
// password the store doesn't hold is empty: a store that fails ends the opening with its own error
// before anything reaches the server (an empty password would count toward the login's lockout).
// Any thread.
ActivityMonitorModel::Open opener(const AppEnvironment& env, const SavedConnection& saved,
                                  int timeoutSeconds);
} // namespace MonitorConnection

} // namespace orvek

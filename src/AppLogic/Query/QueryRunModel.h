#pragma once
// The run state of one query tab: what its Results, Messages, Plan and Statistics panes show, its
// own server connection, its transaction state, and the hooks the editor window takes part through.
// Main thread only.

#include "AppLogic/Connections/ConnectionState.h"
#include "AppLogic/Query/PlanCaptureState.h"
#include "AppLogic/Query/QueryHistoryEntry.h"
#include "AppLogic/Query/ResultEditorState.h"
#include "AppLogic/Query/ResultSetModel.h"
#include "AppLogic/Query/RunMessage.h"
#include "AppLogic/Query/RunPiece.h"
#include "AppLogic/Query/TransactionMode.h"
#include "AppLogic/Settings/DMLGuard.h"
#include "AppLogic/Settings/DestructiveGuard.h"
#include "AppLogic/Validation/ParseCheck.h"
#include "Persistence/ConnectionColorTag.h"
#include "SQLClient/SQLConnection.h"
#include "SQLKit/Parameters/QueryParameter.h"
#include "SQLKit/Plans/PlanDocument.h"
#include "SQLKit/Statistics/StatisticsReport.h"
#include "TextKit/TimeSource.h"

#include <QMap>
#include <QObject>
#include <QPointer>
#include <QString>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <vector>

namespace orvek {

class PersistedToggle;
struct RunChannel;
class RunWaker;

// What a tab's run model is built from: the connection it runs on and the services it asks. Named
// fields, so a caller says what it passes and leaves out what it has none of.
struct QueryRunServices {
    // Opens the tab's own session; each call a new connection.
    std::function<QCoro::Task<ConnectResult>()> connect;
    // The connection as the guard's questions and the history name it.
    QString connectionName;
    std::optional<QString> database; // none: the login's default
    bool isProduction = false;
    // none: production when `isProduction`, else none.
    std::optional<ConnectionColorTag> environment;
    // The rows each result set keeps in memory (at least one); the rest are only counted.
    int rowCap = 100000;
    QueryHistoryRecording* history = nullptr; // none: runs are not recorded
    // Asked before a destructive statement runs; the plain question is asked when there is no
    // `confirmDestructive`. Neither: the statement is not run.
    std::function<QCoro::Task<bool>(QString)> confirm;
    std::function<QCoro::Task<bool>(DestructiveConfirmation)> confirmDestructive;
    // The settings read at each run. none: no DML guard, the standard guard levels.
    std::function<DMLGuard()> dmlGuard;
    std::function<DestructiveGuardLevels()> guardLevels;
    // The window's toggles; they outlive the model. none: never on.
    PersistedToggle* actualPlan = nullptr;
    PersistedToggle* statistics = nullptr;
    // The window's clocks: streamed events are applied in slices measured on its monotonic clock,
    // runs and statements timed on it and history entries dated by its wall clock.
    RequiredTimeSource time;
};

class QueryRunModel : public QObject {
    Q_OBJECT
public:
    using Piece = RunPiece;
    using TabConnectFunction = std::function<QCoro::Task<ConnectResult>()>;
    using ConfirmFunction = std::function<QCoro::Task<bool>(QString)>;
    using ConfirmDestructiveFunction = std::function<QCoro::Task<bool>(DestructiveConfirmation)>;

    static constexpr int streamBlockRows = 500;
    // Streamed events are applied in slices of at most this long, the event loop turning between
    // them, so a server sending result sets faster than the window takes them never holds it.
    static constexpr std::chrono::milliseconds streamSlice{8};

    explicit QueryRunModel(QueryRunServices services, QObject* parent = nullptr);
    ~QueryRunModel() override;

    // Observed state.
    const ResultSets& results() const { return m_results; }
    const QMap<std::int64_t, ResultEditorState>& resultEditors() const { return m_resultEditors; }
    void setResultEditor(std::int64_t resultID, ResultEditorState state);
    // Puts rows read back after a grid apply into the result at that index (its total follows).
    void replaceResultRows(std::int64_t index, std::vector<std::vector<SQLValue>> rows);
    // Derived result sets (transposed, grouped), appended after the run's own; refused while running.
    std::optional<std::int64_t> addTransposed(std::int64_t of, const std::vector<std::int64_t>& rows);
    std::optional<std::int64_t> addGrouped(std::int64_t of, std::int64_t column);
    void removeDerived(std::int64_t index);
    const RunMessages& messages() const { return m_messages; }
    bool isRunning() const { return m_isRunning; }
    // True while a slice of streamed events is being applied: the results and messages announced
    // meanwhile are all in place when `streamSliceApplied` follows, which is when views catch up.
    bool isApplyingStream() const { return m_applyingStream; }
    std::optional<std::chrono::milliseconds> elapsed() const { return m_elapsed; }
    const std::optional<QString>& database() const { return m_database; }
    const QString& connectionName() const { return m_connectionName; }
    bool isProduction() const { return m_isProduction; }
    ConnectionColorTag environment() const { return m_environment; }
    int rowCap() const { return m_rowCap; }
    const std::vector<PlanDocument>& planDocuments() const { return m_planDocuments; }
    const std::vector<PlanDocument>& previousPlanDocuments() const { return m_previousPlanDocuments; }
    const StatisticsReport& statisticsReport() const { return m_statisticsReport; }
    TransactionMode transactionMode() const { return m_transactionMode; }
    void setTransactionMode(TransactionMode mode);
    std::int64_t openTransactions() const { return m_openTransactions; }
    bool transactionStateUnknown() const { return m_transactionStateUnknown; }
    bool estimatingPlan() const { return m_estimatingPlan; }
    const PlanCaptureState& planCapture() const { return m_planCapture; }
    const std::vector<StatementTiming>& statementTimings() const { return m_statementTimings; }
    const std::shared_ptr<StreamingSQLConnection>& connection() const { return m_connection; }
    const std::optional<QString>& connectedDatabase() const { return m_connectedDatabase; }

    bool mayHaveOpenTransaction() const { return m_openTransactions > 0 || m_transactionStateUnknown; }
    bool includeActualPlan() const;
    void setIncludeActualPlan(bool on);
    std::vector<ErrorMark> errorMarks() const;
    // What the model asks before a destructive statement runs (given at construction).
    const ConfirmDestructiveFunction& confirmDestructive() const { return m_confirmDestructive; }

    // Messages.
    void add(RunMessage::Kind kind, const QString& text, std::optional<int> line = std::nullopt);
    // Shows the outcome of the Parse command in the Messages pane; none: the tab has no connection.
    void showParseResult(const std::optional<ParseCheckResult>& result);
    static QString formatMs(std::int64_t ms);

    // Pieces of a run.
    static std::vector<Piece> pieces(const QString& text, std::optional<TextRange> selection,
                                     qsizetype cursor, RunMode mode) {
        return RunPieces::pieces(text, selection, cursor, mode);
    }
    static QStringList undeclaredParameters(const QString& text, std::optional<TextRange> selection,
                                            qsizetype cursor, RunMode mode) {
        return RunPieces::undeclaredParameters(text, selection, cursor, mode);
    }

    // Running.
    QCoro::Task<> run(QString text, std::optional<TextRange> selection, qsizetype cursor, RunMode mode,
                      std::vector<QueryParameter> parameters = {});
    QCoro::Task<> explain(QString text, std::optional<TextRange> selection, qsizetype cursor);
    // Any time on the main thread; does not wait for the run to end.
    void cancel();

    // The tab's connection.
    using ConnectionResult = std::expected<SharedConnection<StreamingSQLConnection>, SQLError>;
    QCoro::Task<ConnectionResult> ensureConnection();
    void syncSession(const std::shared_ptr<StreamingSQLConnection>& connection);
    void dropConnectionIfLost(const SQLError& error);
    // A cancel or time-out that ended in the session being closed: the connection goes quietly (the
    // stream's messages said why), and an open transaction is said to be rolled back by the closing.
    void dropConnectionClosedByStop();
    // The next run switches the session.
    void setDatabase(std::optional<QString> database);
    QCoro::Task<std::expected<int, SQLError>> sessionID();

    // Transactions.
    QCoro::Task<bool> commit();
    QCoro::Task<bool> rollback();
    QCoro::Task<> refreshOpenTransactions();
    void sessionWasReset();

    // Plans and statistics around a run.
    QCoro::Task<VoidResult>
    beginPlanAndTransactionSession(std::shared_ptr<StreamingSQLConnection> connection);
    bool capturePlanEvent(StreamEvent& event);
    QCoro::Task<> finishPlanAndTransactionSession();

Q_SIGNALS:
    void resultsChanged();
    void resultEditorsChanged();
    void messagesChanged();
    void isRunningChanged();
    void elapsedChanged();
    void databaseChanged();
    // A run passed its checks and is about to send its first statement.
    void willRun();
    // The tab's session connected, failed to connect or was lost.
    void connectionStateReported(ConnectionState state);
    // The session itself moved to another database (a USE in the script), named as the server
    // names it; a move back to the tab's own database is not reported.
    void sessionMovedTo(QString database);
    void planDocumentsChanged();
    void statisticsReportChanged();
    void transactionModeChanged();
    void openTransactionsChanged();
    void transactionStateUnknownChanged();
    void estimatingPlanChanged();
    void planCaptureChanged();
    void statementTimingsChanged();
    // A slice of streamed events was applied (see `isApplyingStream`).
    void streamSliceApplied();

private:
    struct RunTotals {
        std::int64_t rowsReceived = 0;
        std::int64_t rowsAffected = 0;
        std::optional<QString> failure;
    };
    enum class TaskEnd { normal, cancelled, failed };
    struct TaskOutcome {
        TaskEnd end = TaskEnd::normal;
        SQLError error;
    };

    QCoro::Task<TaskOutcome> runTask(std::vector<Piece> pieces, RunTotals* totals);
    QCoro::Task<StreamResult> streamPiece(std::shared_ptr<StreamingSQLConnection> connection, Piece piece,
                                          RunTotals* totals);
    // `uncopiedRows`: rows of the block left behind past the cap, counted like the rest.
    void apply(StreamEvent& event, const Piece& piece, RunTotals& totals, std::int64_t uncopiedRows = 0);
    void endSlice();
    QCoro::Task<bool> endTransactions(bool commit);
    void flushPlanCandidate();
    void keepPlans(const std::vector<std::vector<SQLValue>>& rows);
    void appendCandidateResult(std::vector<ResultColumn> columns);
    void abandonConnection();
    // A session that keeps state the server would not restore must not come back silently.
    void applyReopenPolicy();
    // The time since `started`, on the model's monotonic clock.
    void recordTiming(const Piece& piece, std::chrono::nanoseconds started);
    void clearDisplay();
    void clearOutput(); // everything clearDisplay clears but the statistics

    void setIsRunning(bool on);
    void setEstimatingPlan(bool on);
    void setDatabaseValue(std::optional<QString> database);
    void setPlanDocuments(std::vector<PlanDocument> documents);
    void setStatisticsReport(StatisticsReport report);
    void setOpenTransactions(std::int64_t count);
    void setTransactionStateUnknown(bool unknown);
    void setElapsed(std::optional<std::chrono::milliseconds> elapsed);

    ResultSets m_results;
    QMap<std::int64_t, ResultEditorState> m_resultEditors;
    int m_batchResults = 0;
    bool m_errorInBatch = false;
    // The position in m_results of the set still streaming: from its columns to its count or the
    // batch's end. A cancel while one is open cut it short.
    std::optional<std::size_t> m_openResult;
    RunMessages m_messages;
    bool m_isRunning = false;
    std::optional<std::chrono::milliseconds> m_elapsed;
    std::optional<QString> m_database;
    TabConnectFunction m_connect;
    QString m_connectionName;
    bool m_isProduction = false;
    ConnectionColorTag m_environment = ConnectionColorTag::none;
    std::function<DestructiveGuardLevels()> m_guardLevels;
    std::function<DMLGuard()> m_dmlGuard;
    int m_rowCap = 1;
    QueryHistoryRecording* m_history = nullptr;
    ConfirmFunction m_confirm;
    ConfirmDestructiveFunction m_confirmDestructive;
    std::shared_ptr<StreamingSQLConnection> m_connection;
    std::optional<QString> m_connectedDatabase;
    int m_seenResets = 0;
    std::int64_t m_nextID = 0;
    std::vector<PlanDocument> m_planDocuments;
    std::vector<PlanDocument> m_previousPlanDocuments;
    QPointer<PersistedToggle> m_actualPlan;
    QPointer<PersistedToggle> m_statistics;
    StatisticsReport m_statisticsReport;
    TransactionMode m_transactionMode = TransactionMode::auto_;
    std::int64_t m_openTransactions = 0;
    bool m_transactionStateUnknown = false;
    bool m_estimatingPlan = false;
    PlanCaptureState m_planCapture;
    std::vector<StatementTiming> m_statementTimings;

    // The run in progress: its cancel request and its streaming channel.
    bool m_cancelRequested = false;
    std::stop_source m_stop;
    std::shared_ptr<RunChannel> m_channel;
    const std::shared_ptr<TimeSource> m_time;
    bool m_applyingStream = false;
};

} // namespace orvek

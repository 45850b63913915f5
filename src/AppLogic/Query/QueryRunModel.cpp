/*
 * Keeps what a query tab shows in step with the one server session behind it. Small setters ignore
 * an unchanged value, refresh the session's reopen policy where the value bears on it, and only
 * then signal. Work on the server goes through ensureConnection, which opens the session on first
 * use and moves it to the tab's database; afterwards syncSession reads back where the session
 * stands, and a lost connection is let go by dropConnectionIfLost. The model can be destroyed
 * while a coroutine is suspended, so coroutines that touch it after a co_await test a QPointer
 * first.
 */
#include "AppLogic/Query/QueryRunModel.h"

#include "AppLogic/Async/DetachedClose.h"
#include "AppLogic/Environment/AppError.h"
#include "AppLogic/Query/PersistedToggle.h"
#include "AppLogic/Query/RunChannel.h"
#include "TextKit/NumberText.h"
#include "TextKit/SQLQuote.h"

#include <QThread>
#include <QTimer>

#include <algorithm>
#include <array>

namespace orvek {

namespace {

// Separates errors that end the session from those that leave it usable. A failed statement or a
// refused USE is not a loss, so callers keep the connection and the transactions it may hold.
bool isLost(const SQLError& error) {
    return error.isConnectFailure() || error.kind == SQLError::Kind::connectionLost;
}

} // namespace

// An environment given explicitly wins; otherwise it follows the production flag. The row cap is
// raised to at least 1, so 0 or a negative setting still keeps one row.
QueryRunModel::QueryRunModel(QueryRunServices services, QObject* parent)
    : QObject(parent)
    , m_database(std::move(services.database))
    , m_connect(std::move(services.connect))
    , m_connectionName(std::move(services.connectionName))
    , m_isProduction(services.isProduction)
    , m_environment(services.environment.value_or(services.isProduction ? ConnectionColorTag::production
                                                                        : ConnectionColorTag::none))
    , m_guardLevels(std::move(services.guardLevels))
    , m_dmlGuard(std::move(services.dmlGuard))
    , m_rowCap(std::max(1, services.rowCap))
    , m_history(services.history)
    , m_confirm(std::move(services.confirm))
    , m_confirmDestructive(std::move(services.confirmDestructive))
    , m_actualPlan(services.actualPlan)
    , m_statistics(services.statistics)
    , m_time(services.time.shared()) {}

QueryRunModel::~QueryRunModel() = default;

// ---- state ----

void QueryRunModel::replaceResultRows(std::int64_t index, std::vector<std::vector<SQLValue>> rows) {
    // The sign is tested before the cast, because a negative index would turn into a huge unsigned
    // one. An index out of range is ignored without a signal.
    if (index < 0 || std::size_t(index) >= m_results.size()) return;
    ResultSetModel& result = m_results[std::size_t(index)];
    // The count has to be taken before the move on the next line, which may leave `rows` empty.
    result.totalRows = std::int64_t(rows.size());
    result.rows = std::move(rows);
    Q_EMIT resultsChanged();
}

void QueryRunModel::setResultEditor(std::int64_t resultID, ResultEditorState state) {
    Q_ASSERT(QThread::currentThread() == thread()); // main thread only
    // constFind looks up without detaching the implicitly shared map, so a call that changes
    // nothing copies nothing.
    const auto found = m_resultEditors.constFind(resultID);
    if (found != m_resultEditors.constEnd() && *found == state) return;
    m_resultEditors.insert(resultID, std::move(state));
    Q_EMIT resultEditorsChanged();
}

void QueryRunModel::setTransactionMode(TransactionMode mode) {
    Q_ASSERT(QThread::currentThread() == thread()); // main thread only
    if (mode == m_transactionMode) return;
    m_transactionMode = mode;
    // The policy is refreshed before the signal, so a slot that uses the connection already finds
    // it matching the new mode. The setters below that affect the policy keep the same order.
    applyReopenPolicy();
    Q_EMIT transactionModeChanged();
}

bool QueryRunModel::includeActualPlan() const {
    return m_actualPlan && m_actualPlan->isOn();
}

void QueryRunModel::setIncludeActualPlan(bool on) {
    Q_ASSERT(QThread::currentThread() == thread()); // main thread only
    if (m_actualPlan) m_actualPlan->setIsOn(on);
}

// Errors that have no editor line stay in the messages but give no mark.
std::vector<ErrorMark> QueryRunModel::errorMarks() const {
    std::vector<ErrorMark> marks;
    for (const RunMessage& m : m_messages)
        if (m.kind == RunMessage::Kind::error && m.editorLine) marks.push_back({*m.editorLine, m.text});
    return marks;
}

void QueryRunModel::add(RunMessage::Kind kind, const QString& text, std::optional<int> line) {
    Q_ASSERT(QThread::currentThread() == thread()); // main thread only
    m_messages.push_back({m_nextID++, kind, text, line});
    Q_EMIT messagesChanged();
}

// Switches unit at one second: 999 gives "999 ms", 1000 gives "1.00 s" and 1234 gives "1.23 s".
QString QueryRunModel::formatMs(std::int64_t ms) {
    if (ms < 1000) return QString::number(ms) + QStringLiteral(" ms");
    // Exactly two decimals of ms / 1000, rounded like printf's %.2f of the binary value.
    return NumberText::fixed(double(ms) / 1000.0, 2) + QStringLiteral(" s");
}

void QueryRunModel::setIsRunning(bool on) {
    Q_ASSERT(QThread::currentThread() == thread()); // main thread only
    if (on == m_isRunning) return;
    m_isRunning = on;
    applyReopenPolicy();
    Q_EMIT isRunningChanged();
}

void QueryRunModel::setEstimatingPlan(bool on) {
    Q_ASSERT(QThread::currentThread() == thread()); // main thread only
    if (on == m_estimatingPlan) return;
    m_estimatingPlan = on;
    applyReopenPolicy();
    Q_EMIT estimatingPlanChanged();
}

// Changes the tab's wish only, not m_connectedDatabase. A difference between the two is what makes
// ensureConnection send a USE.
void QueryRunModel::setDatabaseValue(std::optional<QString> database) {
    Q_ASSERT(QThread::currentThread() == thread()); // main thread only
    if (database == m_database) return;
    m_database = std::move(database);
    Q_EMIT databaseChanged();
}

void QueryRunModel::setPlanDocuments(std::vector<PlanDocument> documents) {
    Q_ASSERT(QThread::currentThread() == thread()); // main thread only
    if (documents == m_planDocuments) return;
    // An empty list never replaces the previous plans, so clearing between two runs keeps the
    // comparison: going from A to empty to B leaves A as previous and B as current.
    if (!m_planDocuments.empty()) m_previousPlanDocuments = std::move(m_planDocuments);
    m_planDocuments = std::move(documents);
    Q_EMIT planDocumentsChanged();
}

void QueryRunModel::setStatisticsReport(StatisticsReport report) {
    Q_ASSERT(QThread::currentThread() == thread()); // main thread only
    if (report == m_statisticsReport) return;
    m_statisticsReport = std::move(report);
    Q_EMIT statisticsReportChanged();
}

void QueryRunModel::setOpenTransactions(std::int64_t count) {
    Q_ASSERT(QThread::currentThread() == thread()); // main thread only
    if (count == m_openTransactions) return;
    m_openTransactions = count;
    applyReopenPolicy();
    Q_EMIT openTransactionsChanged();
}

void QueryRunModel::setTransactionStateUnknown(bool unknown) {
    Q_ASSERT(QThread::currentThread() == thread()); // main thread only
    if (unknown == m_transactionStateUnknown) return;
    m_transactionStateUnknown = unknown;
    applyReopenPolicy();
    Q_EMIT transactionStateUnknownChanged();
}

void QueryRunModel::setElapsed(std::optional<std::chrono::milliseconds> elapsed) {
    Q_ASSERT(QThread::currentThread() == thread()); // main thread only
    if (elapsed == m_elapsed) return;
    m_elapsed = elapsed;
    Q_EMIT elapsedChanged();
}

// Works the answer out afresh from the run flags, the transaction mode and the transaction state,
// so the order in which those change doesn't matter. Whatever changes one of them must call this,
// or the connection keeps acting on an outdated permission.
void QueryRunModel::applyReopenPolicy() {
    if (!m_connection) return;
    // A silently reopened session has none of the tab's SET options, database or transaction. Only
    // an idle auto-commit session with no transaction may come back that way.
    const bool allowed = !m_isRunning && !m_estimatingPlan && m_transactionMode == TransactionMode::auto_ &&
                         !mayHaveOpenTransaction();
    if (m_connection->silentReopenAllowed() != allowed) m_connection->setSilentReopenAllowed(allowed);
}

// ---- the connection ----

QCoro::Task<QueryRunModel::ConnectionResult> QueryRunModel::ensureConnection() {
    // The tab can be closed during a co_await, which destroys the model but not this coroutine.
    // From the first suspension on, members are reached through `self` after a null test.
    QPointer<QueryRunModel> self(this);
    if (!m_connection) {
        ConnectResult opened = co_await m_connect();
        if (!self) co_return std::unexpected(SQLError::connectionLost(QStringLiteral("The tab was closed.")));
        if (!opened) {
            Q_EMIT self->connectionStateReported(ConnectionState::failed(userMessage(opened.error())));
            co_return std::unexpected(opened.error());
        }
        self->m_connection = opened->pointer;
        // Taking the current count as the baseline keeps syncSession from reporting resets that
        // came before the tab had this connection. The unset database makes the first call send a
        // USE if the tab names one, and the policy can be applied only once m_connection is set.
        self->m_seenResets = self->m_connection->resetCount();
        self->m_connectedDatabase.reset();
        self->applyReopenPolicy();
        Q_EMIT self->connectionStateReported(ConnectionState::connected());
    }
    // This copy keeps the connection alive across the USE even if the model drops its own pointer
    // meanwhile.
    std::shared_ptr<StreamingSQLConnection> connection = self->m_connection;
    // With no database chosen the session is used wherever it stands. Otherwise a USE is skipped
    // only when the session is known to be in the right place.
    if (!self->m_database || self->m_connectedDatabase == self->m_database)
        co_return SharedConnection<StreamingSQLConnection>{connection};
    const VoidResult used =
        co_await connection->execute(QStringLiteral("USE ") + SQLQuote::identifier(*self->m_database));
    if (!self) co_return std::unexpected(SQLError::connectionLost(QStringLiteral("The tab was closed.")));
    // m_connectedDatabase is left as it was, so the next call tries the USE again.
    if (!used) co_return std::unexpected(used.error());
    self->syncSession(connection);
    co_return SharedConnection<StreamingSQLConnection>{connection};
}

// Call after a statement has run on the session. The reset test must come first: if a tab on Sales
// is reset and lands in master, treating that as a move would make master the tab's database. As
// it is, only m_connectedDatabase becomes master and the next ensureConnection returns to Sales.
void QueryRunModel::syncSession(const std::shared_ptr<StreamingSQLConnection>& connection) {
    if (!connection) return;
    const int resets = connection->resetCount();
    if (resets != m_seenResets) {
        // Stored before anything is announced, so the same reset isn't reported twice. Several
        // resets since the last call give one message.
        m_seenResets = resets;
        sessionWasReset();
        add(RunMessage::Kind::info,
            QStringLiteral(
                "Connection was reset — temp tables, SET options and open transactions were lost."));
        // The new session sits in the login's database, not the tab's: remembering where it is makes
        // the next statement switch it back with USE before anything else runs there.
        m_connectedDatabase = connection->currentDatabase();
        return;
    }
    // Only a move of the session itself changes the tab's database: a USE that failed leaves the
    // session where it was, and the tab keeps asking for its own database.
    const auto current = connection->currentDatabase();
    if (current && current != m_connectedDatabase) {
        m_connectedDatabase = current;
        // Compared before setDatabaseValue makes the two equal. It is false when the session
        // arrives where the tab wanted it, as after ensureConnection's own USE, and then no move
        // is reported.
        const bool changed = current != m_database;
        setDatabaseValue(current);
        if (changed) Q_EMIT sessionMovedTo(*current);
    }
}

void QueryRunModel::abandonConnection() {
    auto old = std::exchange(m_connection, nullptr);
    m_connectedDatabase.reset();
    if (old) {
        // The lambda's copy keeps the connection alive until the event loop runs it, after the
        // current call has unwound. The application object is the context, so the close still
        // happens if the model is destroyed first.
        QTimer::singleShot(0, QCoreApplication::instance(), [old] { closeDetached(old); });
    }
}

void QueryRunModel::dropConnectionIfLost(const SQLError& error) {
    if (!m_connection || !isLost(error)) return;
    // Cleared before any signal or message goes out, so a second call for the same loss returns at
    // the top and the user is told once.
    auto old = std::exchange(m_connection, nullptr);
    m_connectedDatabase.reset();
    Q_EMIT connectionStateReported(ConnectionState::failed(userMessage(error)));
    sessionWasReset();
    QTimer::singleShot(0, QCoreApplication::instance(), [old] { closeDetached(old); });
    add(RunMessage::Kind::info,
        QStringLiteral("The connection to the server was lost. The next run reconnects."));
}

void QueryRunModel::dropConnectionClosedByStop() {
    if (!m_connection) return;
    auto old = std::exchange(m_connection, nullptr);
    m_connectedDatabase.reset();
    if (m_openTransactions > 0)
        add(RunMessage::Kind::error,
            QStringLiteral("Closing the connection rolled back the open transaction."));
    // The count is zeroed after the message above, which depends on it, and before
    // sessionWasReset, which would otherwise add its own rollback message for the same
    // transaction.
    setOpenTransactions(0);
    sessionWasReset();
    QTimer::singleShot(0, QCoreApplication::instance(), [old] { closeDetached(old); });
}

// Sends nothing to the server. Passing none means no USE is sent later either, so an open session
// stays in its current database.
void QueryRunModel::setDatabase(std::optional<QString> database) {
    Q_ASSERT(QThread::currentThread() == thread()); // main thread only
    setDatabaseValue(std::move(database));
}

// Opens the tab's session if there is none yet, so asking for the id can connect and can fail with
// the connect error.
QCoro::Task<std::expected<int, SQLError>> QueryRunModel::sessionID() {
    const ConnectionResult connection = co_await ensureConnection();
    if (!connection) co_return std::unexpected(connection.error());
    co_return connection->pointer->sessionID();
}

// ---- transactions ----

void QueryRunModel::sessionWasReset() {
    Q_ASSERT(QThread::currentThread() == thread()); // main thread only
    if (m_openTransactions > 0)
        add(RunMessage::Kind::error,
            QStringLiteral("The connection was reset; the open transaction was rolled back by the server."));
    setOpenTransactions(0);
    setTransactionStateUnknown(false);
    // Only the flags for options set on the session are cleared; the rest of the capture state
    // carries over. Working on a copy lets the signal be skipped when none of them was on.
    PlanCaptureState capture = m_planCapture;
    capture.implicitTransactionsOn = false;
    capture.showplanOn = false;
    capture.statisticsXMLOn = false;
    capture.statisticsIOOn = false;
    if (capture != m_planCapture) {
        m_planCapture = std::move(capture);
        Q_EMIT planCaptureChanged();
    }
}

QCoro::Task<bool> QueryRunModel::commit() {
    return endTransactions(true);
}

QCoro::Task<bool> QueryRunModel::rollback() {
    return endTransactions(false);
}

QCoro::Task<bool> QueryRunModel::endTransactions(bool commit) {
    if (m_isRunning) {
        add(RunMessage::Kind::info,
            QStringLiteral("Can't ") + (commit ? QStringLiteral("commit") : QStringLiteral("roll back")) +
                QStringLiteral(" while a query is running. Cancel it first (Ctrl+.), then try again."));
        co_return false;
    }
    // With no session there is nothing to send. That counts as success only if no transaction is
    // recorded and the state is known.
    if (!m_connection) co_return m_openTransactions <= 0 && !m_transactionStateUnknown;
    QPointer<QueryRunModel> self(this);
    const QString failed = commit ? QStringLiteral("Commit failed: ") : QStringLiteral("Rollback failed: ");
    // Holding the running flag makes a second commit or rollback be refused while this one waits,
    // and bars a silent reopen in the middle of it.
    setIsRunning(true);
    bool lost = false;
    const ConnectionResult connection = co_await ensureConnection();
    if (!self) co_return false;
    if (!connection) {
        self->add(RunMessage::Kind::error, failed + userMessage(connection.error()));
        lost = isLost(connection.error());
        self->dropConnectionIfLost(connection.error());
    } else {
        // COMMIT lowers @@TRANCOUNT by one, so three nested transactions take three rounds, while
        // one ROLLBACK brings it to zero. With none open the loop body doesn't run and no error
        // arises.
        const VoidResult ended = co_await connection->pointer->execute(
            QStringLiteral("WHILE @@TRANCOUNT > 0 ") +
            (commit ? QStringLiteral("COMMIT") : QStringLiteral("ROLLBACK")) +
            QStringLiteral(" TRANSACTION"));
        if (!self) co_return false;
        self->syncSession(connection->pointer);
        if (ended) {
            self->add(RunMessage::Kind::info, commit ? QStringLiteral("Transaction committed.")
                                                     : QStringLiteral("Transaction rolled back."));
        } else {
            self->add(RunMessage::Kind::error, failed + userMessage(ended.error()));
            // Remembered here because dropping the connection zeroes the transaction count, after
            // which a lost commit would look like a finished one.
            lost = isLost(ended.error());
            self->dropConnectionIfLost(ended.error());
        }
        co_await self->refreshOpenTransactions();
        if (!self) co_return false;
    }
    // A commit that lost its connection committed nothing: the server rolled the work back.
    if (commit && lost)
        self->add(
            RunMessage::Kind::error,
            QStringLiteral(
                "The transaction was not committed: the connection was lost and the server rolled it back."));
    // The count comes from the refresh, not from the statement having succeeded. After a lost
    // connection the count is 0 in both cases: a rollback then returns true, since the work is
    // undone, but a commit returns false.
    const bool result = !(commit && lost) && self->m_openTransactions < 1 && !self->m_transactionStateUnknown;
    self->setIsRunning(false);
    co_return result;
}

// Ends in one of three states: a count read from the server, zero because the session is gone, or
// unknown because the question failed on a live session. In the unknown case the last count stays,
// and mayHaveOpenTransaction is true whatever it is.
QCoro::Task<> QueryRunModel::refreshOpenTransactions() {
    if (!m_connection) {
        setOpenTransactions(0);
        setTransactionStateUnknown(false);
        co_return;
    }
    QPointer<QueryRunModel> self(this);
    ConnectionResult connection = co_await ensureConnection();
    if (!self) co_return;
    // A session that could not switch to the tab's database (one the server lacks) is still the
    // session whose transactions count: the server tells its @@TRANCOUNT wherever it stands.
    if (!connection && self->m_connection && !isLost(connection.error()))
        connection = SharedConnection<StreamingSQLConnection>{self->m_connection};
    // Starts as an error so the code below has one result to test; the query replaces it when
    // there is a session to ask.
    RowsResult rows = std::unexpected(connection ? SQLError{} : connection.error());
    if (connection) {
        rows = co_await connection->pointer->query(QStringLiteral("SELECT @@TRANCOUNT AS trancount"));
        if (!self) co_return;
    }
    if (rows) {
        // Runs before the count is stored, because a reset noticed here zeroes the count and would
        // wipe out the fresh number.
        self->syncSession(connection->pointer);
        std::int64_t count = 0;
        if (!rows->empty() && !rows->front().values.empty())
            count = rows->front().values.front().intValue().value_or(0);
        self->setOpenTransactions(count);
        self->setTransactionStateUnknown(false);
        co_return;
    }
    const SQLError failure = connection ? rows.error() : connection.error();
    if (isLost(failure)) {
        // A session that is gone holds no transaction (the server rolled it back), and the next run
        // must open a new one rather than fail on the dead one: a cancel that interrupts a batch
        // the server is still working on ends its session this way.
        self->dropConnectionIfLost(failure);
        self->setOpenTransactions(0);
        self->setTransactionStateUnknown(false);
        co_return;
    }
    if (self->m_connection) self->syncSession(self->m_connection);
    // Must follow syncSession, which clears this flag when it finds a reset. Set earlier, the
    // doubt about the transaction could be lost and a silent reopen allowed.
    self->setTransactionStateUnknown(true);
}

} // namespace orvek

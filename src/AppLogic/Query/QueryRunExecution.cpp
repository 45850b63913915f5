// The run of a query tab: pieces, confirmation, the tab's connection, streaming each piece and the
// closing line and history entry.

#include "AppLogic/Async/SignalWait.h"
#include "AppLogic/Environment/AppError.h"
#include "AppLogic/Query/ParseResultMessages.h"
#include "AppLogic/Query/QueryRunModel.h"
#include "AppLogic/Query/RunChannel.h"
#include "SQLKit/Parameters/QueryParameters.h"
#include "SQLKit/Plans/ShowPlan.h"

#include <QTimer>
#include <QUuid>

#include <utility>
#include <variant>

namespace orvek {

namespace {

// The handler is made outside any coroutine: g++ 12 mishandles coroutine lambdas that capture the
// coroutine's own parameters.
StreamEventHandler channelHandler(std::shared_ptr<RunChannel> channel, std::int64_t rowCap) {
    // Runs on the connection's thread, one batch at a time. Rows of an ordinary result set beyond the
    // cap would only be counted on the main thread: they are counted here instead of copied across.
    // Showplan-named sets are always carried whole, since the plan capture reads them.
    struct SetState {
        std::int64_t carried = 0;
        bool carryAll = false;
    };
    auto state = std::make_shared<SetState>();
    return [channel = std::move(channel), rowCap, state](StreamEvent&& event) {
        if (const auto* set = std::get_if<StreamEvents::ResultSet>(&event)) {
            state->carried = 0;
            state->carryAll =
                set->columns.size() == 1 && set->columns.front().name == QStringView(ShowPlan::columnName);
        } else if (auto* block = std::get_if<StreamEvents::Rows>(&event); block && !state->carryAll) {
            const auto size = std::int64_t(block->rows.size());
            const std::int64_t room = std::max<std::int64_t>(0, rowCap - state->carried);
            if (room < size) {
                block->rows.erase(block->rows.begin() + room, block->rows.end()); // only counted
                block->rows.shrink_to_fit();
                state->carried += room;
                channel->push({std::move(event), size - room});
                return;
            }
            state->carried += size;
        }
        // A block comes with room for a full block of rows; the few rows of a short one (a set of
        // one row, thousands of such sets) must not each keep that room for the rest of the run.
        if (auto* block = std::get_if<StreamEvents::Rows>(&event);
            block && block->rows.capacity() > 2 * block->rows.size())
            block->rows.shrink_to_fit();
        channel->push({std::move(event), 0});
    };
}

// Streams one batch into the channel and closes it with the outcome.
QCoro::Task<> pumpStream(std::shared_ptr<StreamingSQLConnection> connection, QString sql,
                         std::shared_ptr<RunChannel> channel, StreamEventHandler handler,
                         std::stop_token token) {
    StreamResult result = co_await connection->stream(std::move(sql), QueryRunModel::streamBlockRows,
                                                      std::move(handler), token);
    channel->close(std::move(result));
}

std::chrono::milliseconds wholeMs(std::chrono::nanoseconds elapsed) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(elapsed);
}

} // namespace

void QueryRunModel::clearDisplay() {
    clearOutput();
    setStatisticsReport({});
}

void QueryRunModel::clearOutput() {
    if (!m_results.empty()) {
        m_results.clear();
        Q_EMIT resultsChanged();
    }
    if (!m_resultEditors.isEmpty()) {
        m_resultEditors.clear();
        Q_EMIT resultEditorsChanged();
    }
    if (!m_messages.empty()) {
        m_messages.clear();
        Q_EMIT messagesChanged();
    }
    if (!m_statementTimings.empty()) {
        m_statementTimings.clear();
        Q_EMIT statementTimingsChanged();
    }
    setElapsed(std::nullopt);
    setPlanDocuments({});
}

void QueryRunModel::showParseResult(const std::optional<ParseCheckResult>& result) {
    if (m_isRunning) return;
    // The statistics of the last run stay: a syntax check produces none.
    clearOutput();
    for (const ParseResultMessage& line : ParseResultMessages::lines(result))
        add(line.kind, line.text, line.editorLine);
}

void QueryRunModel::recordTiming(const Piece& piece, std::chrono::nanoseconds started) {
    if (m_estimatingPlan) return;
    m_statementTimings.push_back({piece.startLine, wholeMs(m_time->monotonic() - started).count()});
    Q_EMIT statementTimingsChanged();
}

void QueryRunModel::cancel() {
    if (!m_isRunning) return;
    m_cancelRequested = true;
    m_stop.request_stop();
    if (m_connection) m_connection->cancel();
    if (m_channel) m_channel->wake();
}

QCoro::Task<> QueryRunModel::explain(QString text, std::optional<TextRange> selection, qsizetype cursor) {
    if (m_isRunning) co_return;
    QPointer<QueryRunModel> self(this);
    setEstimatingPlan(true);
    co_await run(std::move(text), selection, cursor, RunMode::script, {});
    if (self) self->setEstimatingPlan(false);
}

QCoro::Task<> QueryRunModel::run(QString text, std::optional<TextRange> selection, qsizetype cursor,
                                 RunMode mode, std::vector<QueryParameter> parameters) {
    if (m_isRunning) co_return;
    QPointer<QueryRunModel> self(this);
    std::vector<Piece> pieces = RunPieces::pieces(text, selection, cursor, mode);
    clearDisplay();
    if (pieces.empty()) {
        add(RunMessage::Kind::info,
            QStringLiteral("Nothing to run here. Put the cursor in a statement or select some SQL."));
        co_return;
    }
    QStringList kept;
    for (const Piece& p : pieces)
        kept.append(p.sql);
    if (!m_estimatingPlan) {
        const auto confirmation = DestructiveGuard::check(
            kept, m_connectionName, m_database, m_environment, m_dmlGuard ? m_dmlGuard() : DMLGuard::off,
            m_guardLevels ? m_guardLevels() : DestructiveGuardLevels{});
        if (confirmation) {
            bool allowed = false;
            if (m_confirmDestructive)
                allowed = co_await m_confirmDestructive(*confirmation);
            else if (m_confirm)
                allowed = co_await m_confirm(confirmation->question());
            if (!self) co_return;
            if (!allowed) {
                self->add(RunMessage::Kind::info, QStringLiteral("Not run."));
                co_return;
            }
        }
        // A confirmation is awaited: another run may have started meanwhile.
        if (self->m_isRunning) co_return;
    }
    Q_EMIT self->willRun();
    if (!parameters.empty())
        for (Piece& p : pieces)
            p.sql = QueryParameters::wrap(p.sql, parameters);

    self->setIsRunning(true);
    const std::chrono::nanoseconds started = self->m_time->monotonic();
    RunTotals totals;
    self->m_cancelRequested = false;
    self->m_stop = std::stop_source();
    self->m_openResult.reset();

    const TaskOutcome outcome = co_await self->runTask(std::move(pieces), &totals);
    if (!self) co_return;
    if (outcome.end == TaskEnd::cancelled) {
        if (const auto open = std::exchange(self->m_openResult, std::nullopt);
            open && *open < self->m_results.size()) {
            self->m_results[*open].cutByCancel = true;
            Q_EMIT self->resultsChanged();
        }
        self->m_connectedDatabase.reset();
        totals.failure = QStringLiteral("Cancelled");
        // A cancel that had to close the session has said so through the stream, once.
        if (outcome.error.sessionClosed)
            self->dropConnectionClosedByStop();
        else
            self->add(RunMessage::Kind::info, QStringLiteral("Query cancelled."));
    } else if (outcome.end == TaskEnd::failed) {
        totals.failure = userMessage(outcome.error);
        self->add(RunMessage::Kind::error, *totals.failure);
        self->dropConnectionIfLost(outcome.error);
    }

    co_await self->finishPlanAndTransactionSession();
    if (!self) co_return;

    const std::chrono::milliseconds duration = wholeMs(self->m_time->monotonic() - started);
    self->setElapsed(duration);
    const std::int64_t ms = duration.count();
    self->add(RunMessage::Kind::timing,
              (totals.failure ? QStringLiteral("Stopped after ") : QStringLiteral("Completed in ")) +
                  formatMs(ms) + u'.');
    self->setIsRunning(false);
    self->m_channel.reset();

    if (!self->m_estimatingPlan && self->m_history) {
        QueryHistoryEntry entry;
        entry.id = QUuid::createUuid();
        entry.date = self->m_time->now().toUTC(); // the clock the history's ages are counted by
        entry.connectionName = self->m_connectionName;
        entry.database = self->m_database;
        entry.sql = kept.join(QStringLiteral("\nGO\n"));
        entry.durationMs = ms;
        entry.rows = totals.rowsReceived > 0 ? totals.rowsReceived : totals.rowsAffected;
        entry.error = totals.failure;
        self->m_history->record(entry);
    }
}

QCoro::Task<QueryRunModel::TaskOutcome> QueryRunModel::runTask(std::vector<Piece> pieces, RunTotals* totals) {
    QPointer<QueryRunModel> self(this);
    const ConnectionResult connection = co_await ensureConnection();
    if (!self) co_return TaskOutcome{TaskEnd::cancelled, {}};
    if (!connection) co_return TaskOutcome{TaskEnd::failed, connection.error()};
    const std::shared_ptr<StreamingSQLConnection> conn = connection->pointer;
    const VoidResult begun = co_await self->beginPlanAndTransactionSession(conn);
    if (!self) co_return TaskOutcome{TaskEnd::cancelled, {}};
    if (!begun) co_return TaskOutcome{TaskEnd::failed, begun.error()};

    for (const Piece& piece : pieces) {
        const std::chrono::nanoseconds started = self->m_time->monotonic();
        const std::int64_t executions =
            self->m_estimatingPlan ? 1 : std::max<std::int64_t>(1, piece.repeatCount);
        for (std::int64_t i = 0; i < executions; ++i) {
            if (self->m_cancelRequested) {
                self->recordTiming(piece, started);
                co_return TaskOutcome{TaskEnd::cancelled, {}};
            }
            self->m_batchResults = 0;
            self->m_errorInBatch = false;
            std::shared_ptr<StreamingSQLConnection> target = self->m_connection ? self->m_connection : conn;
            // A session that came back after a reset sits in the login's database.
            if (self->m_database && self->m_connectedDatabase != self->m_database) {
                const ConnectionResult again = co_await self->ensureConnection();
                if (!self) co_return TaskOutcome{TaskEnd::cancelled, {}};
                if (!again) {
                    self->recordTiming(piece, started);
                    co_return TaskOutcome{TaskEnd::failed, again.error()};
                }
                target = again->pointer;
            }
            const StreamResult streamed = co_await self->streamPiece(target, piece, totals);
            if (!self) co_return TaskOutcome{TaskEnd::cancelled, {}};
            self->syncSession(target);
            if (self->m_cancelRequested) {
                self->recordTiming(piece, started);
                // The stream's own end tells whether the cancel had to close the session.
                const SQLError* error = streamed ? nullptr : std::get_if<SQLError>(&streamed.error());
                co_return TaskOutcome{TaskEnd::cancelled, error ? *error : SQLError::cancelled()};
            }
            if (!streamed) {
                const auto* error = std::get_if<SQLError>(&streamed.error());
                if (!error || error->kind == SQLError::Kind::cancelled) {
                    self->recordTiming(piece, started);
                    co_return TaskOutcome{TaskEnd::cancelled, error ? *error : SQLError::cancelled()};
                }
                if (error->kind == SQLError::Kind::timedOut) self->m_connectedDatabase.reset();
                totals->failure = userMessage(*error);
                if (error->kind != SQLError::Kind::server)
                    self->add(RunMessage::Kind::error, *totals->failure);
                if (error->sessionClosed)
                    self->dropConnectionClosedByStop();
                else
                    self->dropConnectionIfLost(*error);
                self->recordTiming(piece, started);
                co_return TaskOutcome{TaskEnd::normal, {}};
            }
        }
        self->recordTiming(piece, started);
    }
    co_return TaskOutcome{TaskEnd::normal, {}};
}

namespace {

// One turn of the event loop: a zero timer's firing.
QCoro::Task<> turnOfTheEventLoop() {
    QTimer turn;
    turn.setSingleShot(true);
    turn.start(0);
    co_await nextEmission(&turn, &QTimer::timeout);
}

} // namespace

QCoro::Task<StreamResult> QueryRunModel::streamPiece(std::shared_ptr<StreamingSQLConnection> connection,
                                                     Piece piece, RunTotals* totals) {
    QPointer<QueryRunModel> self(this);
    auto channel = std::make_shared<RunChannel>();
    RunWaker waker;
    channel->waker = &waker;
    m_channel = channel;
    const std::shared_ptr<TimeSource> clock = m_time;
    QCoro::Task<> pumping =
        pumpStream(connection, piece.sql, channel, channelHandler(channel, m_rowCap), m_stop.get_token());
    // Every event is applied, in order, before the stream's outcome is read; a slice that has used
    // its time lets the event loop turn before the next event (a hostile server may send a hundred
    // thousand result sets), and the views catch up once per slice.
    for (;;) {
        RunChannel::Taken taken = channel->take();
        auto sliceStart = clock->monotonic();
        for (std::size_t i = 0; i < taken.events.size(); ++i) {
            if (!self) break;
            self->m_applyingStream = true;
            self->apply(taken.events[i].event, piece, *totals, taken.events[i].uncopiedRows);
            if (!self) break;
            if (i + 1 < taken.events.size() && clock->monotonic() - sliceStart >= streamSlice) {
                self->endSlice();
                co_await turnOfTheEventLoop();
                sliceStart = clock->monotonic();
            }
        }
        if (self) self->endSlice();
        if (taken.closed) break;
        if (!taken.events.empty()) {
            // The views have caught up on what was taken; the event loop turns before the news
            // that came meanwhile (its wake-up was spent while the loop turned) is taken.
            co_await turnOfTheEventLoop();
            continue;
        }
        co_await nextEmission(&waker, &RunWaker::woke);
    }
    channel->waker = nullptr;
    co_await std::move(pumping);
    co_return channel->result();
}

void QueryRunModel::endSlice() {
    if (!m_applyingStream) return;
    m_applyingStream = false;
    Q_EMIT streamSliceApplied();
}

void QueryRunModel::apply(StreamEvent& event, const Piece& piece, RunTotals& totals,
                          std::int64_t uncopiedRows) {
    // A set ends with its count, or at the next set or the batch's end when no count comes.
    if (std::holds_alternative<StreamEvents::ResultSet>(event) ||
        std::holds_alternative<StreamEvents::RowsAffected>(event) ||
        std::holds_alternative<StreamEvents::BatchDone>(event))
        m_openResult.reset();
    if (capturePlanEvent(event)) return;
    if (auto* set = std::get_if<StreamEvents::ResultSet>(&event)) {
        ResultSetModel model;
        model.id = std::int64_t(m_results.size());
        model.columns = std::move(set->columns);
        // Sets of the same shape share their column texts (a procedure may send thousands).
        if (!m_results.empty() && m_results.back().columns == model.columns)
            model.columns = m_results.back().columns;
        model.sourceSQL = piece.sql;
        model.batchIndex = m_batchResults++;
        model.runFacts.errorBeforeResultInBatch = m_errorInBatch;
        m_results.push_back(std::move(model));
        m_openResult = m_results.size() - 1;
        Q_EMIT resultsChanged();
    } else if (auto* block = std::get_if<StreamEvents::Rows>(&event)) {
        if (m_results.empty()) return;
        ResultSetModel& last = m_results.back();
        const std::int64_t size = std::int64_t(block->rows.size()) + uncopiedRows;
        const std::int64_t room = std::int64_t(m_rowCap) - std::int64_t(last.rows.size());
        if (room > 0) {
            const std::int64_t take = std::min(room, std::int64_t(block->rows.size()));
            if (take == std::int64_t(block->rows.size()) && last.rows.empty()) {
                last.rows = std::move(block->rows);
            } else {
                std::move(block->rows.begin(), block->rows.begin() + take, std::back_inserter(last.rows));
            }
        }
        last.totalRows += size;
        totals.rowsReceived += size;
        Q_EMIT resultsChanged();
    } else if (auto* message = std::get_if<StreamEvents::Message>(&event)) {
        if (message->severity <= 10) {
            if (message->number == 5701 || message->number == 5703) return;
            add(RunMessage::Kind::info, message->text);
            return;
        }
        m_errorInBatch = true;
        std::optional<int> editorLine;
        if (message->line >= 1) editorLine = piece.startLine + message->line - 1;
        const int shown = editorLine ? *editorLine + 1 : piece.startLine + 1;
        add(RunMessage::Kind::error,
            QStringLiteral("Msg %1, Level %2, Line %3: ")
                    .arg(message->number)
                    .arg(message->severity)
                    .arg(shown) +
                message->text,
            editorLine);
    } else if (auto* affected = std::get_if<StreamEvents::RowsAffected>(&event)) {
        totals.rowsAffected += affected->count;
        add(RunMessage::Kind::rowsAffected, affected->count == 1
                                                ? QStringLiteral("(1 row affected)")
                                                : QStringLiteral("(%1 rows affected)").arg(affected->count));
    }
}

} // namespace orvek

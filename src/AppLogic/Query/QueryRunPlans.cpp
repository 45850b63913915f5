// The plan and transaction session around each run: session options on before the first piece,
// showplan result sets taken out of the stream, options off, statistics and plans published, and the
// transaction count read again after the last piece.

#include "AppLogic/Async/DetachedClose.h"
#include "AppLogic/Environment/AppError.h"
#include "AppLogic/Query/PersistedToggle.h"
#include "AppLogic/Query/QueryRunModel.h"
#include "SQLKit/Plans/ShowPlan.h"
#include "SQLKit/Statistics/StatisticsReport.h"

#include <QPromise>
#include <QThreadPool>
#include <QTimer>

#include <qcoro/qcorofuture.h>

#include <array>
#include <utility>

namespace orvek {

namespace {

// One unreadable text doesn't cost the run its other plans: of three texts with the second broken,
// documents gets two entries and errors one.
struct ParsedPlans {
    std::vector<PlanDocument> documents;
    QStringList errors;
};

// Each text is let go of as soon as it is UTF-8, as the documents hold it: the server's UTF-16 text
// of a long plan is twice its UTF-8, and is otherwise held until every plan of the run is read.
ParsedPlans parsePlans(QStringList texts) {
    ParsedPlans out;
    // The index doubles as the document's id, so an id is the plan's place in capture order and a
    // failed text leaves a gap: 0 and 2 when text 1 fails.
    for (qsizetype i = 0; i < texts.size(); ++i) {
        QByteArray utf8 = std::exchange(texts[i], QString()).toUtf8();
        auto document = PlanDocument::parseUtf8(qint64(i), std::move(utf8));
        if (document)
            out.documents.push_back(std::move(*document));
        else
            out.errors.append(document.error().description());
    }
    return out;
}

// Parsing large plans stays off the main thread; the result comes back through a future.
QFuture<ParsedPlans> parseInBackground(QStringList texts) {
    // QPromise can only be moved, so it sits behind a shared pointer to keep the lambda copyable.
    // The job's own copy keeps the promise alive after this function has returned.
    auto promise = std::make_shared<QPromise<ParsedPlans>>();
    QFuture<ParsedPlans> future = promise->future();
    promise->start();
    // The lambda is mutable because the texts are moved on into the parse; a const capture would
    // be copied and keep every text alive until the end.
    QThreadPool::globalInstance()->start([promise, texts = std::move(texts)]() mutable {
        promise->addResult(parsePlans(std::move(texts)));
        promise->finish();
    });
    return future;
}

} // namespace

// Puts the session into the state the run needs, one option at a time, and returns the first
// error. Options accepted before that error stay marked on in m_planCapture, which is what
// finishPlanAndTransactionSession goes by to turn them off. The connection is taken by value so
// that the coroutine holds it across its suspensions.
QCoro::Task<VoidResult>
QueryRunModel::beginPlanAndTransactionSession(std::shared_ptr<StreamingSQLConnection> connection) {
    // The model may be destroyed while a co_await is suspended, so each resumption tests this
    // pointer before it touches a member.
    QPointer<QueryRunModel> self(this);
    syncSession(connection);
    const bool manual = m_transactionMode == TransactionMode::manual;
    // Sent only when the recorded state differs from the mode: the first manual run sends ON, the
    // next finds the flag already true and sends nothing.
    if (m_planCapture.implicitTransactionsOn != manual) {
        const VoidResult set =
            co_await connection->execute(QStringLiteral("SET IMPLICIT_TRANSACTIONS ") +
                                         (manual ? QStringLiteral("ON") : QStringLiteral("OFF")));
        if (!self) co_return std::unexpected(SQLError::cancelled());
        if (!set) co_return std::unexpected(set.error());
        self->syncSession(connection);
        // Written only after the server accepted the statement; after a refusal the old value
        // stands, and the next run tries again.
        self->m_planCapture.implicitTransactionsOn = manual;
    }
    // Texts and a half-read candidate of an earlier run must not be counted among this run's
    // plans.
    self->m_planCapture.xml.clear();
    self->m_planCapture.current.reset();
    Q_EMIT self->planCaptureChanged();

    // An estimate takes precedence over the actual plan, so at most one of the two options is
    // sent. The choice is copied to a local because m_estimatingPlan could change during the wait,
    // and the flag marked below must match the statement sent. SET SHOWPLAN_XML has to be alone in
    // its batch, hence a separate execute.
    if (self->m_estimatingPlan || self->includeActualPlan()) {
        const bool estimating = self->m_estimatingPlan;
        const VoidResult set = co_await connection->execute(
            estimating ? QStringLiteral("SET SHOWPLAN_XML ON") : QStringLiteral("SET STATISTICS XML ON"));
        if (!self) co_return std::unexpected(SQLError::cancelled());
        if (!set) co_return std::unexpected(set.error());
        // Only what the server accepted is marked on.
        (estimating ? self->m_planCapture.showplanOn : self->m_planCapture.statisticsXMLOn) = true;
        // Opens the gate in capturePlanEvent, which lets everything through untouched while this
        // is false.
        self->m_planCapture.capturing = true;
        Q_EMIT self->planCaptureChanged();
    }
    // Left out for an estimate: under SHOWPLAN_XML the server compiles statements without running
    // them, so there is no IO or time to report.
    if (self->m_statistics && self->m_statistics->isOn() && !self->m_estimatingPlan) {
        const VoidResult set = co_await connection->execute(QStringLiteral("SET STATISTICS IO, TIME ON"));
        if (!self) co_return std::unexpected(SQLError::cancelled());
        if (!set) co_return std::unexpected(set.error());
        self->m_planCapture.statisticsIOOn = true;
        Q_EMIT self->planCaptureChanged();
    }
    co_return VoidResult{};
}

// Adds a result set that was held back as a possible plan and turned out to be an ordinary one.
void QueryRunModel::appendCandidateResult(std::vector<ResultColumn> columns) {
    ResultSetModel model;
    // Read before the push, so the id equals the set's index: with two sets present the new one
    // gets id 2.
    model.id = std::int64_t(m_results.size());
    model.columns = std::move(columns);
    model.runFacts.errorBeforeResultInBatch = m_errorInBatch;
    m_results.push_back(std::move(model));
    Q_EMIT resultsChanged();
}

// Settles the candidate when no more rows can come for it. Still undecided means that no block of
// rows ever arrived, so it becomes an empty grid; one already known as a plan is simply dropped,
// its texts being in m_planCapture.xml.
void QueryRunModel::flushPlanCandidate() {
    if (m_planCapture.current && m_planCapture.current->kind == PlanCaptureState::Current::Kind::undecided)
        appendCandidateResult(std::move(m_planCapture.current->columns));
    m_planCapture.current.reset();
}

// A plan is the first cell of its row. Rows without cells, and first cells that yield no string,
// are passed over.
void QueryRunModel::keepPlans(const std::vector<std::vector<SQLValue>>& rows) {
    for (const auto& row : rows) {
        if (row.empty()) continue;
        if (auto text = row.front().stringValue()) m_planCapture.xml.append(std::move(*text));
    }
}

// Returns true when the event belonged to a plan and is used up, false when it is still to be
// handled as ordinary output. A set with the showplan column name starts undecided, and its first
// block of rows makes it a plan or a grid. For example, ResultSet, Rows with plan XML and
// RowsAffected all return true, and one text is kept.
bool QueryRunModel::capturePlanEvent(StreamEvent& event) {
    if (!m_planCapture.capturing) return false;
    using Kind = PlanCaptureState::Current::Kind;
    auto& current = m_planCapture.current;
    if (auto* set = std::get_if<StreamEvents::ResultSet>(&event)) {
        // A new set ends the one before it. Flushing first keeps the grids in the order the server
        // sent them.
        flushPlanCandidate();
        if (set->columns.size() == 1 && set->columns.front().name == QStringView(ShowPlan::columnName)) {
            // The columns are copied, since the set may yet have to be shown as a grid and its
            // ResultSet event is withheld here.
            current = PlanCaptureState::Current{Kind::undecided, set->columns};
            return true;
        }
        return false;
    }
    if (auto* block = std::get_if<StreamEvents::Rows>(&event)) {
        if (!current) return false;
        // Once the first block has settled it, later blocks of the same set are kept without
        // another look at their content.
        if (current->kind == Kind::plan) {
            keepPlans(block->rows);
            return true;
        }
        // Only the very first cell decides. With an empty block or a cell that is no string this
        // stays unset, and the set is taken for a grid.
        std::optional<QString> first;
        if (!block->rows.empty() && !block->rows.front().empty())
            first = block->rows.front().front().stringValue();
        if (first && ShowPlan::isShowPlanXML(*first)) {
            current = PlanCaptureState::Current{Kind::plan, {}};
            keepPlans(block->rows);
            return true;
        }
        // Named like a plan but holding something else: shown as an ordinary grid, its rows still
        // coming.
        appendCandidateResult(std::move(current->columns));
        // Points at the set just appended, so it must follow the append: with three sets it is 2.
        // Returning false then leaves this same block to be handled as that set's rows.
        m_openResult = m_results.size() - 1;
        current.reset();
        return false;
    }
    // The row count that follows a plan counts plan rows, not the user's, and is swallowed with
    // it. Any other count passes on, after an undecided candidate has been given its grid.
    if (std::holds_alternative<StreamEvents::RowsAffected>(event)) {
        if (current && current->kind == Kind::plan) {
            current.reset();
            return true;
        }
        flushPlanCandidate();
        return false;
    }
    // The end of a batch also ends its last set, but the event itself is never used up here.
    if (std::holds_alternative<StreamEvents::BatchDone>(event)) flushPlanCandidate();
    return false;
}

// Undoes beginPlanAndTransactionSession after the run: capture ends first, then statistics are
// read, options are turned off, plans are parsed, and the transaction count is refreshed last. A
// failed SET OFF doesn't end the function; it decides whether the session is kept or given up.
QCoro::Task<> QueryRunModel::finishPlanAndTransactionSession() {
    QPointer<QueryRunModel> self(this);
    flushPlanCandidate();
    // Moved into a local, which leaves the model's list empty and keeps the texts with this
    // coroutine over the waits below.
    QStringList captured = std::exchange(m_planCapture.xml, {});
    m_planCapture.capturing = false;
    Q_EMIT planCaptureChanged();

    // The server sends its IO and time figures as info messages, so the report is parsed from
    // those. It is done before the options loop, which may add info messages of its own.
    if (m_planCapture.statisticsIOOn) {
        QStringList texts;
        for (const RunMessage& m : m_messages)
            if (m.kind == RunMessage::Kind::info) texts.append(m.text);
        setStatisticsReport(StatisticsParser::parse(texts));
    }

    // Pairs each flag with the name used in its SET statement, so that a single loop serves all
    // three options.
    struct Option {
        bool PlanCaptureState::*flag;
        const char16_t* name;
    };
    static constexpr std::array<Option, 3> options{{
        {&PlanCaptureState::showplanOn, u"SHOWPLAN_XML"},
        {&PlanCaptureState::statisticsXMLOn, u"STATISTICS XML"},
        {&PlanCaptureState::statisticsIOOn, u"STATISTICS IO, TIME"},
    }};
    // Becomes true only when a session survives with an option still on; the flags then stay set,
    // and a later call tries to turn the options off again.
    bool keepFlags = false;
    for (const Option& option : options) {
        if (!(self->m_planCapture.*option.flag)) continue;
        // Without a connection there is no session left to carry the options, so the flags can
        // just be cleared below.
        if (!self->m_connection) break;
        const QString name = QString::fromUtf16(option.name);
        ConnectionResult connection = co_await self->ensureConnection();
        if (!self) co_return;
        SQLError failure;
        bool failed = !connection;
        if (connection) {
            const VoidResult off =
                co_await connection->pointer->execute(QStringLiteral("SET ") + name + QStringLiteral(" OFF"));
            if (!self) co_return;
            self->syncSession(connection->pointer);
            if (!off) {
                failed = true;
                failure = off.error();
            }
        } else {
            failure = connection.error();
        }
        if (!failed) continue;
        // Before the session is given up, learn whether a transaction lives on it.
        std::optional<std::int64_t> open;
        // Skipped when the failure itself says the connection is gone. The count then stays empty,
        // meaning unknown, which is handled differently from a known 0.
        if (self->m_connection && failure.kind != SQLError::Kind::connectionLost &&
            !failure.isConnectFailure()) {
            const RowsResult count =
                co_await self->m_connection->query(QStringLiteral("SELECT @@TRANCOUNT AS trancount"));
            if (!self) co_return;
            if (count) {
                // The query succeeded, so the count is known from here on; a missing row or a
                // value that is no integer reads as 0.
                open = 0;
                if (!count->empty() && !count->front().values.empty())
                    open = count->front().values.front().intValue().value_or(0);
            }
        }
        if (open && *open > 0) {
            // A live session with the user's transaction is worth more than a clean one: keep it.
            self->setOpenTransactions(*open);
            self->add(RunMessage::Kind::info,
                      QStringLiteral("Couldn't turn ") + name + QStringLiteral(" off (") +
                          userMessage(failure) +
                          QStringLiteral("). The session is kept because a transaction is open on it."));
            keepFlags = true;
            break;
        }
        self->add(RunMessage::Kind::info, QStringLiteral("Couldn't turn ") + name + QStringLiteral(" off (") +
                                              userMessage(failure) +
                                              QStringLiteral("). The next run reconnects."));
        // Told only when the count is unknown. After a known 0 there was no transaction to lose,
        // and the notice above is enough.
        if (!open)
            self->add(RunMessage::Kind::error,
                      QStringLiteral(
                          "The transaction count of the abandoned session couldn't be read; a transaction "
                          "open on it was rolled back by the server."));
        // The member is emptied at once so that the next run connects anew, while the close waits
        // for the next turn of the event loop. The lambda's copy keeps the connection alive until
        // then, and the application object as context lets the close run even if the model is
        // gone.
        auto old = std::exchange(self->m_connection, nullptr);
        self->m_connectedDatabase.reset();
        self->sessionWasReset();
        if (old) QTimer::singleShot(0, QCoreApplication::instance(), [old] { closeDetached(old); });
        break;
    }
    // Reached with every marked option turned off or with its session given up; either way none is
    // on any more.
    if (!keepFlags) {
        self->m_planCapture.showplanOn = false;
        self->m_planCapture.statisticsXMLOn = false;
        self->m_planCapture.statisticsIOOn = false;
        Q_EMIT self->planCaptureChanged();
    }

    if (!captured.isEmpty()) {
        // Handed over whole: the texts' only holder is then the parse, which lets each go.
        auto parsing = parseInBackground(std::exchange(captured, {}));
        // The model may go away during the parse too, in which case the plans are dropped with the
        // coroutine.
        const ParsedPlans parsed = co_await parsing;
        if (!self) co_return;
        self->setPlanDocuments(parsed.documents);
        for (const QString& error : parsed.errors)
            self->add(RunMessage::Kind::info, QStringLiteral("A plan couldn't be read: ") + error);
    }
    // Last, because the loop above may have given up the session that an earlier count belonged
    // to.
    co_await self->refreshOpenTransactions();
}

} // namespace orvek

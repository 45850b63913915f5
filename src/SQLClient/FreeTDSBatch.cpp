#include "SQLClient/FreeTDSBatch.h"

#include "SQLClient/FlushTimer.h"
#include "SQLClient/FreeTDSDecoding.h"
#include "SQLClient/FreeTDSRowReader.h"

#include <sybdb.h>

#include <algorithm>
#include <chrono>
#include <limits>
#include <optional>
#include <utility>

using namespace Qt::Literals::StringLiterals;

namespace orvek::FreeTDSBatch {

namespace {

constexpr int maxFailedStatements = 1000;
constexpr int nvarcharType = 231; // the TDS nvarchar type, which the library passes through

QString connectionClosedText() {
    return QStringLiteral("The server connection was closed");
}

// Told to the user when a cancel's batch did not end within the cancel time-out.
QString cancelGivenUpText(std::int64_t graceNanoseconds) {
    const double seconds = double(graceNanoseconds) / 1e9;
    const QString amount = seconds == 1.0 ? u"1 second"_s : QString::number(seconds, 'g', 3) + u" seconds"_s;
    return u"The server did not answer the cancel within "_s + amount +
           u", so the connection was closed. The next run reconnects."_s;
}

// Disarms the slot on every path out of a runner, a refused start included.
struct QueryScope {
    DbProcess* handle;
    ~QueryScope() { FreeTDSHandlers::endQuery(handle); }
};

bool isDead(DbProcess* handle) {
    return dbdead(handle);
}

// Every runner's first step: arms the slot for `generation`. The error when the query must not start:
// cancelled before it began, or the connection already gone.
std::optional<SQLError> startQuery(DbProcess* handle, std::int64_t generation, MessageSink sink = {}) {
    if (!FreeTDSHandlers::beginQuery(handle, generation, std::move(sink))) return SQLError::cancelled();
    if (isDead(handle)) return SQLError::connectionLost(connectionClosedText());
    return std::nullopt;
}

// Cancels the rest of the batch in band: the library sends the attention and reads up to its
// acknowledgement, which the grace of the interrupt check bounds.
void cancelRest(DbProcess* handle) {
    FreeTDSHandlers::noteAttentionSent(handle);
    // With the attention noted nothing parks the socket again; one parked before goes back first.
    FreeTDSHandlers::restoreSocket(handle);
    dbcancel(handle);
}

// After a failed statement the batch reads on, unless the connection died, too many statements
// failed or a stop was asked for.
bool stopsAfterFailure(DbProcess* handle, int failedStatements) {
    return isDead(handle) || failedStatements > maxFailedStatements || FreeTDSHandlers::peekStopped(handle);
}

// What the slot says went wrong, in the order cancel, time-out, lost connection (with `lostText`
// unless the library said more), server error; nothing when none of them happened.
std::optional<SQLError> slotError(const ErrorSlot& slot, DbProcess* handle, const QString& lostText) {
    if (slot.cancelled) return SQLError::cancelled();
    if (slot.timedOut) return SQLError::timedOut();
    if (isDead(handle)) return SQLError::connectionLost(slot.clientError.value_or(lostText));
    if (slot.serverError)
        return SQLError::server(slot.serverError->number, slot.serverError->severity,
                                slot.serverError->message);
    return std::nullopt;
}

} // namespace

SQLError failure(DbProcess* handle, const QString& fallback) {
    const ErrorSlot slot = FreeTDSHandlers::take(handle);
    if (auto error = slotError(slot, handle, fallback)) return *error;
    return SQLError::driver(slot.clientError.value_or(fallback));
}

RowsResult collectResults(DbProcess* handle, bool sent) {
    std::vector<SQLRow> kept;
    bool keptAny = false;
    if (sent) {
        int failed = 0;
        bool stoppedEarly = false;
        for (RETCODE r = dbresults(handle); r != NO_MORE_RESULTS; r = dbresults(handle)) {
            if (r == SUCCEED) {
                const bool hasColumns = dbnumcols(handle) > 0;
                std::vector<SQLRow> rows = FreeTDSDecoding::readRows(handle);
                if (!keptAny && hasColumns) {
                    kept = std::move(rows);
                    keptAny = true;
                }
                continue;
            }
            if (stopsAfterFailure(handle, ++failed)) {
                stoppedEarly = true;
                break;
            }
        }
        if (stoppedEarly && !isDead(handle)) cancelRest(handle);
    } else if (!isDead(handle)) {
        cancelRest(handle);
    }

    const ErrorSlot slot = FreeTDSHandlers::take(handle);
    if (slot.cancelled) return std::unexpected(SQLError::cancelled());
    if (slot.timedOut) return std::unexpected(SQLError::timedOut());
    if (slot.serverError)
        return std::unexpected(SQLError::server(slot.serverError->number, slot.serverError->severity,
                                                slot.serverError->message));
    if (isDead(handle))
        return std::unexpected(SQLError::connectionLost(slot.clientError.value_or(connectionClosedText())));
    if (sent) return kept;
    return std::unexpected(SQLError::driver(slot.clientError.value_or(QStringLiteral("The batch failed"))));
}

RowsResult executeSync(DbProcess* handle, const QString& sql, std::int64_t generation) {
    QueryScope scope{handle};
    if (auto refused = startQuery(handle, generation)) return std::unexpected(*refused);
    if (dbcmd(handle, sql.toUtf8().constData()) != SUCCEED)
        return std::unexpected(failure(handle, QStringLiteral("dbcmd failed")));
    const bool sent = dbsqlexec(handle) == SUCCEED;
    return collectResults(handle, sent);
}

namespace {

// The current result set: its columns, then its rows in blocks, each block handed over whole (moved,
// not copied). A block goes when it holds `batchSize` rows, as soon as a row arrives `flushInterval`
// or more after the last hand-over, and whenever the library has waited a while for the server, so
// rows that come slowly reach the caller while they stream. A cancel is looked for after every row,
// without waiting for the library's interrupt check, however slowly the rows come.
void streamResultSet(DbProcess* handle, int batchSize, std::chrono::milliseconds flushInterval,
                     qsizetype longestText, const StreamEventHandler& onEvent) {
    std::vector<ResultColumn> columns = FreeTDSDecoding::columns(handle);
    const bool isPlan =
        columns.size() == 1 && columns.front().name == QStringView(FreeTDSRowReader::planColumn);
    onEvent(StreamEvent(StreamEvents::ResultSet{std::move(columns)}));
    std::vector<int> types = FreeTDSDecoding::columnTypes(handle);
    FreeTDSRowReader reader(handle, std::move(types), isPlan ? 0 : longestText);
    const FreeTDSHandlers::CancelWatch cancelWatch = FreeTDSHandlers::cancelWatch(handle);
    std::vector<std::vector<SQLValue>> chunk;
    chunk.reserve(batchSize);
    FlushTimer sinceHandOver(flushInterval);
    auto handOver = [&] {
        // The next block's room is taken before the caller may free this one: taken after, the
        // allocator would first merge every cell just freed, then carve the next block's cells out of
        // the merged space one by one, rather than handing the freed cells straight back.
        std::vector<std::vector<SQLValue>> next;
        next.reserve(batchSize);
        onEvent(StreamEvent(StreamEvents::Rows{std::exchange(chunk, std::move(next))}));
        sinceHandOver.restart();
    };
    // The hook runs on this thread, inside dbnextrow, while the library waits for more.
    FreeTDSHandlers::setIdleHook(handle, [&] {
        if (!chunk.empty()) handOver();
    });
    struct IdleHookScope {
        DbProcess* handle;
        ~IdleHookScope() { FreeTDSHandlers::setIdleHook(handle, {}); }
    } idleHookScope{handle};
    for (STATUS status = dbnextrow(handle); status != NO_MORE_ROWS && status != BUF_FULL && status != FAIL;
         status = dbnextrow(handle)) {
        if (status != REG_ROW) continue; // compute rows
        chunk.push_back(reader.read());
        if (cancelWatch.cancels) cancelWatch.cancels->noteProgress();
        if (qsizetype(chunk.size()) == batchSize || sinceHandOver.due()) handOver();
        if (cancelWatch.requested() && FreeTDSHandlers::markCancelledIfRequested(handle)) {
            cancelRest(handle);
            break;
        }
    }
    if (!chunk.empty()) handOver();
}

} // namespace

VoidResult streamSync(DbProcess* handle, const QString& sql, std::int64_t generation, int batchSize,
                      const StreamEventHandler& onEvent, std::chrono::milliseconds flushInterval,
                      qsizetype longestText) {
    if (batchSize < 1) batchSize = 1;
    const std::shared_ptr<CancelGeneration> progress = FreeTDSHandlers::cancelWatch(handle).cancels;
    MessageSink sink = [&onEvent, progress](int number, int severity, int line, const QString& text) {
        if (progress) progress->noteProgress();
        onEvent(StreamEvent(StreamEvents::Message{number, severity, line, text}));
    };
    QueryScope scope{handle};
    if (auto refused = startQuery(handle, generation, std::move(sink))) return std::unexpected(*refused);
    if (dbcmd(handle, sql.toUtf8().constData()) != SUCCEED)
        return std::unexpected(failure(handle, QStringLiteral("dbcmd failed")));
    bool sent = dbsqlexec(handle) == SUCCEED;
    int failed = 0;
    // A failing first statement fails the send, yet the server runs the rest of the batch: read on
    // as after any other failed statement.
    if (!sent && !isDead(handle) && FreeTDSHandlers::peekServerError(handle)) {
        sent = true;
        ++failed;
    }

    bool drained = false;
    if (sent && !stopsAfterFailure(handle, failed)) {
        RETCODE r;
        while ((r = dbresults(handle)) != NO_MORE_RESULTS) {
            if (progress) progress->noteProgress();
            if (r != SUCCEED) {
                if (!stopsAfterFailure(handle, ++failed)) continue;
                break;
            }
            if (dbnumcols(handle) > 0) {
                streamResultSet(handle, batchSize, flushInterval, longestText, onEvent);
                if (FreeTDSHandlers::peekStopped(handle)) break;
            }
            const DBINT affected = dbcount(handle);
            if (affected >= 0) onEvent(StreamEvent(StreamEvents::RowsAffected{affected}));
        }
        drained = r == NO_MORE_RESULTS;
    }
    // Whatever the server still has to send would otherwise greet the next batch as results pending.
    if (!drained && !isDead(handle)) cancelRest(handle);

    const ErrorSlot slot = FreeTDSHandlers::take(handle);
    // A cancel, or a time-out, that ended in the session being closed says why: the server did not
    // answer within the cancel time-out, went on sending, or could not be told. An answer stopped for
    // its length alone says so in its own error.
    if (slot.gaveUpOnAttention && (slot.cancelled || slot.timedOut))
        onEvent(StreamEvent(
            StreamEvents::Message{0, 0, 0, slot.stopText.value_or(cancelGivenUpText(slot.attentionGrace))}));
    if (slot.overlong && !slot.cancelled && !slot.timedOut) {
        const QString text = slot.clientError.value_or(QString());
        if (isDead(handle)) return std::unexpected(SQLError::connectionLost(text));
        return std::unexpected(SQLError::driver(text));
    }
    if (auto error = slotError(slot, handle, connectionClosedText())) {
        error->sessionClosed = slot.gaveUpOnAttention && (slot.cancelled || slot.timedOut) && isDead(handle);
        return std::unexpected(*error);
    }
    if (sent) {
        onEvent(StreamEvent(StreamEvents::BatchDone{}));
        return {};
    }
    return std::unexpected(SQLError::driver(slot.clientError.value_or(QStringLiteral("The batch failed"))));
}

namespace {

// A procedure's parameter name as it may stand in statement text: "@" and then letters, digits,
// "_", "@", "#" or "$".
bool isPlainParameterName(const QString& name) {
    if (name.size() < 2 || name.front() != u'@') return false;
    for (qsizetype i = 1; i < name.size(); ++i) {
        const QChar c = name[i];
        if (!c.isLetterOrNumber() && c != u'_' && c != u'@' && c != u'#' && c != u'$') return false;
    }
    return true;
}

// The library sends a zero-length value as NULL, so a call holding an empty text goes through
// sp_executesql: the procedure name and the other values travel as parameters, and only the
// constant N'' stands in the statement. Parameter names must be plain to be written there.
std::expected<std::pair<QString, std::vector<RPCParam>>, SQLError>
executeSqlForm(const QString& procedure, const std::vector<RPCParam>& parameters) {
    const QString procedureVariable = QStringLiteral("@orvek_procedure");
    QString statement = QStringLiteral("EXEC ") + procedureVariable;
    QString declaration = procedureVariable + QStringLiteral(" nvarchar(4000)");
    std::vector<RPCParam> sent{{}, {}, {procedureVariable, procedure}};
    int next = 0;
    bool first = true;
    for (const RPCParam& p : parameters) {
        if (!isPlainParameterName(p.name))
            return std::unexpected(SQLError::driver(
                QStringLiteral("The parameter name “%1” can't be sent with an empty value.").arg(p.name)));
        statement += first ? QStringLiteral(" ") : QStringLiteral(", ");
        first = false;
        statement += p.name + QStringLiteral(" = ");
        if (p.value.isEmpty()) {
            statement += QStringLiteral("N''");
            continue;
        }
        const QString variable = QStringLiteral("@orvek_") + QString::number(++next);
        statement += variable;
        declaration += QStringLiteral(", ") + variable + QStringLiteral(" nvarchar(max)");
        sent.push_back({variable, p.value});
    }
    sent[0] = {QStringLiteral("@stmt"), statement};
    sent[1] = {QStringLiteral("@params"), declaration};
    return std::pair{QStringLiteral("sp_executesql"), std::move(sent)};
}

} // namespace

RowsResult rpcSync(DbProcess* handle, const QString& procedure, const std::vector<RPCParam>& parameters,
                   std::int64_t generation) {
    QueryScope scope{handle};
    if (auto refused = startQuery(handle, generation)) return std::unexpected(*refused);
    for (const RPCParam& p : parameters) {
        if (p.name.contains(QChar(0)))
            return std::unexpected(
                SQLError::driver(QStringLiteral("Parameter names can't contain NUL characters")));
    }
    QString called = procedure;
    std::vector<RPCParam> rewritten;
    const bool holdsEmpty = std::any_of(parameters.begin(), parameters.end(),
                                        [](const RPCParam& p) { return p.value.isEmpty(); });
    if (holdsEmpty) {
        auto form = executeSqlForm(procedure, parameters);
        if (!form) return std::unexpected(form.error());
        called = std::move(form->first);
        rewritten = std::move(form->second);
    }
    const std::vector<RPCParam>& params = holdsEmpty ? rewritten : parameters;
    if (dbrpcinit(handle, called.toUtf8().constData(), 0) != SUCCEED)
        return std::unexpected(failure(handle, QStringLiteral("dbrpcinit failed")));
    // The library keeps pointers to the buffers until the call is sent.
    std::vector<QByteArray> names;
    std::vector<QByteArray> values;
    names.reserve(params.size());
    values.reserve(params.size());
    for (const RPCParam& p : params) {
        names.push_back(p.name.toUtf8());
        values.push_back(p.value.toUtf8());
        if (values.back().size() > std::numeric_limits<DBINT>::max()) {
            dbrpcinit(handle, "", DBRPCRESET); // drop the half-built call
            return std::unexpected(SQLError::driver(QStringLiteral("dbrpcparam failed")));
        }
        if (dbrpcparam(handle, names.back().constData(), 0, nvarcharType, -1, DBINT(values.back().size()),
                       reinterpret_cast<BYTE*>(values.back().data())) != SUCCEED)
            return std::unexpected(failure(handle, QStringLiteral("dbrpcparam failed")));
    }
    if (dbrpcsend(handle) != SUCCEED)
        return std::unexpected(failure(handle, QStringLiteral("dbrpcsend failed")));
    const bool sent = dbsqlok(handle) == SUCCEED;
    return collectResults(handle, sent);
}

} // namespace orvek::FreeTDSBatch

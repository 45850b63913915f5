#include "SQLClient/FreeTDSBatch.h"

#include "SQLClient/FreeTDSDecoding.h"

#include <sybdb.h>

namespace orvek::FreeTDSBatch {

namespace {

constexpr int maxFailedStatements = 1000;
constexpr int nvarcharType = 231; // the TDS nvarchar type, which the library passes through

QString connectionClosedText() {
    return QStringLiteral("The server connection was closed");
}

// Disarms the slot on every path out of a runner.
struct QueryScope {
    DbProcess* handle;
    ~QueryScope() { FreeTDSHandlers::endQuery(handle); }
};

bool isDead(DbProcess* handle) {
    return dbdead(handle);
}

} // namespace

SQLError failure(DbProcess* handle, const QString& fallback) {
    const ErrorSlot slot = FreeTDSHandlers::take(handle);
    if (slot.cancelled) return SQLError::cancelled();
    if (slot.timedOut) return SQLError::timedOut();
    if (isDead(handle)) return SQLError::connectionLost(slot.clientError.value_or(fallback));
    if (slot.serverError)
        return SQLError::server(slot.serverError->number, slot.serverError->severity,
                                slot.serverError->message);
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
            ++failed;
            if (isDead(handle) || failed > maxFailedStatements || FreeTDSHandlers::peekStopped(handle)) {
                stoppedEarly = true;
                break;
            }
        }
        if (stoppedEarly && !isDead(handle)) dbcancel(handle);
    } else if (!isDead(handle)) {
        dbcancel(handle);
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
    if (!FreeTDSHandlers::beginQuery(handle, generation)) {
        FreeTDSHandlers::endQuery(handle);
        return std::unexpected(SQLError::cancelled());
    }
    QueryScope scope{handle};
    if (isDead(handle)) return std::unexpected(SQLError::connectionLost(connectionClosedText()));
    if (dbcmd(handle, sql.toUtf8().constData()) != SUCCEED)
        return std::unexpected(failure(handle, QStringLiteral("dbcmd failed")));
    const bool sent = dbsqlexec(handle) == SUCCEED;
    return collectResults(handle, sent);
}

VoidResult streamSync(DbProcess* handle, const QString& sql, std::int64_t generation, int batchSize,
                      const StreamEventHandler& onEvent) {
    if (batchSize < 1) batchSize = 1;
    MessageSink sink = [&onEvent](int number, int severity, int line, const QString& text) {
        onEvent(StreamEvent(StreamEvents::Message{number, severity, line, text}));
    };
    if (!FreeTDSHandlers::beginQuery(handle, generation, std::move(sink))) {
        FreeTDSHandlers::endQuery(handle);
        return std::unexpected(SQLError::cancelled());
    }
    QueryScope scope{handle};
    if (isDead(handle)) return std::unexpected(SQLError::connectionLost(connectionClosedText()));
    if (dbcmd(handle, sql.toUtf8().constData()) != SUCCEED)
        return std::unexpected(failure(handle, QStringLiteral("dbcmd failed")));
    const bool sent = dbsqlexec(handle) == SUCCEED;

    if (sent) {
        int failed = 0;
        // One event whose storage is reused from chunk to chunk.
        StreamEvent chunkEvent{StreamEvents::Rows{}};
        auto& chunk = std::get<StreamEvents::Rows>(chunkEvent).rows;
        chunk.reserve(batchSize);
        std::vector<int> types;
        for (RETCODE r = dbresults(handle); r != NO_MORE_RESULTS; r = dbresults(handle)) {
            if (r != SUCCEED) {
                ++failed;
                if (isDead(handle) || failed > maxFailedStatements || FreeTDSHandlers::peekStopped(handle))
                    break;
                continue;
            }
            const int count = dbnumcols(handle);
            if (count > 0) {
                onEvent(StreamEvent(StreamEvents::ResultSet{FreeTDSDecoding::columns(handle)}));
                types.clear();
                for (int i = 1; i <= count; ++i)
                    types.push_back(dbcoltype(handle, i));
                chunk.clear();
                for (STATUS status = dbnextrow(handle);
                     status != NO_MORE_ROWS && status != BUF_FULL && status != FAIL;
                     status = dbnextrow(handle)) {
                    if (status != REG_ROW) continue; // compute rows
                    std::vector<SQLValue> row;
                    row.reserve(count);
                    for (int i = 1; i <= count; ++i)
                        row.push_back(FreeTDSDecoding::value(handle, i, types[i - 1]));
                    chunk.push_back(std::move(row));
                    if (qsizetype(chunk.size()) == batchSize) {
                        onEvent(chunkEvent);
                        chunk.clear();
                        // A cancel is noticed between chunks without waiting for the interrupt check.
                        if (FreeTDSHandlers::markCancelledIfRequested(handle)) {
                            dbcancel(handle);
                            break;
                        }
                    }
                }
                if (!chunk.empty()) {
                    onEvent(chunkEvent);
                    chunk.clear();
                }
                if (FreeTDSHandlers::peekStopped(handle)) break;
            }
            const DBINT affected = dbcount(handle);
            if (affected >= 0) onEvent(StreamEvent(StreamEvents::RowsAffected{affected}));
        }
    }

    const ErrorSlot slot = FreeTDSHandlers::take(handle);
    if (slot.cancelled) return std::unexpected(SQLError::cancelled());
    if (slot.timedOut) return std::unexpected(SQLError::timedOut());
    if (isDead(handle))
        return std::unexpected(SQLError::connectionLost(slot.clientError.value_or(connectionClosedText())));
    if (slot.serverError)
        return std::unexpected(SQLError::server(slot.serverError->number, slot.serverError->severity,
                                                slot.serverError->message));
    if (sent) {
        onEvent(StreamEvent(StreamEvents::BatchDone{}));
        return {};
    }
    return std::unexpected(SQLError::driver(slot.clientError.value_or(QStringLiteral("The batch failed"))));
}

RowsResult rpcSync(DbProcess* handle, const QString& procedure, const std::vector<RPCParam>& parameters,
                   std::int64_t generation) {
    if (!FreeTDSHandlers::beginQuery(handle, generation)) {
        FreeTDSHandlers::endQuery(handle);
        return std::unexpected(SQLError::cancelled());
    }
    QueryScope scope{handle};
    if (isDead(handle)) return std::unexpected(SQLError::connectionLost(connectionClosedText()));
    if (dbrpcinit(handle, procedure.toUtf8().constData(), 0) != SUCCEED)
        return std::unexpected(failure(handle, QStringLiteral("dbrpcinit failed")));
    for (const RPCParam& p : parameters) {
        if (p.name.contains(QChar(0))) {
            dbrpcinit(handle, "", DBRPCRESET); // drop the half-built call
            return std::unexpected(
                SQLError::driver(QStringLiteral("Parameter names can't contain NUL characters")));
        }
    }
    // The library keeps pointers to the buffers until the call is sent.
    std::vector<QByteArray> names;
    std::vector<QByteArray> values;
    names.reserve(parameters.size());
    values.reserve(parameters.size());
    for (const RPCParam& p : parameters) {
        names.push_back(p.name.toUtf8());
        QByteArray value = p.value.toUtf8();
        if (value.size() > std::numeric_limits<DBINT>::max())
            return std::unexpected(SQLError::driver(QStringLiteral("dbrpcparam failed")));
        values.push_back(value.isEmpty() ? QByteArray(1, '\0') : value);
        const DBINT length = value.isEmpty() ? 0 : DBINT(value.size());
        if (dbrpcparam(handle, names.back().constData(), 0, nvarcharType, -1, length,
                       reinterpret_cast<BYTE*>(values.back().data())) != SUCCEED)
            return std::unexpected(failure(handle, QStringLiteral("dbrpcparam failed")));
    }
    if (dbrpcsend(handle) != SUCCEED)
        return std::unexpected(failure(handle, QStringLiteral("dbrpcsend failed")));
    const bool sent = dbsqlok(handle) == SUCCEED;
    return collectResults(handle, sent);
}

} // namespace orvek::FreeTDSBatch

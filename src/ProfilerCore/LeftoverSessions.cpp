/*
 * Narrows the server's event sessions in two steps, a broad name pattern in SQL and then an exact
 * ownership check here, while the drop takes its names as given and checks no ownership itself.
 */
#include "ProfilerCore/LeftoverSessions.h"

#include "ProfilerCore/SessionSQL.h"

#include <algorithm>

namespace orvek::LeftoverSessions {

QString findQuery(const QString& installID) {
    return QStringLiteral("SELECT name FROM sys.server_event_sessions WHERE name LIKE ") +
           SessionName::likePattern(installID);
}

// Parameters are taken by value so the coroutine frame keeps them alive across the suspension at
// the query.
QCoro::Task<FindResult> find(std::shared_ptr<SQLConnection> connection, QString installID,
                             QSet<QString> excluding) {
    const RowsResult rows = co_await connection->query(findQuery(installID));
    if (!rows) co_return std::unexpected(rows.error());
    QStringList names;
    for (const SQLRow& row : *rows) {
        const SQLValue value = row.value(u"name");
        if (value.isNull()) continue;
        const auto name = value.stringValue();
        // The server's LIKE may ignore case and accepts any tail; ownership wants the exact form.
        if (name && SessionName::isOwned(*name, installID) && !excluding.contains(*name)) names.append(*name);
    }
    std::sort(names.begin(), names.end()); // UTF-16 code unit order
    co_return names;
}

QCoro::Task<VoidResult> drop(std::shared_ptr<SQLConnection> connection, QStringList names) {
    // With names A, B and C, a failure on B leaves A dropped and C untried; an empty list succeeds
    // without running a statement.
    for (const QString& name : names) {
        const VoidResult result = co_await connection->execute(SessionSQL::drop(name));
        if (!result) co_return result;
    }
    co_return VoidResult{};
}

} // namespace orvek::LeftoverSessions

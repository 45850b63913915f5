/*
 * Asks the server in one query which permissions the login holds and turns the answer into success
 * or a list of what is missing. check() runs the query and hands the rows to judge(), which needs
 * no connection and reads columns by alias, so the aliases in both queries and the names in
 * judge() must change together.
 */
#include "ProfilerCore/TracePreflight.h"

namespace orvek::TracePreflight {

QString fullQuery() {
    return QStringLiteral("SELECT SUSER_SNAME() AS login,\n"
                          "    HAS_PERMS_BY_NAME(NULL, NULL, 'ALTER ANY EVENT SESSION') AS alter_any,\n"
                          "    HAS_PERMS_BY_NAME(NULL, NULL, 'CREATE ANY EVENT SESSION') AS create_any,\n"
                          "    HAS_PERMS_BY_NAME(NULL, NULL, 'DROP ANY EVENT SESSION') AS drop_any,\n"
                          "    HAS_PERMS_BY_NAME(NULL, NULL, 'VIEW SERVER STATE') AS view_state,\n"
                          "    HAS_PERMS_BY_NAME(NULL, NULL, 'VIEW SERVER PERFORMANCE STATE') AS view_perf");
}

QString shortQuery() {
    return QStringLiteral("SELECT SUSER_SNAME() AS login,\n"
                          "    HAS_PERMS_BY_NAME(NULL, NULL, 'ALTER ANY EVENT SESSION') AS alter_any,\n"
                          "    HAS_PERMS_BY_NAME(NULL, NULL, 'VIEW SERVER STATE') AS view_state");
}

std::expected<void, TraceError> judge(const std::vector<SQLRow>& rows) {
    // No row at all: nothing is known to be held.
    const SQLRow row = rows.empty() ? SQLRow() : rows.front();
    // A null counts as not held, like a 0. The short query selects no create_any, drop_any or
    // view_perf, so an absent column must not read as 1.
    const auto held = [&row](const char* column) {
        const SQLValue value = row.value(QString::fromLatin1(column));
        return !value.isNull() && value.intValue() == 1;
    };
    QStringList missing;
    // Create and drop together stand in for alter. With alter_any 0, create_any 1 and drop_any 0
    // the pair is false and ALTER ANY EVENT SESSION is reported; with drop_any 1 it is not.
    if (!held("alter_any") && !(held("create_any") && held("drop_any")))
        missing.append(QStringLiteral("ALTER ANY EVENT SESSION"));
    if (!held("view_state") && !held("view_perf")) missing.append(QStringLiteral("VIEW SERVER STATE"));
    if (missing.isEmpty()) return {};
    const SQLValue login = row.value(u"login");
    const auto name = login.isNull() ? std::nullopt : login.stringValue();
    return std::unexpected(
        TraceError::missingPermission(name.value_or(QStringLiteral("this login")), missing));
}

QCoro::Task<std::expected<void, TraceFailure>> check(std::shared_ptr<SQLConnection> connection) {
    RowsResult rows = co_await connection->query(fullQuery());
    if (!rows) rows = co_await connection->query(shortQuery());
    if (!rows) co_return std::unexpected(TraceFailure(rows.error()));
    auto verdict = judge(*rows);
    if (!verdict) co_return std::unexpected(TraceFailure(verdict.error()));
    co_return {};
}

} // namespace orvek::TracePreflight

#include "AppLogic/Query/QueryHistoryEntry.h"

#include <QJsonValue>
#include <QTimeZone>

#include <cmath>

namespace orvek {

QJsonObject QueryHistoryEntry::toJson() const {
    QJsonObject o;
    o.insert(QStringLiteral("id"), id.toString(QUuid::WithoutBraces).toUpper());
    o.insert(QStringLiteral("date"), double(date.toMSecsSinceEpoch()) / 1000.0);
    o.insert(QStringLiteral("connectionName"), connectionName);
    if (database) o.insert(QStringLiteral("database"), *database);
    o.insert(QStringLiteral("sql"), sql);
    o.insert(QStringLiteral("durationMs"), qint64(durationMs));
    o.insert(QStringLiteral("rows"), qint64(rows));
    if (error) o.insert(QStringLiteral("error"), *error);
    return o;
}

namespace {

std::optional<std::int64_t> wholeNumber(const QJsonValue& v) {
    if (!v.isDouble()) return std::nullopt;
    const double d = v.toDouble();
    if (!std::isfinite(d) || d != std::floor(d) || std::fabs(d) > 9.0e15) return std::nullopt;
    return std::int64_t(d);
}

// Missing and null are both "absent"; any other non-string type refuses the line.
bool optionalText(const QJsonObject& o, const QString& key, std::optional<QString>& out) {
    const QJsonValue v = o.value(key);
    if (v.isUndefined() || v.isNull()) return true;
    if (!v.isString()) return false;
    out = v.toString();
    return true;
}

} // namespace

std::optional<QueryHistoryEntry> QueryHistoryEntry::fromJson(const QJsonObject& o) {
    const QJsonValue id = o.value(QStringLiteral("id"));
    const QJsonValue date = o.value(QStringLiteral("date"));
    const QJsonValue name = o.value(QStringLiteral("connectionName"));
    const QJsonValue sql = o.value(QStringLiteral("sql"));
    const auto duration = wholeNumber(o.value(QStringLiteral("durationMs")));
    const auto rows = wholeNumber(o.value(QStringLiteral("rows")));
    if (!id.isString() || !date.isDouble() || !name.isString() || !sql.isString() || !duration || !rows)
        return std::nullopt;
    const QUuid uuid = QUuid::fromString(id.toString());
    if (uuid.isNull()) return std::nullopt;
    QueryHistoryEntry e;
    e.id = uuid;
    e.date = QDateTime::fromMSecsSinceEpoch(qint64(std::llround(date.toDouble() * 1000.0)), Qt::UTC);
    e.connectionName = name.toString();
    e.sql = sql.toString();
    e.durationMs = *duration;
    e.rows = *rows;
    if (!optionalText(o, QStringLiteral("database"), e.database)) return std::nullopt;
    if (!optionalText(o, QStringLiteral("error"), e.error)) return std::nullopt;
    return e;
}

} // namespace orvek

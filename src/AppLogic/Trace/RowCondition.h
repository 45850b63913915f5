#pragma once
// A client-side condition on one column of a trace row ("Duration (ms) ≥ 1000"), as the row
// filters and the highlight rules keep it. Values are typed as text; a numeric column's value must
// read as a number for the condition to count.

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QUuid>

#include <array>
#include <optional>

namespace orvek {

enum class TraceColumn {
    event,
    startTime,
    endTime,
    duration,
    cpu,
    reads,
    physicalReads,
    writes,
    rowCount,
    spid,
    applicationName,
    databaseName,
    loginName,
    hostName,
    clientProcessID,
    text,
    errorNumber,
    severity,
    message,
    objectName
};

namespace TraceColumns {
const std::array<TraceColumn, 20>& allCases();
QString rawValue(TraceColumn column);
std::optional<TraceColumn> fromRawValue(QStringView raw);
// "Duration (ms)", "Reads", …
QString displayName(TraceColumn column);
bool isNumeric(TraceColumn column);
} // namespace TraceColumns

enum class RowConditionOp {
    contains,
    notContains,
    equals,
    notEquals,
    startsWith,
    greater,
    greaterOrEqual,
    less,
    lessOrEqual,
    isEmpty,
    isNotEmpty
};

namespace RowConditionOps {
QString rawValue(RowConditionOp op);
std::optional<RowConditionOp> fromRawValue(QStringView raw);
// "contains", "≥", "is" (text) or "=" (numeric)…
QString displayName(RowConditionOp op, bool numeric);
bool needsValue(RowConditionOp op);
// The operators offered for a column; the first is a new condition's.
QList<RowConditionOp> ops(TraceColumn column);
} // namespace RowConditionOps

struct RowCondition {
    QUuid id;
    bool isEnabled = true;
    TraceColumn column = TraceColumn::duration;
    RowConditionOp op = RowConditionOp::greaterOrEqual;
    QString value;

    // The emptiness tests always; otherwise an operator offered for the column with a number
    // (numeric columns) or a non-empty text.
    bool isValid() const;

    bool operator==(const RowCondition&) const = default;
    QJsonObject toJson() const;
    static std::optional<RowCondition> fromJson(const QJsonValue& value);
};

} // namespace orvek

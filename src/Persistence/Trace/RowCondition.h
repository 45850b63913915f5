#pragma once
// One client-side test of a captured event, kept exactly as the user typed it: the row filters of
// a trace setup and the highlight rules. How it tests an event is the profiler's
// (ProfilerCore/RowConditions.h); here are its value, its validity and its JSON form.

#include "Persistence/Trace/Column.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QUuid>

#include <array>
#include <expected>
#include <optional>

namespace orvek {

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
    isNotEmpty,
};

namespace RowConditionOps {
inline constexpr std::array allCases{
    RowConditionOp::contains,       RowConditionOp::notContains, RowConditionOp::equals,
    RowConditionOp::notEquals,      RowConditionOp::startsWith,  RowConditionOp::greater,
    RowConditionOp::greaterOrEqual, RowConditionOp::less,        RowConditionOp::lessOrEqual,
    RowConditionOp::isEmpty,        RowConditionOp::isNotEmpty};
// The case name, also the JSON form.
QString rawValue(RowConditionOp op);
// Exact, letter case included.
std::optional<RowConditionOp> fromRawValue(QStringView raw);
// "=" and "≠" for numeric columns, "is" and "isn't" for text; the rest the same either way.
QString displayName(RowConditionOp op, bool numeric);
// False for isEmpty and isNotEmpty: an editor hides the value field.
bool needsValue(RowConditionOp op);
// The operators offered for the column, in menu order: one of two constant lists.
const QList<RowConditionOp>& ops(Column column);
} // namespace RowConditionOps

struct RowCondition {
    QUuid id;
    bool isEnabled = true;
    Column column = Column::text;
    RowConditionOp op = RowConditionOp::contains;
    QString value; // as typed; unused by isEmpty and isNotEmpty

    bool operator==(const RowCondition&) const = default;

    // The value as a number: trimmed of spaces and tabs, read whole in the C locale, and ×1000 for
    // the columns held in microseconds.
    std::optional<double> number() const;
    // Whether the condition can be applied: the emptiness tests always; otherwise an operator the
    // column offers with a number (numeric columns) or a non-empty text.
    bool isValid() const;

    // The five keys; the id upper case.
    QJsonObject toJson() const;
    // All five keys are required, names matched exactly; other keys are ignored.
    static std::expected<RowCondition, QString> fromJson(const QJsonValue& value);
};

} // namespace orvek

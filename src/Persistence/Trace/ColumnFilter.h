#pragma once
// The server-side filters of a trace setup: a filterable column and the conditions its value must
// meet before the server keeps an event. How conditions combine is the session statement's business.

#include "Persistence/Trace/Column.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <array>
#include <expected>
#include <optional>
#include <variant>
#include <vector>

namespace orvek {

enum class FilterColumn {
    applicationName,
    databaseName,
    loginName,
    hostName,
    text,
    spid,
    duration,
    cpu,
    reads,
    writes,
    rowCount
};
enum class TextOp { like, notLike };
enum class NumberOp { equal, notEqual, greaterOrEqual, lessOrEqual };

namespace FilterColumns {
inline constexpr std::array allCases{
    FilterColumn::applicationName, FilterColumn::databaseName, FilterColumn::loginName,
    FilterColumn::hostName,        FilterColumn::text,         FilterColumn::spid,
    FilterColumn::duration,        FilterColumn::cpu,          FilterColumn::reads,
    FilterColumn::writes,          FilterColumn::rowCount};
QString rawValue(FilterColumn column);
std::optional<FilterColumn> fromRawValue(QStringView raw);
// The grid column; its display name titles the filter column.
Column column(FilterColumn column);
// The first five; the others hold numbers (duration and cpu in milliseconds).
bool isText(FilterColumn column);
} // namespace FilterColumns

namespace TextOps {
inline constexpr std::array allCases{TextOp::like, TextOp::notLike};
QString rawValue(TextOp op);
std::optional<TextOp> fromRawValue(QStringView raw);
QString displayName(TextOp op); // "Like", "Not like"
} // namespace TextOps

namespace NumberOps {
inline constexpr std::array allCases{NumberOp::equal, NumberOp::notEqual, NumberOp::greaterOrEqual,
                                     NumberOp::lessOrEqual};
QString rawValue(NumberOp op);
std::optional<NumberOp> fromRawValue(QStringView raw);
QString displayName(NumberOp op); // "Equals", ...
QString symbol(NumberOp op);      // as the server predicate writes it: "=", "<>", ">=", "<="
} // namespace NumberOps

// One condition: a LIKE pattern used as written, or a comparison with a number.
struct TextCondition {
    TextOp op = TextOp::like;
    QString pattern;
    bool operator==(const TextCondition&) const = default;
};
struct NumberCondition {
    NumberOp op = NumberOp::equal;
    qint64 value = 0;
    bool operator==(const NumberCondition&) const = default;
};
using FilterCondition = std::variant<TextCondition, NumberCondition>;

namespace FilterConditions {
// {"text": {"_0": op, "_1": pattern}} or {"number": {"_0": op, "_1": integer}}.
QJsonObject toJson(const FilterCondition& condition);
// Exactly one of "text" and "number" (other keys ignored); the operator must be one of that case's.
std::expected<FilterCondition, QString> fromJson(const QJsonValue& value);
} // namespace FilterConditions

struct ColumnFilter {
    FilterColumn column = FilterColumn::applicationName;
    std::vector<FilterCondition> conditions; // in the order the user added them
    bool excludeEmpty = false;               // also drop empty text values

    bool operator==(const ColumnFilter&) const = default;

    // "column", "conditions", "excludeEmpty".
    QJsonObject toJson() const;
    // All three keys are required; other keys are ignored.
    static std::expected<ColumnFilter, QString> fromJson(const QJsonValue& value);
};

} // namespace orvek

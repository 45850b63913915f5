#include "AppLogic/Trace/RowCondition.h"

#include <QJsonValue>

#include <charconv>

using namespace Qt::Literals::StringLiterals;

namespace orvek {

namespace {

struct ColumnInfo {
    TraceColumn column;
    const char16_t* raw;
    const char16_t* display;
    bool numeric;
};

constexpr std::array<ColumnInfo, 20> columns{{
    {TraceColumn::event, u"event", u"Event", false},
    {TraceColumn::startTime, u"startTime", u"Start Time", false},
    {TraceColumn::endTime, u"endTime", u"End Time", false},
    {TraceColumn::duration, u"duration", u"Duration (ms)", true},
    {TraceColumn::cpu, u"cpu", u"CPU (ms)", true},
    {TraceColumn::reads, u"reads", u"Reads", true},
    {TraceColumn::physicalReads, u"physicalReads", u"Physical Reads", true},
    {TraceColumn::writes, u"writes", u"Writes", true},
    {TraceColumn::rowCount, u"rowCount", u"Row Count", true},
    {TraceColumn::spid, u"spid", u"SPID", true},
    {TraceColumn::applicationName, u"applicationName", u"Application Name", false},
    {TraceColumn::databaseName, u"databaseName", u"Database Name", false},
    {TraceColumn::loginName, u"loginName", u"Login Name", false},
    {TraceColumn::hostName, u"hostName", u"Host Name", false},
    {TraceColumn::clientProcessID, u"clientProcessID", u"Client Process ID", true},
    {TraceColumn::text, u"text", u"Text", false},
    {TraceColumn::errorNumber, u"errorNumber", u"Error", true},
    {TraceColumn::severity, u"severity", u"Severity", true},
    {TraceColumn::message, u"message", u"Message", false},
    {TraceColumn::objectName, u"objectName", u"Object Name", false},
}};

struct OpInfo {
    RowConditionOp op;
    const char16_t* raw;
    const char16_t* numericName;
    const char16_t* textName;
};

constexpr std::array<OpInfo, 11> opInfo{{
    {RowConditionOp::contains, u"contains", u"contains", u"contains"},
    {RowConditionOp::notContains, u"notContains", u"doesn't contain", u"doesn't contain"},
    {RowConditionOp::equals, u"equals", u"=", u"is"},
    {RowConditionOp::notEquals, u"notEquals", u"≠", u"isn't"},
    {RowConditionOp::startsWith, u"startsWith", u"starts with", u"starts with"},
    {RowConditionOp::greater, u"greater", u">", u">"},
    {RowConditionOp::greaterOrEqual, u"greaterOrEqual", u"≥", u"≥"},
    {RowConditionOp::less, u"less", u"<", u"<"},
    {RowConditionOp::lessOrEqual, u"lessOrEqual", u"≤", u"≤"},
    {RowConditionOp::isEmpty, u"isEmpty", u"is empty", u"is empty"},
    {RowConditionOp::isNotEmpty, u"isNotEmpty", u"isn't empty", u"isn't empty"},
}};

bool readsAsNumber(const QString& text) {
    const QByteArray latin = text.trimmed().toLatin1();
    if (latin.isEmpty()) return false;
    double value = 0;
    const auto [ptr, ec] = std::from_chars(latin.constData(), latin.constData() + latin.size(), value);
    return ec == std::errc{} && ptr == latin.constData() + latin.size();
}

} // namespace

namespace TraceColumns {

const std::array<TraceColumn, 20>& allCases() {
    static const std::array<TraceColumn, 20> all = [] {
        std::array<TraceColumn, 20> out{};
        for (size_t i = 0; i < columns.size(); ++i)
            out[i] = columns[i].column;
        return out;
    }();
    return all;
}
QString rawValue(TraceColumn column) {
    return QString::fromUtf16(columns[size_t(column)].raw);
}
std::optional<TraceColumn> fromRawValue(QStringView raw) {
    for (const ColumnInfo& info : columns)
        if (raw == QStringView(info.raw)) return info.column;
    return std::nullopt;
}
QString displayName(TraceColumn column) {
    return QString::fromUtf16(columns[size_t(column)].display);
}
bool isNumeric(TraceColumn column) {
    return columns[size_t(column)].numeric;
}

} // namespace TraceColumns

namespace RowConditionOps {

QString rawValue(RowConditionOp op) {
    return QString::fromUtf16(opInfo[size_t(op)].raw);
}
std::optional<RowConditionOp> fromRawValue(QStringView raw) {
    for (const OpInfo& info : opInfo)
        if (raw == QStringView(info.raw)) return info.op;
    return std::nullopt;
}
QString displayName(RowConditionOp op, bool numeric) {
    return QString::fromUtf16(numeric ? opInfo[size_t(op)].numericName : opInfo[size_t(op)].textName);
}
bool needsValue(RowConditionOp op) {
    return op != RowConditionOp::isEmpty && op != RowConditionOp::isNotEmpty;
}
QList<RowConditionOp> ops(TraceColumn column) {
    using enum RowConditionOp;
    if (TraceColumns::isNumeric(column))
        return {equals, notEquals, greater, greaterOrEqual, less, lessOrEqual, isEmpty, isNotEmpty};
    return {contains, notContains, equals, notEquals, startsWith, isEmpty, isNotEmpty};
}

} // namespace RowConditionOps

bool RowCondition::isValid() const {
    if (!RowConditionOps::needsValue(op)) return true;
    if (!RowConditionOps::ops(column).contains(op)) return false;
    return TraceColumns::isNumeric(column) ? readsAsNumber(value) : !value.isEmpty();
}

QJsonObject RowCondition::toJson() const {
    return {{u"id"_s, id.toString(QUuid::WithoutBraces).toUpper()},
            {u"isEnabled"_s, isEnabled},
            {u"column"_s, TraceColumns::rawValue(column)},
            {u"op"_s, RowConditionOps::rawValue(op)},
            {u"value"_s, value}};
}

std::optional<RowCondition> RowCondition::fromJson(const QJsonValue& json) {
    if (!json.isObject()) return std::nullopt;
    const QJsonObject object = json.toObject();
    RowCondition condition;
    condition.id = QUuid::fromString(object.value(u"id"_s).toString());
    const auto column = TraceColumns::fromRawValue(object.value(u"column"_s).toString());
    const auto op = RowConditionOps::fromRawValue(object.value(u"op"_s).toString());
    if (condition.id.isNull() || !column || !op || !object.value(u"isEnabled"_s).isBool() ||
        !object.value(u"value"_s).isString())
        return std::nullopt;
    condition.isEnabled = object.value(u"isEnabled"_s).toBool();
    condition.column = *column;
    condition.op = *op;
    condition.value = object.value(u"value"_s).toString();
    return condition;
}

} // namespace orvek

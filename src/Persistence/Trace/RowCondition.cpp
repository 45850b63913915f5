#include "Persistence/Trace/RowCondition.h"

#include "Persistence/JsonFields.h"

#include <charconv>

using namespace Qt::Literals::StringLiterals;

namespace orvek {

namespace RowConditionOps {

namespace {
constexpr std::array<const char16_t*, allCases.size()> kNames{
    u"contains",       u"notContains", u"equals",      u"notEquals", u"startsWith", u"greater",
    u"greaterOrEqual", u"less",        u"lessOrEqual", u"isEmpty",   u"isNotEmpty"};
} // namespace

QString rawValue(RowConditionOp op) {
    return QString::fromUtf16(kNames[size_t(op)]);
}

std::optional<RowConditionOp> fromRawValue(QStringView raw) {
    for (RowConditionOp op : allCases)
        if (raw == QStringView(kNames[size_t(op)])) return op;
    return std::nullopt;
}

QString displayName(RowConditionOp op, bool numeric) {
    switch (op) {
    case RowConditionOp::contains:
        return u"contains"_s;
    case RowConditionOp::notContains:
        return u"doesn't contain"_s;
    case RowConditionOp::equals:
        return numeric ? u"="_s : u"is"_s;
    case RowConditionOp::notEquals:
        return numeric ? u"≠"_s : u"isn't"_s;
    case RowConditionOp::startsWith:
        return u"starts with"_s;
    case RowConditionOp::greater:
        return u">"_s;
    case RowConditionOp::greaterOrEqual:
        return u"≥"_s;
    case RowConditionOp::less:
        return u"<"_s;
    case RowConditionOp::lessOrEqual:
        return u"≤"_s;
    case RowConditionOp::isEmpty:
        return u"is empty"_s;
    case RowConditionOp::isNotEmpty:
        return u"isn't empty"_s;
    }
    return {};
}

bool needsValue(RowConditionOp op) {
    return op != RowConditionOp::isEmpty && op != RowConditionOp::isNotEmpty;
}

const QList<RowConditionOp>& ops(Column column) {
    using enum RowConditionOp;
    static const QList<RowConditionOp> numeric{equals, notEquals,   greater, greaterOrEqual,
                                               less,   lessOrEqual, isEmpty, isNotEmpty};
    static const QList<RowConditionOp> text{contains,   notContains, equals,    notEquals,
                                            startsWith, isEmpty,     isNotEmpty};
    return Columns::isNumeric(column) ? numeric : text;
}

} // namespace RowConditionOps

namespace {

bool isSpaceOrTab(QChar c) {
    return c == u'\t' || c.category() == QChar::Separator_Space;
}

} // namespace

std::optional<double> RowCondition::number() const {
    qsizetype begin = 0, end = value.size();
    while (begin < end && isSpaceOrTab(value[begin]))
        ++begin;
    while (end > begin && isSpaceOrTab(value[end - 1]))
        --end;
    if (begin == end) return std::nullopt;
    QByteArray ascii;
    ascii.reserve(end - begin);
    for (qsizetype i = begin; i < end; ++i) {
        if (value[i].unicode() >= 0x80) return std::nullopt;
        ascii += char(value[i].unicode());
    }
    // The C conversion takes a leading "+"; from_chars does not.
    const char* first = ascii.constData();
    const char* last = first + ascii.size();
    if (*first == '+' && last - first > 1 && first[1] != '-' && first[1] != '+') ++first;
    double number = 0;
    const auto [stop, error] = std::from_chars(first, last, number);
    if (error != std::errc() || stop != last) return std::nullopt;
    if (Columns::isMicroseconds(column)) number *= 1000;
    return number;
}

bool RowCondition::isValid() const {
    if (!RowConditionOps::needsValue(op)) return true;
    if (!RowConditionOps::ops(column).contains(op)) return false;
    if (Columns::isNumeric(column)) return number().has_value();
    return !value.isEmpty();
}

QJsonObject RowCondition::toJson() const {
    return {{u"id"_s, JsonFields::uuidText(id)},
            {u"isEnabled"_s, isEnabled},
            {u"column"_s, Columns::rawValue(column)},
            {u"op"_s, RowConditionOps::rawValue(op)},
            {u"value"_s, value}};
}

std::expected<RowCondition, QString> RowCondition::fromJson(const QJsonValue& json) {
    if (!json.isObject()) return std::unexpected(u"a row condition is not an object"_s);
    const QJsonObject object = json.toObject();
    RowCondition condition;
    const auto id = JsonFields::uuid(object, u"id"_s);
    if (!id) return std::unexpected(id.error());
    if (!*id) return std::unexpected(JsonFields::missing(u"id"_s));
    condition.id = **id;
    const auto enabled = JsonFields::boolean(object, u"isEnabled"_s);
    if (!enabled) return std::unexpected(enabled.error());
    if (!*enabled) return std::unexpected(JsonFields::missing(u"isEnabled"_s));
    condition.isEnabled = **enabled;
    const auto column = JsonFields::text(object, u"column"_s);
    if (!column) return std::unexpected(column.error());
    if (!*column) return std::unexpected(JsonFields::missing(u"column"_s));
    const auto knownColumn = Columns::fromRawValue(**column);
    if (!knownColumn) return std::unexpected(u"“%1” is not a trace column"_s.arg(**column));
    condition.column = *knownColumn;
    const auto op = JsonFields::text(object, u"op"_s);
    if (!op) return std::unexpected(op.error());
    if (!*op) return std::unexpected(JsonFields::missing(u"op"_s));
    const auto knownOp = RowConditionOps::fromRawValue(**op);
    if (!knownOp) return std::unexpected(u"“%1” is not a row condition operator"_s.arg(**op));
    condition.op = *knownOp;
    const auto value = JsonFields::text(object, u"value"_s);
    if (!value) return std::unexpected(value.error());
    if (!*value) return std::unexpected(JsonFields::missing(u"value"_s));
    condition.value = **value;
    return condition;
}

} // namespace orvek

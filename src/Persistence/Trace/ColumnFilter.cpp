#include "Persistence/Trace/ColumnFilter.h"

#include "Persistence/JsonFields.h"

#include <QJsonArray>

using namespace Qt::Literals::StringLiterals;

namespace orvek {

namespace {

template <typename E, size_t N>
std::optional<E> find(QStringView raw, const std::array<E, N>& all, QString (*name)(E)) {
    for (E e : all)
        if (name(e) == raw) return e;
    return std::nullopt;
}

} // namespace

namespace FilterColumns {

QString rawValue(FilterColumn column) {
    static const std::array<QString, allCases.size()> names{
        u"applicationName"_s, u"databaseName"_s, u"loginName"_s, u"hostName"_s, u"text"_s,    u"spid"_s,
        u"duration"_s,        u"cpu"_s,          u"reads"_s,     u"writes"_s,   u"rowCount"_s};
    return names[size_t(column)];
}

std::optional<FilterColumn> fromRawValue(QStringView raw) {
    return find(raw, allCases, &rawValue);
}

Column column(FilterColumn column) {
    switch (column) {
    case FilterColumn::applicationName:
        return Column::applicationName;
    case FilterColumn::databaseName:
        return Column::databaseName;
    case FilterColumn::loginName:
        return Column::loginName;
    case FilterColumn::hostName:
        return Column::hostName;
    case FilterColumn::text:
        return Column::text;
    case FilterColumn::spid:
        return Column::spid;
    case FilterColumn::duration:
        return Column::duration;
    case FilterColumn::cpu:
        return Column::cpu;
    case FilterColumn::reads:
        return Column::reads;
    case FilterColumn::writes:
        return Column::writes;
    case FilterColumn::rowCount:
        return Column::rowCount;
    }
    return Column::text;
}

bool isText(FilterColumn column) {
    return size_t(column) <= size_t(FilterColumn::text);
}

} // namespace FilterColumns

namespace TextOps {
QString rawValue(TextOp op) {
    return op == TextOp::like ? u"like"_s : u"notLike"_s;
}
std::optional<TextOp> fromRawValue(QStringView raw) {
    return find(raw, allCases, &rawValue);
}
QString displayName(TextOp op) {
    return op == TextOp::like ? u"Like"_s : u"Not like"_s;
}
} // namespace TextOps

namespace NumberOps {
QString rawValue(NumberOp op) {
    static const std::array<QString, 4> names{u"equal"_s, u"notEqual"_s, u"greaterOrEqual"_s,
                                              u"lessOrEqual"_s};
    return names[size_t(op)];
}
std::optional<NumberOp> fromRawValue(QStringView raw) {
    return find(raw, allCases, &rawValue);
}
QString displayName(NumberOp op) {
    static const std::array<QString, 4> names{u"Equals"_s, u"Not equal to"_s, u"Greater than or equal"_s,
                                              u"Less than or equal"_s};
    return names[size_t(op)];
}
QString symbol(NumberOp op) {
    static const std::array<QString, 4> symbols{u"="_s, u"<>"_s, u">="_s, u"<="_s};
    return symbols[size_t(op)];
}
} // namespace NumberOps

namespace FilterConditions {

QJsonObject toJson(const FilterCondition& condition) {
    if (const auto* text = std::get_if<TextCondition>(&condition))
        return {{u"text"_s, QJsonObject{{u"_0"_s, TextOps::rawValue(text->op)}, {u"_1"_s, text->pattern}}}};
    const auto& number = std::get<NumberCondition>(condition);
    return {{u"number"_s, QJsonObject{{u"_0"_s, NumberOps::rawValue(number.op)}, {u"_1"_s, number.value}}}};
}

std::expected<FilterCondition, QString> fromJson(const QJsonValue& value) {
    if (!value.isObject()) return std::unexpected(u"a filter condition is not an object"_s);
    const QJsonObject object = value.toObject();
    const bool hasText = object.contains(u"text"_s);
    const bool hasNumber = object.contains(u"number"_s);
    if (hasText == hasNumber) return std::unexpected(u"Invalid number of keys found, expected one."_s);
    const QJsonValue inner = object.value(hasText ? u"text"_s : u"number"_s);
    if (!inner.isObject()) return std::unexpected(u"a filter condition's operands are not an object"_s);
    const QJsonObject operands = inner.toObject();
    const auto op = JsonFields::text(operands, u"_0"_s);
    if (!op) return std::unexpected(op.error());
    if (!*op) return std::unexpected(JsonFields::missing(u"_0"_s));
    if (hasText) {
        const auto textOp = TextOps::fromRawValue(**op);
        if (!textOp) return std::unexpected(u"“%1” is not a text operator"_s.arg(**op));
        const auto pattern = JsonFields::text(operands, u"_1"_s);
        if (!pattern) return std::unexpected(pattern.error());
        if (!*pattern) return std::unexpected(JsonFields::missing(u"_1"_s));
        return TextCondition{*textOp, **pattern};
    }
    const auto numberOp = NumberOps::fromRawValue(**op);
    if (!numberOp) return std::unexpected(u"“%1” is not a number operator"_s.arg(**op));
    const auto number = JsonFields::integer(operands, u"_1"_s);
    if (!number) return std::unexpected(number.error());
    if (!*number) return std::unexpected(JsonFields::missing(u"_1"_s));
    return NumberCondition{*numberOp, **number};
}

} // namespace FilterConditions

QJsonObject ColumnFilter::toJson() const {
    QJsonArray list;
    for (const FilterCondition& condition : conditions)
        list.append(FilterConditions::toJson(condition));
    return {{u"column"_s, FilterColumns::rawValue(column)},
            {u"conditions"_s, list},
            {u"excludeEmpty"_s, excludeEmpty}};
}

std::expected<ColumnFilter, QString> ColumnFilter::fromJson(const QJsonValue& value) {
    if (!value.isObject()) return std::unexpected(u"a column filter is not an object"_s);
    const QJsonObject object = value.toObject();
    ColumnFilter filter;
    const auto name = JsonFields::text(object, u"column"_s);
    if (!name) return std::unexpected(name.error());
    if (!*name) return std::unexpected(JsonFields::missing(u"column"_s));
    const auto column = FilterColumns::fromRawValue(**name);
    if (!column) return std::unexpected(u"“%1” is not a filter column"_s.arg(**name));
    filter.column = *column;
    const QJsonValue list = object.value(u"conditions"_s);
    if (list.isUndefined() || list.isNull()) return std::unexpected(JsonFields::missing(u"conditions"_s));
    if (!list.isArray()) return std::unexpected(u"the filter's conditions are not a list"_s);
    for (const QJsonValue& element : list.toArray()) {
        auto condition = FilterConditions::fromJson(element);
        if (!condition) return std::unexpected(condition.error());
        filter.conditions.push_back(std::move(*condition));
    }
    const auto exclude = JsonFields::boolean(object, u"excludeEmpty"_s);
    if (!exclude) return std::unexpected(exclude.error());
    if (!*exclude) return std::unexpected(JsonFields::missing(u"excludeEmpty"_s));
    filter.excludeEmpty = **exclude;
    return filter;
}

} // namespace orvek

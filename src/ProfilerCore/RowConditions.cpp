#include "ProfilerCore/RowConditions.h"

#include "ProfilerCore/EventCatalog.h"
#include "ProfilerCore/EventStore.h"

using namespace Qt::Literals::StringLiterals;

namespace orvek::RowConditions {

namespace {

using Op = RowConditionOp;

std::optional<double> eventNumber(const TraceEvent& e, Column column) {
    const OptionalInteger* field = nullptr;
    switch (column) {
    case Column::duration:
        field = &e.durationMicros;
        break;
    case Column::cpu:
        field = &e.cpuMicros;
        break;
    case Column::reads:
        field = &e.reads;
        break;
    case Column::physicalReads:
        field = &e.physicalReads;
        break;
    case Column::writes:
        field = &e.writes;
        break;
    case Column::rowCount:
        field = &e.rowCount;
        break;
    case Column::spid:
        field = &e.spid;
        break;
    case Column::clientProcessID:
        field = &e.clientProcessID;
        break;
    case Column::errorNumber:
        field = &e.errorNumber;
        break;
    case Column::severity:
        field = &e.severity;
        break;
    default:
        return std::nullopt;
    }
    if (!*field) return std::nullopt;
    return double(**field);
}

std::optional<QString> eventText(const TraceEvent& e, Column column) {
    switch (column) {
    case Column::event:
        return EventKinds::profilerName(e.kind);
    case Column::applicationName:
        return e.applicationName;
    case Column::databaseName:
        return e.databaseName;
    case Column::loginName:
        return e.loginName;
    case Column::hostName:
        return e.hostName;
    case Column::text:
        return e.text;
    case Column::message:
        return e.message;
    case Column::objectName:
        return e.objectName;
    case Column::startTime:
    case Column::endTime: {
        QString shown = e.displayValue(column);
        if (shown.isEmpty()) return std::nullopt;
        return shown;
    }
    default:
        return std::nullopt;
    }
}

} // namespace

bool matches(const RowCondition& condition, const TraceEvent& event) {
    return matches(prepare(condition), event);
}

Prepared prepare(const RowCondition& rowCondition) {
    Prepared prepared{rowCondition, !rowCondition.isEnabled || !rowCondition.isValid(), std::nullopt};
    if (!prepared.inert && Columns::isNumeric(rowCondition.column)) prepared.number = rowCondition.number();
    return prepared;
}

bool matches(const Prepared& prepared, const TraceEvent& event) {
    if (prepared.inert) return true;
    const RowCondition& condition = prepared.condition;
    if (Columns::isNumeric(condition.column)) {
        const auto e = eventNumber(event, condition.column);
        if (condition.op == Op::isEmpty) return !e;
        if (condition.op == Op::isNotEmpty) return e.has_value();
        if (!e) return false;
        const double v = *prepared.number;
        switch (condition.op) {
        case Op::equals:
            return *e == v;
        case Op::notEquals:
            return *e != v;
        case Op::greater:
            return *e > v;
        case Op::greaterOrEqual:
            return *e >= v;
        case Op::less:
            return *e < v;
        case Op::lessOrEqual:
            return *e <= v;
        default:
            return true;
        }
    }
    const auto t = eventText(event, condition.column);
    if (condition.op == Op::isEmpty) return !t || t->isEmpty();
    if (condition.op == Op::isNotEmpty) return t && !t->isEmpty();
    if (!t) return condition.op == Op::notContains || condition.op == Op::notEquals;
    switch (condition.op) {
    case Op::contains:
        return EventStore::containsCaseInsensitive(*t, condition.value);
    case Op::notContains:
        return !EventStore::containsCaseInsensitive(*t, condition.value);
    case Op::equals:
        return t->compare(condition.value, Qt::CaseInsensitive) == 0;
    case Op::notEquals:
        return t->compare(condition.value, Qt::CaseInsensitive) != 0;
    case Op::startsWith:
        return t->startsWith(condition.value, Qt::CaseInsensitive);
    default:
        return true;
    }
}

} // namespace orvek::RowConditions

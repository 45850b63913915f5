#include "Persistence/TraceSetup.h"

#include "Persistence/JsonFields.h"

#include <QJsonArray>

#include <limits>

using namespace Qt::Literals::StringLiterals;

namespace orvek {

namespace {

QString keyError(const QString& key, const char* what) {
    return u"the trace setup's “%1” %2"_s.arg(key, QString::fromLatin1(what));
}

// A required list: missing, null and other types are errors.
std::expected<QJsonArray, QString> requiredArray(const QJsonObject& object, const QString& key) {
    const auto it = object.constFind(key);
    if (it == object.constEnd() || it->isNull()) return std::unexpected(keyError(key, "is missing"));
    if (!it->isArray()) return std::unexpected(keyError(key, "is not a list"));
    return it->toArray();
}

template <typename T>
std::expected<T, QString> named(const QJsonValue& element, const QString& key,
                                std::optional<T> (*fromRawValue)(QStringView)) {
    if (!element.isString()) return std::unexpected(keyError(key, "holds something other than a name"));
    const auto known = fromRawValue(element.toString());
    if (!known) return std::unexpected(keyError(key, "holds an unknown name") + u": "_s + element.toString());
    return *known;
}

} // namespace

const TraceSetup& TraceSetup::defaultSetup() {
    static const TraceSetup setup(EventKinds::defaultSet(), Columns::defaultVisible(), {}, 11, {});
    return setup;
}

std::set<NoiseRule> TraceSetup::hiddenNoise() const {
    std::set<NoiseRule> hidden;
    for (NoiseRule rule : NoiseRules::defaultHidden())
        if (!shownNoise.contains(rule)) hidden.insert(rule);
    return hidden;
}

std::optional<ColumnFilter> TraceSetup::filter(FilterColumn column) const {
    for (const ColumnFilter& f : filters)
        if (f.column == column) return f;
    return std::nullopt;
}

QJsonObject TraceSetup::toJson() const {
    QJsonArray eventList, columnList, filterList, rowList, noiseList;
    for (EventKind kind : events)
        eventList.append(EventKinds::rawValue(kind));
    for (Column column : visibleColumns)
        columnList.append(Columns::rawValue(column));
    for (const ColumnFilter& f : filters)
        filterList.append(f.toJson());
    for (const RowCondition& c : rowFilters)
        rowList.append(c.toJson());
    for (NoiseRule rule : shownNoise)
        noiseList.append(NoiseRules::rawValue(rule));
    return {{u"events"_s, eventList},   {u"visibleColumns"_s, columnList},
            {u"filters"_s, filterList}, {u"errorMinSeverity"_s, qint64(errorMinSeverity)},
            {u"rowFilters"_s, rowList}, {u"shownNoise"_s, noiseList}};
}

std::expected<TraceSetup, QString> TraceSetup::fromJson(const QJsonValue& value) {
    if (!value.isObject()) return std::unexpected(u"the trace setup is not an object"_s);
    const QJsonObject object = value.toObject();
    TraceSetup setup;

    const QString eventsKey = u"events"_s;
    const auto events = requiredArray(object, eventsKey);
    if (!events) return std::unexpected(events.error());
    for (const QJsonValue& element : *events) {
        const auto kind = named<EventKind>(element, eventsKey, &EventKinds::fromRawValue);
        if (!kind) return std::unexpected(kind.error());
        setup.events.insert(*kind); // repeated names collapse
    }

    const QString columnsKey = u"visibleColumns"_s;
    const auto columns = requiredArray(object, columnsKey);
    if (!columns) return std::unexpected(columns.error());
    for (const QJsonValue& element : *columns) {
        const auto column = named<Column>(element, columnsKey, &Columns::fromRawValue);
        if (!column) return std::unexpected(column.error());
        setup.visibleColumns.push_back(*column);
    }

    const auto filters = requiredArray(object, u"filters"_s);
    if (!filters) return std::unexpected(filters.error());
    for (const QJsonValue& element : *filters) {
        auto filter = ColumnFilter::fromJson(element);
        if (!filter) return std::unexpected(filter.error());
        setup.filters.push_back(std::move(*filter));
    }

    const QString severityKey = u"errorMinSeverity"_s;
    const auto severity = JsonFields::integer(object, severityKey);
    if (!severity) return std::unexpected(keyError(severityKey, "is not an integer"));
    if (!*severity) return std::unexpected(keyError(severityKey, "is missing"));
    if (**severity < std::numeric_limits<int>::min() || **severity > std::numeric_limits<int>::max())
        return std::unexpected(keyError(severityKey, "is not an integer"));
    setup.errorMinSeverity = int(**severity);

    const QString rowFiltersKey = u"rowFilters"_s;
    const QJsonValue rowFilters = object.value(rowFiltersKey);
    if (!rowFilters.isUndefined() && !rowFilters.isNull()) {
        if (!rowFilters.isArray()) return std::unexpected(keyError(rowFiltersKey, "is not a list"));
        for (const QJsonValue& element : rowFilters.toArray()) {
            auto condition = RowCondition::fromJson(element);
            if (!condition) return std::unexpected(condition.error());
            setup.rowFilters.push_back(std::move(*condition));
        }
    }

    // The noise rules shown are a view preference: anything unreadable counts as none shown.
    const QJsonValue noise = object.value(u"shownNoise"_s);
    if (noise.isArray()) {
        std::set<NoiseRule> shown;
        bool readable = true;
        for (const QJsonValue& element : noise.toArray()) {
            const auto rule =
                element.isString() ? NoiseRules::fromRawValue(element.toString()) : std::nullopt;
            if (!rule) {
                readable = false;
                break;
            }
            shown.insert(*rule);
        }
        if (readable) setup.shownNoise = std::move(shown);
    }
    return setup;
}

} // namespace orvek

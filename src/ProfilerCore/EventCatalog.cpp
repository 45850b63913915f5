#include "ProfilerCore/EventCatalog.h"

using namespace Qt::Literals::StringLiterals;

namespace orvek {

namespace {

struct KindRow {
    const char16_t* profilerName;
    EventGroup group;
    bool completed;
};

constexpr std::array<KindRow, EventKinds::allCases.size()> kKinds{{
    {u"RPC:Starting", EventGroup::storedProcedures, false},
    {u"RPC:Completed", EventGroup::storedProcedures, true},
    {u"SP:StmtStarting", EventGroup::storedProcedures, false},
    {u"SP:StmtCompleted", EventGroup::storedProcedures, true},
    {u"SQL:BatchStarting", EventGroup::tsql, false},
    {u"SQL:BatchCompleted", EventGroup::tsql, true},
    {u"SQL:StmtStarting", EventGroup::tsql, false},
    {u"SQL:StmtCompleted", EventGroup::tsql, true},
    {u"User Error Message", EventGroup::errorsAndWarnings, false},
    {u"Attention", EventGroup::errorsAndWarnings, true},
    {u"Missing Column Statistics", EventGroup::errorsAndWarnings, false},
    {u"Sort Warnings", EventGroup::errorsAndWarnings, false},
    {u"Hash Warning", EventGroup::errorsAndWarnings, false},
    {u"Audit Login", EventGroup::sessions, false},
    {u"Audit Logout", EventGroup::sessions, false},
    {u"ExistingConnection", EventGroup::sessions, false},
    {u"Deadlock graph", EventGroup::locks, false},
}};

using FieldTable = std::array<EventFieldMap, EventKinds::allCases.size()>;

FieldTable computeFields() {
    const EventFieldMap statistics{
        {Column::duration, u"duration"_s},   {Column::cpu, u"cpu_time"_s},
        {Column::reads, u"logical_reads"_s}, {Column::physicalReads, u"physical_reads"_s},
        {Column::writes, u"writes"_s},       {Column::rowCount, u"row_count"_s}};
    const auto with = [&](EventFieldMap extra) {
        EventFieldMap map = statistics;
        map.insert(map.end(), extra.begin(), extra.end());
        return map;
    };
    const EventFieldMap statement{{Column::text, u"statement"_s}, {Column::objectName, u"object_name"_s}};
    FieldTable table;
    const auto set = [&](EventKind kind, EventFieldMap map) { table[size_t(kind)] = std::move(map); };
    set(EventKind::rpc_starting, statement);
    set(EventKind::rpc_completed, with(statement));
    set(EventKind::sp_statement_starting, statement);
    set(EventKind::sp_statement_completed, with(statement));
    set(EventKind::sql_batch_starting, {{Column::text, u"batch_text"_s}});
    set(EventKind::sql_batch_completed, with({{Column::text, u"batch_text"_s}}));
    set(EventKind::sql_statement_starting, {{Column::text, u"statement"_s}});
    set(EventKind::sql_statement_completed, with({{Column::text, u"statement"_s}}));
    set(EventKind::error_reported, {{Column::errorNumber, u"error_number"_s},
                                    {Column::severity, u"severity"_s},
                                    {Column::message, u"message"_s}});
    set(EventKind::attention, {{Column::duration, u"duration"_s}});
    set(EventKind::missing_column_statistics, {{Column::text, u"column_list"_s}});
    set(EventKind::sort_warning, {{Column::text, u"sort_warning_type"_s}});
    set(EventKind::hash_warning, {{Column::text, u"hash_warning_type"_s}});
    set(EventKind::xml_deadlock_report, {{Column::text, u"xml_report"_s}});
    return table;
}

const FieldTable& fieldTable() {
    static const FieldTable table = computeFields(); // built once, thread-safely
    return table;
}

} // namespace

namespace EventKinds {

QString xeName(EventKind kind) {
    return u"sqlserver."_s + rawValue(kind);
}

const QString& profilerName(EventKind kind) {
    // Made once: the grid and the search ask for it for every event.
    static const std::array<QString, allCases.size()> names = [] {
        std::array<QString, allCases.size()> out;
        for (size_t i = 0; i < out.size(); ++i)
            out[i] = QString::fromUtf16(kKinds[i].profilerName);
        return out;
    }();
    return names[size_t(kind)];
}

EventGroup group(EventKind kind) {
    return kKinds[size_t(kind)].group;
}

bool isCompleted(EventKind kind) {
    return kKinds[size_t(kind)].completed;
}

const EventFieldMap& fields(EventKind kind) {
    return fieldTable()[size_t(kind)];
}

std::optional<QString> field(EventKind kind, Column column) {
    for (const auto& [c, name] : fields(kind))
        if (c == column) return name;
    return std::nullopt;
}

bool collectsSQLTextAction(EventKind kind) {
    switch (kind) {
    case EventKind::error_reported:
    case EventKind::attention:
    case EventKind::missing_column_statistics:
    case EventKind::sort_warning:
    case EventKind::hash_warning:
        return true;
    case EventKind::xml_deadlock_report:
        return false;
    default:
        return !field(kind, Column::text).has_value();
    }
}

std::optional<QString> textFilterField(EventKind kind) {
    switch (kind) {
    case EventKind::missing_column_statistics:
    case EventKind::sort_warning:
    case EventKind::hash_warning:
    case EventKind::xml_deadlock_report:
        return std::nullopt;
    default:
        return field(kind, Column::text);
    }
}

bool ignoresServerFilters(EventKind kind) {
    return kind == EventKind::xml_deadlock_report;
}

} // namespace EventKinds

namespace EventGroups {

namespace {
constexpr std::array<const char16_t*, allCases.size()> kNames{u"storedProcedures", u"tsql",
                                                              u"errorsAndWarnings", u"locks", u"sessions"};
constexpr std::array<const char16_t*, allCases.size()> kTitles{u"Stored Procedures", u"T-SQL",
                                                               u"Errors and Warnings", u"Locks", u"Sessions"};
} // namespace

QString rawValue(EventGroup group) {
    return QString::fromUtf16(kNames[size_t(group)]);
}

std::optional<EventGroup> fromRawValue(QStringView raw) {
    for (EventGroup group : allCases)
        if (raw == QStringView(kNames[size_t(group)])) return group;
    return std::nullopt;
}

QString displayName(EventGroup group) {
    return QString::fromUtf16(kTitles[size_t(group)]);
}

std::vector<EventKind> events(EventGroup group) {
    std::vector<EventKind> kinds;
    for (EventKind kind : EventKinds::allCases)
        if (EventKinds::group(kind) == group) kinds.push_back(kind);
    return kinds;
}

} // namespace EventGroups
} // namespace orvek

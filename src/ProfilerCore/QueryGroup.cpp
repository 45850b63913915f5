#include "ProfilerCore/QueryGroup.h"

#include <algorithm>
#include <limits>

using namespace Qt::Literals::StringLiterals;

namespace orvek {

namespace {

qint64 saturatingAdd(qint64 a, qint64 b) {
    qint64 sum = 0;
    if (__builtin_add_overflow(a, b, &sum))
        return b > 0 ? std::numeric_limits<qint64>::max() : std::numeric_limits<qint64>::min();
    return sum;
}

} // namespace

bool QueryGroup::isGrouped(const TraceEvent& event) {
    switch (event.kind) {
    case EventKind::rpc_completed:
    case EventKind::sp_statement_completed:
    case EventKind::sql_batch_completed:
    case EventKind::sql_statement_completed:
    case EventKind::error_reported:
    case EventKind::attention:
        return event.text && !event.text->isEmpty();
    default:
        return false;
    }
}

void QueryGroup::add(const TraceEvent& event) {
    ++count;
    if (event.kind == EventKind::error_reported || event.errorNumber) ++errors;
    if (event.durationMicros) {
        totalDurationMicros = saturatingAdd(totalDurationMicros, *event.durationMicros);
        maxDurationMicros = std::max(maxDurationMicros, *event.durationMicros);
        ++timedCount;
    }
    if (event.cpuMicros) totalCPUMicros = saturatingAdd(totalCPUMicros, *event.cpuMicros);
    if (event.reads) totalReads = saturatingAdd(totalReads, *event.reads);
    lastSeen = std::max(lastSeen, event.startTime);
    eventIDs.push_back(event.id);
}

namespace QueryGroupSorts {

namespace {
constexpr std::array<const char16_t*, allCases.size()> kNames{
    u"totalDuration", u"averageDuration", u"count", u"cpu", u"reads", u"errors", u"lastSeen"};
constexpr std::array<const char16_t*, allCases.size()> kTitles{
    u"Total duration", u"Average duration", u"Executions", u"CPU", u"Reads", u"Errors", u"Last seen"};
} // namespace

QString rawValue(QueryGroupSort sort) {
    return QString::fromUtf16(kNames[size_t(sort)]);
}

std::optional<QueryGroupSort> fromRawValue(QStringView raw) {
    for (QueryGroupSort sort : allCases)
        if (raw == QStringView(kNames[size_t(sort)])) return sort;
    return std::nullopt;
}

QString title(QueryGroupSort sort) {
    return QString::fromUtf16(kTitles[size_t(sort)]);
}

double value(QueryGroupSort sort, const QueryGroup& g) {
    switch (sort) {
    case QueryGroupSort::totalDuration:
        return double(g.totalDurationMicros);
    case QueryGroupSort::averageDuration:
        return double(g.averageDurationMicros());
    case QueryGroupSort::count:
        return double(g.count);
    case QueryGroupSort::cpu:
        return double(g.totalCPUMicros);
    case QueryGroupSort::reads:
        return double(g.totalReads);
    case QueryGroupSort::errors:
        return double(g.errors);
    case QueryGroupSort::lastSeen:
        return g.lastSeen;
    }
    return 0;
}

void sort(std::vector<QueryGroup>& groups, QueryGroupSort by) {
    struct Keyed {
        double value;
        std::u32string nfc; // code points of the canonically composed fingerprint
        size_t index;
    };
    std::vector<Keyed> keyed;
    keyed.reserve(groups.size());
    for (size_t i = 0; i < groups.size(); ++i) {
        const QList<uint> points = groups[i].fingerprint.normalized(QString::NormalizationForm_C).toUcs4();
        keyed.push_back({value(by, groups[i]), std::u32string(points.begin(), points.end()), i});
    }
    std::stable_sort(keyed.begin(), keyed.end(), [](const Keyed& a, const Keyed& b) {
        if (a.value != b.value) return a.value > b.value;
        return a.nfc < b.nfc;
    });
    std::vector<QueryGroup> sorted;
    sorted.reserve(groups.size());
    for (const Keyed& k : keyed)
        sorted.push_back(std::move(groups[k.index]));
    groups = std::move(sorted);
}

} // namespace QueryGroupSorts
} // namespace orvek

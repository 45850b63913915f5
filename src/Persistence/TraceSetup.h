#pragma once
// What a trace captures and shows, as saved connections, named setups and trace documents store it.
// It sits with the stores so that they need nothing above them; its elements are the profiler's
// stored vocabulary (Persistence/Trace/).

#include "Persistence/Trace/Column.h"
#include "Persistence/Trace/ColumnFilter.h"
#include "Persistence/Trace/EventKind.h"
#include "Persistence/Trace/NoiseRule.h"
#include "Persistence/Trace/RowCondition.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <expected>
#include <optional>
#include <set>
#include <vector>

namespace orvek {

struct TraceSetup {
    std::set<EventKind> events;           // captured by the server session
    std::vector<Column> visibleColumns;   // left to right
    std::vector<ColumnFilter> filters;    // server-side, in order
    int errorMinSeverity = 0;             // lowest severity of error_reported captured
    std::vector<RowCondition> rowFilters; // client-side, in order
    std::set<NoiseRule> shownNoise;       // rules shown although hidden by default

    TraceSetup() = default;
    // The one initialiser of the data format: shownNoise starts empty.
    TraceSetup(std::set<EventKind> events, std::vector<Column> visibleColumns,
               std::vector<ColumnFilter> filters, int errorMinSeverity, std::vector<RowCondition> rowFilters)
        : events(std::move(events))
        , visibleColumns(std::move(visibleColumns))
        , filters(std::move(filters))
        , errorMinSeverity(errorMinSeverity)
        , rowFilters(std::move(rowFilters)) {}

    // The sets compare as sets, the lists in order.
    bool operator==(const TraceSetup&) const = default;

    // The setup of a new trace: the default events and columns, severity 11, nothing else.
    static const TraceSetup& defaultSetup();

    // The rules whose events the window hides: all hidden by default less the shown ones.
    std::set<NoiseRule> hiddenNoise() const;
    // The first filter on the column.
    std::optional<ColumnFilter> filter(FilterColumn column) const;

    // All six keys, empty collections as empty lists.
    QJsonObject toJson() const;
    // "events", "visibleColumns", "filters" and "errorMinSeverity" are required and strict;
    // "rowFilters" is optional but strict; "shownNoise" is optional and anything unreadable in it
    // reads as none shown.
    static std::expected<TraceSetup, QString> fromJson(const QJsonValue& value);
};

} // namespace orvek

#pragma once
// The translucent fill behind an event row: errors red, attentions orange and deadlocks purple,
// whatever the highlight rules say; any other event the colour of the first highlight rule it
// meets, a little stronger, or none. Colours follow the palette (light or dark).

#include "AppLogic/Trace/HighlightRules.h"
#include "ProfilerCore/TraceEvent.h"

#include <QColor>

#include <optional>
#include <vector>

class QPalette;

namespace orvek::EventRowTint {

// How strongly the fixed kinds and the rule colours cover the row.
inline constexpr double kindAlpha = 0.15;
inline constexpr double ruleAlpha = 0.18;

// The solid colour of a highlight colour in this palette.
QColor color(HighlightColor color, const QPalette& palette);
// The colour a kind always gets; none for kinds the rules colour.
std::optional<HighlightColor> kindColor(EventKind kind);
// The row's fill, alpha included; none: the row keeps its own background.
std::optional<QColor> of(const TraceEvent& event, const std::vector<HighlightRule>& rules,
                         const QPalette& palette);

} // namespace orvek::EventRowTint

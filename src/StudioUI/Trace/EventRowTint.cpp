/*
 * Works out the background of an event row in two steps: a highlight colour is chosen, by the
 * event's kind or else by the user's rules, and then turned into a palette hue with some
 * transparency.
 */
#include "StudioUI/Trace/EventRowTint.h"

#include "OrvekUI/Style/ExplorerColors.h"
#include "OrvekUI/Style/Tint.h"

#include <QPalette>

namespace orvek::EventRowTint {

// A value outside the listed colours gives an invalid QColor.
QColor color(HighlightColor color, const QPalette& palette) {
    using Hue = ExplorerColors::Hue;
    switch (color) {
    case HighlightColor::red:
        return ExplorerColors::hue(Hue::red, palette);
    case HighlightColor::orange:
        return ExplorerColors::hue(Hue::orange, palette);
    case HighlightColor::yellow:
        return ExplorerColors::hue(Hue::yellow, palette);
    case HighlightColor::green:
        return ExplorerColors::hue(Hue::green, palette);
    case HighlightColor::blue:
        return ExplorerColors::hue(Hue::blue, palette);
    case HighlightColor::purple:
        return ExplorerColors::hue(Hue::purple, palette);
    case HighlightColor::gray:
        return ExplorerColors::hue(Hue::gray, palette);
    }
    return {};
}

// Kinds without a case here return none, which is what lets of go on to the rules; adding a case
// takes that kind away from them.
std::optional<HighlightColor> kindColor(EventKind kind) {
    switch (kind) {
    case EventKind::error_reported:
        return HighlightColor::red;
    case EventKind::attention:
        return HighlightColor::orange;
    case EventKind::xml_deadlock_report:
        return HighlightColor::purple;
    default:
        return std::nullopt;
    }
}

std::optional<QColor> of(const TraceEvent& event, const std::vector<HighlightRule>& rules,
                         const QPalette& palette) {
    // A failure stays recognisable whatever rules the user writes.
    if (const auto fixed = kindColor(event.kind)) return withAlpha(color(*fixed, palette), kindAlpha);
    if (const auto ruled = HighlightRules::color(event, rules))
        return withAlpha(color(*ruled, palette), ruleAlpha);
    return std::nullopt;
}

} // namespace orvek::EventRowTint

#pragma once
// The trace templates the XEvent Profiler folder offers, each with the events a trace started from
// it captures.

#include "Persistence/TraceSetup.h"

#include <QString>
#include <QStringList>

#include <array>
#include <optional>

namespace orvek {

enum class ProfilerTemplate { standard, tsql };

namespace ProfilerTemplates {
const std::array<ProfilerTemplate, 2>& allCases();
// "Standard", "TSQL".
QString rawValue(ProfilerTemplate t);
std::optional<ProfilerTemplate> fromRawValue(QStringView raw);
// The template's event names, in the order written.
QStringList events(ProfilerTemplate t);
// The given default setup with its events replaced by the template's; everything else stays.
TraceSetup setup(ProfilerTemplate t, TraceSetup defaults);
} // namespace ProfilerTemplates

} // namespace orvek

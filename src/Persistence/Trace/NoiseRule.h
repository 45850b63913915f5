#pragma once
// The kinds of background noise a trace tags, by the names stored in setups. Which event belongs
// to which rule, and the rules' texts, are the profiler's (ProfilerCore/NoiseRules.h).

#include <QString>
#include <QStringView>

#include <array>
#include <optional>
#include <set>

namespace orvek {

enum class NoiseRule { connectionReset, toolBackground, sessionSetup, housekeeping };

namespace NoiseRules {

inline constexpr std::array allCases{NoiseRule::connectionReset, NoiseRule::toolBackground,
                                     NoiseRule::sessionSetup, NoiseRule::housekeeping};

// The case name, also the JSON form.
QString rawValue(NoiseRule rule);
// Exact, letter case included.
std::optional<NoiseRule> fromRawValue(QStringView raw);
// The rules hidden unless a setup shows them: all four.
const std::set<NoiseRule>& defaultHidden();

} // namespace NoiseRules
} // namespace orvek

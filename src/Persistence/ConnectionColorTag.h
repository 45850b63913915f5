#pragma once
// The environment a saved server belongs to; stored in JSON as its raw value.

#include <QString>

#include <array>
#include <optional>

namespace orvek {

enum class ConnectionColorTag { none, development, test, staging, production };

namespace ConnectionColorTags {

inline constexpr std::array allCases{ConnectionColorTag::none, ConnectionColorTag::development,
                                     ConnectionColorTag::test, ConnectionColorTag::staging,
                                     ConnectionColorTag::production};

// "none", "development", "test", "staging", "production".
QString rawValue(ConnectionColorTag tag);
// Exact and case-sensitive: "Production" is no tag.
std::optional<ConnectionColorTag> fromRawValue(const QString& raw);
// "None", else the raw value capitalised.
QString displayName(ConnectionColorTag tag);

} // namespace ConnectionColorTags

} // namespace orvek

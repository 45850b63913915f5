#pragma once
// The environment a saved server belongs to; stored in JSON as its raw value.

#include <QString>

#include <array>
#include <optional>

namespace orvek {

enum class ConnectionColorTag { None, Development, Test, Staging, Production };

namespace ConnectionColorTags {

inline constexpr std::array allCases{ConnectionColorTag::None, ConnectionColorTag::Development,
                                     ConnectionColorTag::Test, ConnectionColorTag::Staging,
                                     ConnectionColorTag::Production};

// "none", "development", "test", "staging", "production".
QString rawValue(ConnectionColorTag tag);
// Exact and case-sensitive: "Production" is no tag.
std::optional<ConnectionColorTag> fromRawValue(const QString& raw);
// "None", else the raw value capitalised.
QString displayName(ConnectionColorTag tag);

} // namespace ConnectionColorTags

} // namespace orvek

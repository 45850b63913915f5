#pragma once
// When an UPDATE or DELETE without WHERE needs the user's confirmation before it runs.

#include <QString>

#include <array>
#include <optional>

namespace orvek {

enum class DMLGuard { everyConnection, productionOnly, off };

namespace DMLGuards {

inline constexpr std::array allCases{DMLGuard::everyConnection, DMLGuard::productionOnly, DMLGuard::off};

// The case name: "everyConnection", "productionOnly", "off".
QString rawValue(DMLGuard guard);
// Exactly the three raw values, case-sensitive.
std::optional<DMLGuard> fromRawValue(const QString& raw);
// The entry of the settings picker.
QString title(DMLGuard guard);

} // namespace DMLGuards
} // namespace orvek

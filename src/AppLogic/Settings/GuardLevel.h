#pragma once
// How a connection's colour tag guards destructive statements.

#include <QString>

#include <array>
#include <optional>

namespace orvek {

enum class GuardLevel { off, ask, typeName };

namespace GuardLevels {

inline constexpr std::array allCases{GuardLevel::off, GuardLevel::ask, GuardLevel::typeName};

// "off", "ask", "typeName"; also the JSON form.
QString rawValue(GuardLevel level);
// Exactly the three raw values, case-sensitive.
std::optional<GuardLevel> fromRawValue(const QString& raw);
// "Don't ask", "Ask", "Type the database name".
QString title(GuardLevel level);

} // namespace GuardLevels

} // namespace orvek

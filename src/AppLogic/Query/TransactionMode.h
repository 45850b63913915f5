#pragma once
// Whether a query tab commits each statement by itself (auto) or keeps implicit transactions on
// until the user commits or rolls back (manual). Coded as its raw value.

#include <QString>

#include <array>
#include <optional>

namespace orvek {

enum class TransactionMode { auto_, manual };

namespace TransactionModes {
inline constexpr std::array allCases{TransactionMode::auto_, TransactionMode::manual};
// "auto", "manual".
QString rawValue(TransactionMode mode);
// Exactly the raw values; anything else gives none.
std::optional<TransactionMode> fromRawValue(const QString& raw);
// "Auto", "Manual".
QString displayName(TransactionMode mode);
} // namespace TransactionModes

} // namespace orvek

/*
 * Defines the four outcomes of comparing source with target and their conversion to and from
 * integers. The range check in fromRawValue and the list of cases must both follow the enumerators
 * when these change.
 */
#pragma once
#include <QString>
#include <array>
#include <optional>

namespace orvek {

enum class CompareStatus : int { onlyInSource, onlyInTarget, different, same };

namespace CompareStatuses {
inline constexpr std::array<CompareStatus, 4> allCases{
    CompareStatus::onlyInSource, CompareStatus::onlyInTarget, CompareStatus::different, CompareStatus::same};
inline int rawValue(CompareStatus status) {
    return static_cast<int>(status);
}
inline std::optional<CompareStatus> fromRawValue(int raw) {
    if (raw < 0 || raw > 3) return std::nullopt;
    return static_cast<CompareStatus>(raw);
}
QString title(CompareStatus status);
} // namespace CompareStatuses

} // namespace orvek

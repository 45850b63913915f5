#pragma once
// The assistant's six actions, in menu order.

#include <QString>

#include <array>
#include <optional>

namespace orvek {

enum class AIAction { explain, optimize, reviewPlan, fixError, write, chat };

namespace AIActions {
inline constexpr std::array<AIAction, 6> menuOrder{AIAction::explain,    AIAction::optimize,
                                                   AIAction::reviewPlan, AIAction::fixError,
                                                   AIAction::write,      AIAction::chat};
// "explain", "optimize", "reviewPlan", "fixError", "write", "chat".
QString rawValue(AIAction action);
// Exact and case-sensitive.
std::optional<AIAction> fromRawValue(QStringView raw);
// "Explain Query" ... "Chat".
QString title(AIAction action);
} // namespace AIActions

} // namespace orvek

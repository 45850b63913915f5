#pragma once
// The value that identifies and opens one live trace window.

#include "ProfilerCore/TraceGoal.h"

#include <QJsonObject>
#include <QUuid>

#include <expected>
#include <optional>

namespace orvek {

struct TraceWindowRequest {
    QUuid connectionID; // the saved connection to trace
    QUuid token;        // makes each request a distinct value
    // The trace template to start from, "Standard" or "TSQL"; the window ignores any other text.
    std::optional<QString> templateName;
    std::optional<TraceGoal> goal;
    std::optional<TraceGoalOptions> goalOptions;

    TraceWindowRequest() = default;
    TraceWindowRequest(QUuid connectionID, QUuid token, std::optional<QString> templateName = std::nullopt,
                       std::optional<TraceGoal> goal = std::nullopt,
                       std::optional<TraceGoalOptions> goalOptions = std::nullopt)
        : connectionID(connectionID)
        , token(token)
        , templateName(std::move(templateName))
        , goal(goal)
        , goalOptions(std::move(goalOptions)) {}

    bool operator==(const TraceWindowRequest&) const = default;

    // "connectionID" and "token" always; "template", "goal" and "goalOptions" only when present.
    QJsonObject toJson() const;
    // Fails, with the reason, on a missing or malformed identifier, an unknown goal or unreadable
    // goal options; a missing optional key reads as absent.
    static std::expected<TraceWindowRequest, QString> fromJson(const QJsonValue& value);
};

size_t qHash(const TraceWindowRequest& request, size_t seed = 0) noexcept;

} // namespace orvek

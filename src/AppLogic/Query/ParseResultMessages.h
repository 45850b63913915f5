#pragma once
// The Messages-pane lines that show the outcome of the Parse command; the run model clears its
// display and adds these in order.

#include "AppLogic/Query/RunMessage.h"
#include "AppLogic/Validation/ParseCheck.h"

#include <optional>
#include <vector>

namespace orvek {

struct ParseResultMessage {
    RunMessage::Kind kind = RunMessage::Kind::info;
    QString text;
    std::optional<int> editorLine;
    bool operator==(const ParseResultMessage&) const = default;
};

namespace ParseResultMessages {
// None as the result: the tab has no connection to check on.
std::vector<ParseResultMessage> lines(const std::optional<ParseCheckResult>& result);
} // namespace ParseResultMessages

} // namespace orvek

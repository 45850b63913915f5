#pragma once
// The failure of an outside tool (docker) or of a maintenance model's own check: its message is the
// text the user sees.

#include <QString>

namespace orvek {

struct ToolFailure {
    QString message;
    bool operator==(const ToolFailure&) const = default;
};

} // namespace orvek

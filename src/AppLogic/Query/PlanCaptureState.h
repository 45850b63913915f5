#pragma once
// The session options a tab's session was last told, and the showplan result sets being taken out
// of the current run's stream.

#include "SQLClient/ResultColumn.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace orvek {

struct PlanCaptureState {
    // What the result set being streamed is known to be.
    struct Current {
        enum class Kind { undecided, plan };
        Kind kind = Kind::undecided;
        std::vector<ResultColumn> columns; // undecided: the one showplan-named column
        bool operator==(const Current&) const = default;
    };

    bool implicitTransactionsOn = false;
    bool showplanOn = false;
    bool statisticsXMLOn = false;
    bool statisticsIOOn = false;
    bool capturing = false;
    std::optional<Current> current;
    QStringList xml;

    bool operator==(const PlanCaptureState&) const = default;
};

} // namespace orvek

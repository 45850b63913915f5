#pragma once
// The selected operator of a plan pane: the document's id, the statement's position in it (from
// 0) and the operator's id. One value shared by every mode of the pane and by plan links.

#include <QtGlobal>

namespace orvek {

struct PlanSelection {
    qint64 document = 0;
    qint64 statement = 0;
    qint64 node = 0;
    bool operator==(const PlanSelection&) const = default;
};

} // namespace orvek

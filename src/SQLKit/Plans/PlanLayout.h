// Grid layout of a statement's operator tree: depth decides the column, leaves decide the rows.
#pragma once
#include "SQLKit/Plans/PlanDiagram.h"
#include "SQLKit/Plans/PlanNode.h"
#include <QSizeF>

namespace orvek::PlanLayout {

struct Metrics {
    QSizeF nodeSize{168, 132};
    double columnGap = 56;
    double rowGap = 24;
    double margin = 16;
    bool operator==(const Metrics&) const = default;
};

PlanDiagram layout(const PlanNode& root, const Metrics& metrics = Metrics());

} // namespace orvek::PlanLayout

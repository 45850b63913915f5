// One statement of a plan: its operator tree, index hints and warnings.
#pragma once
#include "SQLKit/Plans/CompactOptional.h"
#include "SQLKit/Plans/MissingIndex.h"
#include "SQLKit/Plans/PlanNode.h"
#include "SQLKit/Plans/SharedPlanNode.h"
#include "SQLKit/Plans/SideList.h"
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace orvek {

struct PlanStatement {
    QString text;
    QString statementType;
    double cost = 0;
    double costPercent = 0;
    SharedPlanNode nodes; // the root operator, shared by the statement's copies
    // Held out of line: most statements of a long script have neither.
    SideList<std::vector<MissingIndex>> missingIndexes;
    SideList<QStringList> warnings;
    CompactOptional<qint64> degreeOfParallelism;

    PlanStatement() = default;
    PlanStatement(QString text, QString statementType, double cost)
        : text(std::move(text))
        , statementType(std::move(statementType))
        , cost(cost) {}

    bool operator==(const PlanStatement&) const = default;
};

} // namespace orvek

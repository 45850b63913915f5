// The operator table of one statement: one row per operator, most expensive first.
#pragma once
#include "SQLKit/Plans/PlanStatement.h"
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <vector>

namespace orvek {

struct PlanOperatorRow {
    qint64 nodeID = 0;
    qint64 step = 0;
    QString operatorName;
    std::optional<QString> object;
    std::optional<QString> shortObject;
    double costPercent = 0;
    double estimatedCPU = 0;
    double estimatedIO = 0;
    double estimatedRows = 0; // over all executions
    std::optional<qint64> actualRows;
    std::optional<qint64> actualExecutions;
    std::optional<qint64> elapsedMs;
    QStringList warnings;
    bool estimateIsOff = false;
    std::optional<double> estimateFactor;

    qint64 id() const { return nodeID; }
    bool operator==(const PlanOperatorRow&) const = default;
};

namespace PlanOperators {
// Sorted by cost share (largest first), then step; empty without a root operator.
std::vector<PlanOperatorRow> rows(const PlanStatement& statement);
// The same rows one at a time, before they are sorted, for a caller that holds them in rows of its
// own: each is handed over once, and none is held here meanwhile.
void eachRow(const PlanStatement& statement, const std::function<void(PlanOperatorRow&&)>& take);
// The order of rows(): a stable sort of eachRow's rows by this.
bool ranksBefore(const PlanOperatorRow& a, const PlanOperatorRow& b);
// The statement's operators, as many as it has rows.
size_t operatorCount(const PlanStatement& statement);
// "dbo.Orders · IX_Orders_Date" from the object reference, else the object text.
std::optional<QString> shortObject(const PlanNode& node);
} // namespace PlanOperators

} // namespace orvek

#include "SQLKit/Plans/PlanOperators.h"

#include "SQLKit/Plans/PlanSteps.h"
#include "SQLKit/Schema/SchemaSnapshot.h"
#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace orvek::PlanOperators {

std::optional<QString> shortObject(const PlanNode& node) {
    if (node.objectRef && node.objectRef->table) {
        QStringList parts;
        if (node.objectRef->schema) parts.append(SchemaSnapshot::unquote(*node.objectRef->schema));
        parts.append(SchemaSnapshot::unquote(*node.objectRef->table));
        QString label = parts.join(u'.');
        if (node.objectRef->index) label += u" \u00b7 "_s + SchemaSnapshot::unquote(*node.objectRef->index);
        return label;
    }
    return node.object;
}

void eachRow(const PlanStatement& statement, const std::function<void(PlanOperatorRow&&)>& take) {
    if (!statement.nodes) return;
    const PlanSteps steps(*statement.nodes);
    // Children pushed in stored order, so a later input's subtree is visited first; this order only
    // decides between rows equal in both sort keys.
    std::vector<const PlanNode*> pending{&*statement.nodes};
    while (!pending.empty()) {
        const PlanNode& node = *pending.back();
        pending.pop_back();
        PlanOperatorRow row;
        row.nodeID = node.id;
        row.step = steps.step(node.id).value_or(0);
        row.operatorName = node.extras().isLookup ? u"Key Lookup"_s : node.physicalOp;
        row.object = node.object;
        row.shortObject = shortObject(node);
        row.costPercent = node.operatorCostPercent;
        row.estimatedCPU = node.extras().estimateCPU;
        row.estimatedIO = node.extras().estimateIO;
        row.estimatedRows = node.estimatedRowsAllExecutions();
        row.actualRows = node.actualRows;
        row.actualExecutions = node.actualExecutions;
        row.elapsedMs = node.extras().actualElapsedMs;
        row.warnings = node.warnings;
        if (node.actualRows) {
            row.estimateFactor = node.rowEstimateFactor();
            row.estimateIsOff = node.rowEstimateIsOff();
        }
        take(std::move(row));
        for (const PlanNode& child : node.children)
            pending.push_back(&child);
    }
}

bool ranksBefore(const PlanOperatorRow& a, const PlanOperatorRow& b) {
    if (a.costPercent != b.costPercent) return a.costPercent > b.costPercent;
    return a.step < b.step;
}

size_t operatorCount(const PlanStatement& statement) {
    if (!statement.nodes) return 0;
    size_t count = 0;
    std::vector<const PlanNode*> pending{&*statement.nodes};
    while (!pending.empty()) {
        const PlanNode& node = *pending.back();
        pending.pop_back();
        ++count;
        for (const PlanNode& child : node.children)
            pending.push_back(&child);
    }
    return count;
}

std::vector<PlanOperatorRow> rows(const PlanStatement& statement) {
    std::vector<PlanOperatorRow> result;
    result.reserve(operatorCount(statement));
    eachRow(statement, [&](PlanOperatorRow&& row) { result.push_back(std::move(row)); });
    std::stable_sort(result.begin(), result.end(), ranksBefore);
    return result;
}

} // namespace orvek::PlanOperators

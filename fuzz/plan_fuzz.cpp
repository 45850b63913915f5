// Feeds arbitrary bytes to the showplan reader and runs every plan text, table and comparison over
// the plans it accepts. With the low bit of the first byte set, the rest is wrapped in a
// ShowPlanXML root so that most inputs reach the element handler instead of stopping at the root
// check.
#include "SQLKit/Plans/IndexNaming.h"
#include "SQLKit/Plans/PlanDiff.h"
#include "SQLKit/Plans/PlanExplainer.h"
#include "SQLKit/Plans/PlanLayout.h"
#include "SQLKit/Plans/PlanOperators.h"
#include "SQLKit/Plans/PlanSteps.h"
#include "SQLKit/Plans/PlanSummary.h"
#include "SQLKit/Plans/ShowPlan.h"
#include <QString>
#include <cstddef>
#include <cstdint>

using namespace orvek;

namespace {

// Traps on a broken rule; results cast to void are only checked for not crashing. The statement is
// diffed against previous, which for the first one is a default-constructed statement.
void walkStatement(const PlanStatement& statement, const PlanStatement& previous) {
    for (const MissingIndex& hint : statement.missingIndexes) {
        if (hint.createStatementLine().isEmpty()) __builtin_trap();
        const QString name = IndexNaming::name(IndexNaming::Kind::nonclustered, hint.database, hint.table,
                                               hint.equality + hint.inequality, IndexNamingConfig(), true);
        // The name is passed as already taken, so getting it back would mean a collision went
        // unresolved.
        if (IndexNaming::unique(name, {name}) == name) __builtin_trap();
    }
    if (PlanSummary::parts(statement).empty()) __builtin_trap();
    const PlanDiff diff(previous, statement);
    for (const PlanDiff::Change& change : diff.changes)
        (void)change.description();
    // Everything below dereferences the plan tree, which a statement may lack.
    if (!statement.nodes) return;
    const PlanSteps steps(*statement.nodes);
    const PlanDiagram diagram = PlanLayout::layout(*statement.nodes);
    // Steps, diagram and operator rows must agree on the number of nodes: a tree of 5 operators
    // gives 5 of each.
    if (diagram.nodes.size() != size_t(steps.count())) __builtin_trap();
    if (PlanOperators::rows(statement).size() != diagram.nodes.size()) __builtin_trap();
    const PlanNode copy = *statement.nodes;
    if (!(copy == *statement.nodes)) __builtin_trap();
    // An explicit stack visits each node without recursing here. The pointers stay valid because
    // the const statement owns the tree and outlives the loop.
    std::vector<const PlanNode*> pending{&*statement.nodes};
    while (!pending.empty()) {
        const PlanNode* node = pending.back();
        pending.pop_back();
        const NodeExplanation explanation = PlanExplainer::explain(*node, statement, steps);
        if (!explanation.what.startsWith(explanation.title)) __builtin_trap();
        for (const PlanNode& child : node->children) {
            (void)PlanExplainer::arrowText(child, *node, steps);
            pending.push_back(&child);
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const bool wrap = data[0] & 1;
    // The first byte serves only as the flag, so a one-byte input gives empty text, or the bare
    // root tag when wrapped.
    QString text = QString::fromUtf8(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    if (wrap) text = QStringLiteral("<ShowPlanXML>") + text;
    const bool recognised = ShowPlan::isShowPlanXML(text);
    const auto parsed = ShowPlan::parse(text);
    // This holds one way only: text recognised as a plan may still fail to parse, but unrecognised
    // text must never parse.
    if (!recognised && parsed) __builtin_trap();
    if (!parsed) {
        if (parsed.error().description().isEmpty()) __builtin_trap();
        return 0;
    }
    const PlanStatement empty;
    for (size_t i = 0; i < parsed->size(); ++i)
        walkStatement((*parsed)[i], i > 0 ? (*parsed)[i - 1] : empty);
    return 0;
}

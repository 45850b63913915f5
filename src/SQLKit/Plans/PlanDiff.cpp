/*
 * Flattens two plan trees into operator lists, pairs the lists greedily and turns what doesn't
 * match into changed, removed and added entries. The constructor drives it: each list is built
 * once and serves both the operator count and the change list, while cost, elapsed time, rows and
 * warnings are read from the statements and their trees. The trees are walked with explicit
 * stacks, so a deep plan doesn't deepen the call stack.
 */
#include "SQLKit/Plans/PlanDiff.h"

#include "SQLKit/Schema/SchemaSnapshot.h"
#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace orvek {

std::optional<double> PlanDiff::Metric::change() const {
    if (!before || !after || *before == 0) return std::nullopt;
    // The result is a fraction, not a percentage: 200 before and 150 after give -0.25.
    return (*after - *before) / *before;
}

QString PlanDiff::Change::description() const {
    QString text;
    switch (kind) {
    case Kind::changed:
        text = from + u" \u2192 "_s + to;
        break;
    case Kind::added:
        text = u"New: "_s + name;
        break;
    case Kind::removed:
        text = u"Gone: "_s + name;
        break;
    }
    if (table) text += u" on "_s + *table;
    return text;
}

std::optional<QString> PlanDiff::table(const PlanNode& node) {
    // The parsed reference is preferred over the object's text. A reference without a schema is
    // taken as dbo, so table Orders alone gives [dbo].[Orders].
    if (node.objectRef && node.objectRef->table) {
        const QString schema =
            node.objectRef->schema ? SchemaSnapshot::unquote(*node.objectRef->schema) : u"dbo"_s;
        return u"["_s + schema + u"].["_s + SchemaSnapshot::unquote(*node.objectRef->table) + u"]"_s;
    }
    if (!node.object) return std::nullopt;
    QStringList parts = SchemaSnapshot::splitName(*node.object);
    // For index operators and lookups the last of three or more parts is taken as the index and
    // dropped: db, dbo, Orders, IX_A ends as dbo.Orders. A two-part name keeps both parts.
    if ((node.physicalOp.contains(u"Index"_s) || node.extras().isLookup) && parts.size() > 2)
        parts.removeLast();
    if (parts.isEmpty()) return std::nullopt;
    if (parts.size() == 1) return parts.front();
    return parts[parts.size() - 2] + u'.' + parts.back();
}

std::vector<PlanDiff::Op> PlanDiff::operators(const PlanStatement& statement) {
    std::vector<Op> result;
    if (!statement.nodes) return result;
    // Children pushed in reverse: an operator, then its first input's subtree, then the next.
    std::vector<const PlanNode*> pending{&*statement.nodes};
    while (!pending.empty()) {
        const PlanNode& node = *pending.back();
        pending.pop_back();
        // A lookup is named Key Lookup whatever its physical operator says, so lookups on one
        // table compare equal between the two plans.
        result.push_back({node.extras().isLookup ? u"Key Lookup"_s : node.physicalOp, table(node),
                          PlanOperatorFamilies::of(node)});
        for (auto it = node.children.rbegin(); it != node.children.rend(); ++it)
            pending.push_back(&*it);
    }
    return result;
}

qint64 PlanDiff::warnings(const PlanStatement& statement) {
    qint64 count = statement.warnings.size();
    if (!statement.nodes) return count;
    // The sum doesn't depend on the order of the walk, so the children are pushed as they come.
    std::vector<const PlanNode*> pending{&*statement.nodes};
    while (!pending.empty()) {
        const PlanNode& node = *pending.back();
        pending.pop_back();
        count += node.warnings.size();
        for (const PlanNode& child : node.children)
            pending.push_back(&child);
    }
    return count;
}

std::vector<PlanDiff::Change> PlanDiff::changesBetween(const std::vector<Op>& before,
                                                       const std::vector<Op>& after) {
    // A copy to take matches out of: each later operator answers at most one earlier one, so two
    // equal Sorts before and one after leave one Sort unmatched.
    std::vector<Op> remaining = after;
    std::vector<Op> unmatched;
    for (const Op& op : before) {
        const auto same = std::find(remaining.begin(), remaining.end(), op);
        if (same != remaining.end())
            remaining.erase(same);
        else
            unmatched.push_back(op);
    }
    std::vector<Change> changed;
    std::vector<Change> removed;
    // Runs once all exact matches are out. With Scan T and Seek T before and only Seek T after,
    // the Seeks pair and the Scan is gone; a single pass would give the Seek to the Scan.
    for (const Op& op : unmatched) {
        // A missing table is no common ground: such operators pair by family, earliest first.
        const auto sameTable = std::find_if(remaining.begin(), remaining.end(), [&](const Op& other) {
            return op.table ? other.table == op.table : !other.table && other.family == op.family;
        });
        if (sameTable != remaining.end()) {
            changed.push_back(Change::changed(op.name, sameTable->name, op.table));
            remaining.erase(sameTable);
        } else {
            removed.push_back(Change::removed(op.name, op.table));
        }
    }
    std::vector<Change> result = std::move(changed);
    result.insert(result.end(), removed.begin(), removed.end());
    for (const Op& op : remaining)
        result.push_back(Change::added(op.name, op.table));
    return result;
}

static std::optional<double> rootElapsed(const PlanStatement& s) {
    if (!s.nodes || !s.nodes->extras().actualElapsedMs) return std::nullopt;
    return double(*s.nodes->extras().actualElapsedMs);
}

static std::optional<double> rootRows(const PlanStatement& s) {
    if (!s.nodes) return std::nullopt;
    // Each side is chosen on its own, so a measured count may stand against an estimate.
    return s.nodes->actualRows ? double(*s.nodes->actualRows) : s.nodes->estimatedRows;
}

PlanDiff::PlanDiff(const PlanStatement& before, const PlanStatement& after) {
    const std::vector<Op> earlier = operators(before);
    const std::vector<Op> later = operators(after);
    cost = {before.cost, after.cost};
    elapsedMs = {rootElapsed(before), rootElapsed(after)};
    rows = {rootRows(before), rootRows(after)};
    operatorCount = {double(earlier.size()), double(later.size())};
    warningCount = {double(warnings(before)), double(warnings(after))};
    changes = changesBetween(earlier, later);
}

size_t qHash(const PlanDiff::Op& op, size_t seed) {
    // Must agree with Op's ==, which ignores the family. The bool keeps an absent table apart from
    // an empty one.
    return op.table ? qHashMulti(seed, op.name, true, *op.table) : qHashMulti(seed, op.name, false);
}

} // namespace orvek

#include "SQLKit/Plans/PlanNode.h"

#include "SQLKit/Plans/PlanNames.h"
#include <QHash>
#include <algorithm>
#include <utility>

namespace orvek {

namespace {

std::optional<QString> joinedTable(const std::optional<QString>& schema,
                                   const std::optional<QString>& table) {
    if (!table) return std::nullopt;
    return schema ? *schema + u'.' + *table : *table;
}

size_t hashOptional(const std::optional<QString>& text, size_t seed) {
    return text ? qHashMulti(seed, true, *text) : qHashMulti(seed, false);
}

} // namespace

std::optional<QString> PlanColumn::qualifiedTable() const {
    return joinedTable(schema, table);
}
std::optional<QString> PlanObjectRef::qualifiedTable() const {
    return joinedTable(schema, table);
}

std::optional<QString> PlanObjectRef::plainTable() const {
    if (!table) return std::nullopt;
    return unbracket(*table);
}

std::optional<QString> PlanObjectRef::plainIndex() const {
    if (!index) return std::nullopt;
    return unbracket(*index);
}

QString PlanObjectRef::unbracket(const QString& text) {
    return PlanNames::parts(text).constLast();
}

size_t qHash(const PlanColumn& c, size_t seed) {
    seed = hashOptional(c.database, seed);
    seed = hashOptional(c.schema, seed);
    seed = hashOptional(c.table, seed);
    seed = hashOptional(c.alias, seed);
    return qHashMulti(seed, c.name);
}

size_t qHash(const PlanComparison& c, size_t seed) {
    return qHashMulti(seed, c.column, c.op);
}
size_t qHash(const PlanOrderColumn& c, size_t seed) {
    return qHashMulti(seed, c.column, c.ascending);
}

const PlanNodeExtras& PlanNodeData::noExtras() {
    static const PlanNodeExtras none;
    return none;
}

bool PlanNodeData::operator==(const PlanNodeData& o) const {
    // Details made and left at their defaults equal none made.
    return id == o.id && physicalOp == o.physicalOp && logicalOp == o.logicalOp &&
           estimatedRows == o.estimatedRows && actualRows == o.actualRows &&
           actualExecutions == o.actualExecutions && estimatedCost == o.estimatedCost &&
           operatorCostPercent == o.operatorCostPercent && object == o.object && predicate == o.predicate &&
           warnings == o.warnings && objectRef == o.objectRef &&
           (m_extras.sharesWith(o.m_extras) || extras() == o.extras());
}

PlanNode::PlanNode(qint64 nodeId, QString physical, QString logical) {
    id = nodeId;
    physicalOp = std::move(physical);
    logicalOp = std::move(logical);
}

PlanNode::PlanNode(const PlanNode& other)
    : PlanNodeData(other) {
    std::vector<std::pair<const PlanNode*, PlanNode*>> pending{{&other, this}};
    while (!pending.empty()) {
        const auto [source, target] = pending.back();
        pending.pop_back();
        target->children.reserve(source->children.size());
        for (const PlanNode& child : source->children)
            target->children.push_back(PlanNode(static_cast<const PlanNodeData&>(child)));
        for (size_t i = 0; i < source->children.size(); ++i)
            pending.emplace_back(&source->children[i], &target->children[i]);
    }
}

PlanNode& PlanNode::operator=(const PlanNode& other) {
    if (this != &other) {
        PlanNode copy(other);
        *this = std::move(copy);
    }
    return *this;
}

PlanNode& PlanNode::operator=(PlanNode&& other) noexcept {
    if (this == &other) return *this;
    // Take the old inputs out first so their (flat) destruction happens after the move.
    std::vector<PlanNode> old = std::move(children);
    static_cast<PlanNodeData&>(*this) = std::move(static_cast<PlanNodeData&>(other));
    children = std::move(other.children);
    other.children.clear();
    PlanNode holder;
    holder.children = std::move(old);
    return *this;
}

PlanNode::~PlanNode() {
    if (children.empty()) return;
    std::vector<PlanNode> pending = std::move(children);
    children.clear();
    while (!pending.empty()) {
        PlanNode last = std::move(pending.back());
        pending.pop_back();
        for (PlanNode& child : last.children)
            pending.push_back(std::move(child));
        last.children.clear();
    }
}

std::optional<double> PlanNode::actualRuns() const {
    if (!actualExecutions) return std::nullopt;
    const qint64 threads = extras().actualThreads;
    if (threads >= 2 && *actualExecutions == threads) return 1.0;
    return double(*actualExecutions);
}

std::optional<double> PlanNode::rowEstimateFactor() const {
    if (!actualRows) return std::nullopt;
    // An operator that never ran has no rows to compare; one that builds an index writes its
    // rows into the index and passes none on.
    if (neverRan() || passesNoRowsByNature()) return std::nullopt;
    // SQL Server never estimates fewer than one row per execution: an estimate of 1 on the inner
    // side of a loop that found nothing 400,000 times is no misestimate, so each run is compared.
    const std::optional<double> runs = actualRuns();
    const double actualRowsPerRun = runs ? double(*actualRows) / *runs : double(*actualRows);
    const double estimate = runs ? estimatedRows : estimatedRowsAllExecutions();
    const double a = std::max(actualRowsPerRun, 1.0);
    const double e = std::max(estimate, 1.0);
    return std::max(a, e) / std::min(a, e);
}

bool PlanNode::rowEstimateIsOff() const {
    const std::optional<double> factor = rowEstimateFactor();
    if (!factor || !(*factor > 10)) return false;
    const std::optional<double> runs = actualRuns();
    const double actualRowsPerRun = runs ? double(*actualRows) / *runs : double(*actualRows);
    const double estimate = runs ? estimatedRows : estimatedRowsAllExecutions();
    return !(probesBitmap() && actualRowsPerRun < estimate);
}

bool PlanNode::probesBitmap() const {
    return predicate && predicate->contains(u"PROBE(");
}

bool PlanNode::passesNoRowsByNature() const {
    // A parallel index build gathers its threads' Index Inserts, which pass nothing up.
    const PlanNode* node = this;
    while (!node->extras().buildsIndex && node->physicalOp == u"Parallelism" && node->children.size() == 1)
        node = &node->children.front();
    return node->extras().buildsIndex;
}

bool PlanNode::operator==(const PlanNode& other) const {
    std::vector<std::pair<const PlanNode*, const PlanNode*>> pending{{this, &other}};
    while (!pending.empty()) {
        const auto [a, b] = pending.back();
        pending.pop_back();
        if (static_cast<const PlanNodeData&>(*a) != static_cast<const PlanNodeData&>(*b)) return false;
        if (a->children.size() != b->children.size()) return false;
        for (size_t i = 0; i < a->children.size(); ++i)
            pending.emplace_back(&a->children[i], &b->children[i]);
    }
    return true;
}

std::size_t PlanNode::operatorCount() const {
    std::size_t count = 0;
    for (std::vector<const PlanNode*> walk{this}; !walk.empty();) {
        const PlanNode* node = walk.back();
        walk.pop_back();
        ++count;
        for (const PlanNode& child : node->children)
            walk.push_back(&child);
    }
    return count;
}

} // namespace orvek

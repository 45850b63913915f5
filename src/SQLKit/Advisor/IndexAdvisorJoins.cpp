#include "SQLKit/Advisor/IndexAdvisor.h"

#include "SQLKit/Catalog/ObjectScripter.h"
#include "SQLKit/Plans/PlanOperatorFamily.h"
#include "TextKit/NumberText.h"

using namespace Qt::Literals::StringLiterals;

namespace orvek::IndexAdvisor {

namespace {

constexpr double minJoinRowsRead = 10000;
constexpr double minRatio = 10;

bool isConsideredJoin(const PlanNode& node) {
    if (node.children.size() != 2) return false;
    return (node.physicalOp == u"Hash Match"_s && !node.logicalOp.contains(u"Aggregate"_s)) ||
           node.physicalOp == u"Merge Join"_s;
}

std::optional<Candidate> sideCandidate(const PlanNode& join, const PlanNode& input,
                                       const std::vector<PlanColumn>& joinColumns, const PlanNode& other,
                                       const Context& ctx) {
    const PlanNode* feed = Context::feed(input);
    if (!feed || PlanOperatorFamilies::of(*feed) != PlanOperatorFamily::scan) return std::nullopt;
    const std::optional<QString> table = ctx.keyOf(*feed);
    if (!table) return std::nullopt;
    const double read = rowsRead(*feed);
    const double otherRows = rowsReturned(other);
    if (!(read >= minJoinRowsRead) || !(read >= otherRows * minRatio)) return std::nullopt;

    QStringList keys;
    for (const PlanColumn& column : joinColumns)
        if (Context::belongs(column, *table)) keys.append(column.name);
    keys = keyable(unique(keys), *table, ctx);
    if (keys.isEmpty()) return std::nullopt;

    if (const auto* indexes = ctx.indexes(*table))
        for (const ExistingIndex& index : *indexes)
            if (!index.isDisabled && !index.filter && !index.keys.empty() &&
                sameColumn(index.keys.front().name, keys.constFirst()))
                return std::nullopt;

    const qint64 step = ctx.step(*feed);
    const TrimmedIncludes trimmed =
        trimIncludes(minus(ctx.outputs(*feed, *table), keys + ctx.clusteredKeys(*table)), *table, ctx, step);

    Candidate c;
    c.table = *table;
    c.database = feed->objectRef->database;
    c.kind = IndexSuggestion::Kind::createNonclustered;
    c.keys = ascending(keys);
    c.includes = trimmed.kept;
    c.sources = {IndexSuggestion::Source::join};
    c.nodeIDs = {feed->id, join.id};
    c.reasons =
        QStringList{u"Step "_s + NumberText::integer(step) + u' ' + readPhrase(*feed, read) + u" of "_s +
                    Context::tablePlain(*table) + u" for a "_s + join.physicalOp + u" join on "_s +
                    list(keys) + u" (step "_s + NumberText::integer(ctx.step(join)) + u"). "_s +
                    u"With an index starting with "_s + ObjectScripter::quote(keys.constFirst()) +
                    u", SQL Server can seek the matching rows instead, since few rows come from the "
                    u"other input."_s} +
        trimmed.reasons;
    c.costShare = feed->operatorCostPercent;
    c.confidence = IndexSuggestion::Confidence::lower;
    return c;
}

} // namespace

std::vector<Candidate> joinCandidates(const Context& ctx) {
    std::vector<Candidate> candidates;
    for (const PlanNode* join : ctx.nodes) {
        if (!isConsideredJoin(*join)) continue;
        const PlanNode& first = join->children[0];
        const PlanNode& second = join->children[1];
        if (auto c = sideCandidate(*join, first, join->extras().joinKeysOuter, second, ctx))
            candidates.push_back(std::move(*c));
        if (auto c = sideCandidate(*join, second, join->extras().joinKeysInner, first, ctx))
            candidates.push_back(std::move(*c));
    }
    return candidates;
}

} // namespace orvek::IndexAdvisor

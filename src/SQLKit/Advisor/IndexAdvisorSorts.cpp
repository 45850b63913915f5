#include "SQLKit/Advisor/IndexAdvisor.h"

#include "SQLKit/Catalog/ObjectScripter.h"
#include "SQLKit/Plans/PlanFormat.h"
#include "SQLKit/Plans/PlanOperatorFamily.h"
#include "TextKit/NumberText.h"

using namespace Qt::Literals::StringLiterals;

namespace orvek::IndexAdvisor {

namespace {

constexpr double minCostShare = 20;
constexpr double minRows = 10000;

// A sort whose rows go on to build an index, or to be written into the table it reads, orders
// them for the writing (the index's key order, SORT_IN_TEMPDB): an index on that table cannot
// remove it, and building one would give the write more to do.
bool sortsForWrite(const PlanNode& sort, const QString& table, const Context& ctx) {
    qsizetype guard = ctx.parents.size();
    for (const PlanNode* above = ctx.parents.value(sort.id); above && guard-- > 0;
         above = ctx.parents.value(above->id)) {
        if (above->extras().buildsIndex) return true;
        if (PlanOperatorFamilies::of(*above) == PlanOperatorFamily::modify && ctx.keyOf(*above) == table)
            return true;
    }
    return false;
}

std::optional<Candidate> sortCandidate(const PlanNode& sort, const Context& ctx) {
    if (sort.physicalOp != u"Sort"_s && sort.physicalOp != u"Top N Sort"_s) return std::nullopt;
    if (!(sort.operatorCostPercent >= minCostShare) || sort.extras().orderByRefs.empty() ||
        sort.children.empty())
        return std::nullopt;
    const PlanNode& input = sort.children.front();
    const PlanNode* feed = Context::feed(input);
    if (!feed) return std::nullopt;
    const std::optional<QString> table = ctx.keyOf(*feed);
    if (!table) return std::nullopt;
    const double rows = rowsReturned(input);
    if (!(rows >= minRows)) return std::nullopt;
    if (sortsForWrite(sort, *table, ctx)) return std::nullopt;
    for (const PlanOrderColumn& order : sort.extras().orderByRefs)
        if (!Context::belongs(order.column, *table)) return std::nullopt;

    QStringList equality;
    for (const auto* comparisons : {&feed->extras().predicateComparisons, &feed->extras().seekKeys})
        for (const PlanComparison& comparison : *comparisons)
            if (comparison.isEquality() && Context::belongs(comparison.column, *table))
                equality.append(comparison.column.name);
    equality = keyable(unique(equality), *table, ctx);

    std::vector<IndexKey> keys = ascending(equality);
    const CatalogTable* entry = ctx.catalogTable(*table);
    bool appended = false;
    for (const PlanOrderColumn& order : sort.extras().orderByRefs) {
        if (containsColumn(keyNames(keys), order.column.name)) continue;
        if (entry)
            if (const CatalogColumn* column = entry->column(order.column.name); column && column->isLOB())
                continue;
        keys.push_back({order.column.name, !order.ascending});
        appended = true;
    }
    if (!appended) return std::nullopt;

    const TrimmedIncludes trimmed =
        trimIncludes(minus(ctx.outputs(*feed, *table), keyNames(keys) + ctx.clusteredKeys(*table)), *table,
                     ctx, ctx.step(*feed));

    QStringList sortText;
    for (const PlanOrderColumn& order : sort.extras().orderByRefs)
        sortText.append(ObjectScripter::quote(order.column.name) +
                        (order.ascending ? QString() : u" DESC"_s));
    const QString count = PlanFormat::count(rows);
    const QString rowText =
        (input.actualRows ? QString() : u"about "_s) + count + (count == u"1"_s ? u" row"_s : u" rows"_s);

    Candidate c;
    c.table = *table;
    c.database = feed->objectRef->database;
    c.kind = IndexSuggestion::Kind::createNonclustered;
    c.keys = keys;
    c.includes = trimmed.kept;
    c.sources = {IndexSuggestion::Source::sort};
    c.nodeIDs = {feed->id, sort.id};
    c.reasons =
        QStringList{u"Step "_s + NumberText::integer(ctx.step(sort)) + u" sorts "_s + rowText + u" by "_s +
                    sortText.join(u", "_s) + u" ("_s + NumberText::fixed(sort.operatorCostPercent, 0) +
                    u"% of the cost). An index on "_s + keyList(keys) +
                    u" returns them already in order."_s} +
        trimmed.reasons;
    c.costShare = sort.operatorCostPercent;
    c.confidence = IndexSuggestion::Confidence::lower;
    return c;
}

} // namespace

std::vector<Candidate> sortCandidates(const Context& ctx) {
    std::vector<Candidate> candidates;
    for (const PlanNode* node : ctx.nodes)
        if (auto c = sortCandidate(*node, ctx)) candidates.push_back(std::move(*c));
    return candidates;
}

} // namespace orvek::IndexAdvisor

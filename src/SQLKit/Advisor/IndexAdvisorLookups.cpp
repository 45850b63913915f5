#include "SQLKit/Advisor/IndexAdvisor.h"

#include "SQLKit/Catalog/ObjectScripter.h"
#include "SQLKit/Plans/PlanExplainer.h"
#include "SQLKit/Plans/PlanFormat.h"
#include "TextKit/NumberText.h"

using namespace Qt::Literals::StringLiterals;

namespace orvek::IndexAdvisor {

namespace {

constexpr double minExecutions = 100;

bool isLookup(const PlanNode& node) {
    return node.extras().isLookup || node.physicalOp.contains(u"Lookup"_s) ||
           node.logicalOp.contains(u"Lookup"_s);
}

QString operatorName(const PlanNode& node) {
    if (node.logicalOp.contains(u"Lookup"_s)) return node.logicalOp;
    if (node.physicalOp.contains(u"Lookup"_s)) return node.physicalOp;
    return u"Key Lookup"_s;
}

std::optional<Candidate> lookupCandidate(const PlanNode& lookup, const Context& ctx) {
    if (!isLookup(lookup)) return std::nullopt;
    const std::optional<QString> table = ctx.keyOf(lookup);
    if (!table) return std::nullopt;
    const double runs = executions(lookup);
    if (!(runs >= minExecutions)) return std::nullopt;

    // The index whose rows the lookup completes feeds the join's outer side, often below another
    // join, a filter or a compute scalar.
    if (!ctx.statement().nodes) return std::nullopt;
    const PlanNode* seek = PlanExplainer::lookupSource(lookup, *ctx.statement().nodes);
    if (!seek || ctx.keyOf(*seek) != table || !seek->objectRef->index) return std::nullopt;
    const QString indexName = PlanObjectRef::unbracket(*seek->objectRef->index);

    QStringList needed = ctx.outputs(lookup, *table);
    for (const PlanComparison& comparison : lookup.extras().predicateComparisons)
        if (Context::belongs(comparison.column, *table)) needed.append(comparison.column.name);
    needed = unique(needed);
    const QStringList clustered = ctx.clusteredKeys(*table);

    const ExistingIndex* existing = nullptr;
    if (const auto* list = ctx.indexes(*table))
        for (const ExistingIndex& index : *list)
            if (index.name.compare(indexName, Qt::CaseInsensitive) == 0) {
                existing = &index;
                break;
            }

    Candidate c;
    c.table = *table;
    c.database = lookup.objectRef->database;
    QStringList missing;
    if (existing) {
        missing = minus(needed, keyNames(existing->keys) + existing->includes + clustered);
        if (missing.isEmpty()) return std::nullopt;
        c.keys = existing->keys;
        c.isUnique = existing->isUnique;
        if (existing->isConstraint() || existing->kind != ExistingIndex::Kind::nonclustered) {
            c.kind = IndexSuggestion::Kind::createNonclustered;
            c.includes = minus(needed, keyNames(existing->keys) + clustered);
        } else {
            c.kind = IndexSuggestion::Kind::widenExisting;
            c.target = *existing;
            c.includes = existing->includes + missing;
            c.filter = existing->filter;
        }
    } else {
        QStringList seekColumns;
        for (const PlanComparison& key : seek->extras().seekKeys)
            if (Context::belongs(key.column, *table)) seekColumns.append(key.column.name);
        seekColumns = unique(seekColumns);
        if (seekColumns.isEmpty()) return std::nullopt;
        missing = minus(needed, seekColumns + clustered);
        if (missing.isEmpty()) return std::nullopt;
        c.kind = IndexSuggestion::Kind::createNonclustered;
        c.keys = ascending(seekColumns);
        c.includes = missing;
        c.notes = {u"Couldn't read the definition of "_s + ObjectScripter::quote(indexName) +
                   u" (not checked against the database): if its keys are the same, widen it instead of "
                   u"adding this index."_s};
    }

    c.sources = {IndexSuggestion::Source::lookup};
    c.nodeIDs = {seek->id, lookup.id};
    c.reasons = {u"Step "_s + NumberText::integer(ctx.step(lookup)) + u" ("_s + operatorName(lookup) +
                 u") runs "_s + PlanFormat::count(runs) + u" times: index "_s +
                 ObjectScripter::quote(indexName) + u" used in step "_s +
                 NumberText::integer(ctx.step(*seek)) + u" doesn't have "_s + list(missing) +
                 u", so each row is fetched again from "_s + Context::tablePlain(*table) +
                 u". Including them removes the lookup."_s};
    c.costShare = lookup.operatorCostPercent;
    c.confidence =
        lookup.actualExecutions ? IndexSuggestion::Confidence::high : IndexSuggestion::Confidence::medium;
    return c;
}

} // namespace

std::vector<Candidate> lookupCandidates(const Context& ctx) {
    std::vector<Candidate> candidates;
    for (const PlanNode* node : ctx.nodes)
        if (auto c = lookupCandidate(*node, ctx)) candidates.push_back(std::move(*c));
    return candidates;
}

} // namespace orvek::IndexAdvisor

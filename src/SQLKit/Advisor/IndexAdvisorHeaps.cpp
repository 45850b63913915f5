#include "SQLKit/Advisor/IndexAdvisor.h"

#include "SQLKit/Catalog/ObjectScripter.h"
#include "SQLKit/Plans/PlanFormat.h"
#include "TextKit/NumberText.h"

using namespace Qt::Literals::StringLiterals;

namespace orvek::IndexAdvisor {

namespace {

bool isHeapEvidence(const PlanNode& node) {
    return node.physicalOp == u"Table Scan"_s || node.physicalOp == u"RID Lookup"_s ||
           node.logicalOp == u"RID Lookup"_s;
}

QString action(const PlanNode& node) {
    if (node.physicalOp == u"Table Scan"_s) return u"reads it with a Table Scan"_s;
    return u"fetches rows from it by row ID (RID Lookup) "_s + PlanFormat::count(executions(node)) +
           u" times"_s;
}

// The column the plan seeks or filters the table on most: (name, count), or none.
std::optional<std::pair<QString, qint64>> mostUsedColumn(const QString& table, const Context& ctx) {
    QStringList names;
    std::vector<qint64> counts;
    for (const PlanNode* node : ctx.nodes) {
        QStringList used;
        for (const PlanComparison& key : node->extras().seekKeys)
            if (Context::belongs(key.column, table)) used.append(key.column.name);
        for (const PlanComparison& comparison : node->extras().predicateComparisons)
            if (comparison.isEquality() && Context::belongs(comparison.column, table))
                used.append(comparison.column.name);
        for (const QString& name : keyable(used, table, ctx)) {
            qsizetype at = 0;
            while (at < names.size() && !sameColumn(names[at], name))
                ++at;
            if (at == names.size()) {
                names.append(name);
                counts.push_back(0);
            }
            ++counts[size_t(at)];
        }
    }
    if (names.isEmpty()) return std::nullopt;
    qsizetype best = 0;
    for (qsizetype i = 1; i < names.size(); ++i)
        if (counts[size_t(i)] > counts[size_t(best)]) best = i;
    return std::pair{names[best], counts[size_t(best)]};
}

std::optional<Candidate> heapCandidate(const QString& table, const std::vector<const PlanNode*>& evidence,
                                       const Context& ctx) {
    const auto* indexes = ctx.indexes(table);
    if (indexes)
        for (const ExistingIndex& index : *indexes)
            if (index.isClusteredStorage()) return std::nullopt;

    Candidate c;
    c.table = table;
    c.database = evidence.front()->objectRef->database;
    c.kind = IndexSuggestion::Kind::createClustered;
    for (const PlanNode* node : evidence) {
        const QString step = NumberText::integer(ctx.step(*node));
        if (c.reasons.isEmpty())
            c.reasons.append(Context::tablePlain(table) + u" is a heap (no clustered index): step "_s + step +
                             u' ' + action(*node) + u'.');
        else
            c.reasons.append(u"Step "_s + step + u" also "_s + action(*node) + u'.');
        c.nodeIDs.push_back(node->id);
        c.costShare += node->operatorCostPercent;
    }

    const ExistingIndex* primaryKey = nullptr;
    if (indexes)
        for (const ExistingIndex& index : *indexes)
            if (index.isPrimaryKey && index.kind == ExistingIndex::Kind::nonclustered) {
                primaryKey = &index;
                break;
            }
    const CatalogTable* entry = ctx.catalogTable(table);
    if (primaryKey) {
        c.keys = primaryKey->keys;
        c.isUnique = true;
        c.target = *primaryKey;
        c.rebuildsPrimaryKey = true;
        c.reasons.append(
            u"Its primary key "_s + ObjectScripter::quote(primaryKey->name) +
            u" is nonclustered; rebuilding it as clustered keeps the same key and uniqueness and "
            u"stores the rows in "_s +
            keyList(primaryKey->keys) + u" order."_s);
    } else if (const auto identity = entry ? entry->identityColumn() : std::nullopt) {
        c.keys = ascending({*identity});
        c.reasons.append(
            ObjectScripter::quote(*identity) +
            u" is the identity column: narrow, ever-increasing and unique in practice, which makes "
            u"a good clustered key."_s);
    } else if (const auto used = mostUsedColumn(table, ctx)) {
        c.keys = ascending({used->first});
        c.reasons.append(ObjectScripter::quote(used->first) + u" is the column the plan seeks or filters "_s +
                         Context::tablePlain(table) + u" on most ("_s + NumberText::integer(used->second) +
                         (used->second == 1 ? u" time)."_s : u" times)."_s));
    } else {
        return std::nullopt;
    }
    c.sources = {IndexSuggestion::Source::heap};
    c.confidence = IndexSuggestion::Confidence::medium;
    return c;
}

} // namespace

std::vector<Candidate> heapCandidates(const Context& ctx) {
    QStringList order;
    QHash<QString, std::vector<const PlanNode*>> evidence;
    for (const PlanNode* node : ctx.nodes) {
        if (!isHeapEvidence(*node)) continue;
        const std::optional<QString> table = ctx.keyOf(*node);
        if (!table) continue;
        if (!evidence.contains(*table)) order.append(*table);
        evidence[*table].push_back(node);
    }
    std::vector<Candidate> candidates;
    for (const QString& table : order)
        if (auto c = heapCandidate(table, evidence.value(table), ctx)) candidates.push_back(std::move(*c));
    return candidates;
}

} // namespace orvek::IndexAdvisor

#include "SQLKit/Advisor/IndexAdvisor.h"

#include "SQLKit/Plans/PlanFormat.h"
#include "TextKit/NumberText.h"

using namespace Qt::Literals::StringLiterals;

namespace orvek::IndexAdvisor {

namespace {

constexpr double minScanRowsRead = 1000;
constexpr double maxReturnedShare = 0.1;

std::optional<Candidate> scanCandidate(const PlanNode& node, const Context& ctx) {
    if (!scanOps().contains(node.physicalOp) || !node.predicate) return std::nullopt;
    const std::optional<QString> table = ctx.keyOf(node);
    if (!table) return std::nullopt;
    const double read = rowsRead(node);
    const double returned = rowsReturned(node);
    if (!(read >= minScanRowsRead) || !(returned / read <= maxReturnedShare)) return std::nullopt;

    QStringList equality, inequality;
    for (const PlanComparison& comparison : node.extras().predicateComparisons) {
        if (!Context::belongs(comparison.column, *table)) continue;
        if (comparison.isEquality())
            equality.append(comparison.column.name);
        else if (comparison.isRange())
            inequality.append(comparison.column.name);
    }
    equality = keyable(unique(equality), *table, ctx);
    inequality = keyable(minus(unique(inequality), equality), *table, ctx);

    QStringList keys = equality;
    if (!inequality.isEmpty()) keys.append(inequality.constFirst());
    if (keys.isEmpty()) return std::nullopt;

    const qint64 step = ctx.step(node);
    const QStringList wanted =
        minus(unique(ctx.outputs(node, *table) + inequality.mid(1)), ctx.clusteredKeys(*table) + keys);
    const TrimmedIncludes trimmed = trimIncludes(wanted, *table, ctx, step);

    const double percent = returned / read * 100;
    const QString share = percent > 0 && percent < 0.5 ? u"<1%"_s : NumberText::fixed(percent, 0) + u'%';
    const QString reason = u"Step "_s + NumberText::integer(step) + u' ' + readPhrase(node, read) +
                           u" of "_s + Context::tablePlain(*table) + u" to return "_s +
                           (node.actualRows ? QString() : u"about "_s) + PlanFormat::count(returned) +
                           u" ("_s + share + u"). "_s + u"An index on "_s + list(keys) +
                           u" lets SQL Server seek straight to them."_s;

    Candidate c;
    c.table = *table;
    c.database = node.objectRef->database;
    c.kind = IndexSuggestion::Kind::createNonclustered;
    c.keys = ascending(keys);
    c.includes = trimmed.kept;
    c.sources = {IndexSuggestion::Source::selectiveScan};
    c.nodeIDs = {node.id};
    c.reasons = QStringList{reason} + trimmed.reasons;
    c.costShare = node.operatorCostPercent;
    c.confidence = node.actualRows ? IndexSuggestion::Confidence::high : IndexSuggestion::Confidence::medium;
    return c;
}

} // namespace

const QSet<QString>& scanOps() {
    static const QSet<QString> ops{u"Clustered Index Scan"_s, u"Table Scan"_s, u"Index Scan"_s};
    return ops;
}

std::vector<Candidate> scanCandidates(const Context& ctx) {
    std::vector<Candidate> candidates;
    for (const PlanNode* node : ctx.nodes)
        if (auto c = scanCandidate(*node, ctx)) candidates.push_back(std::move(*c));
    return candidates;
}

} // namespace orvek::IndexAdvisor

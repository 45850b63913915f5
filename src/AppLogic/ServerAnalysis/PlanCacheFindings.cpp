#include "AppLogic/ServerAnalysis/PlanCacheFindings.h"

#include "SQLKit/Plans/PlanFormat.h"
#include "TextKit/NumberText.h"
#include "TextKit/Unicode.h"

#include <algorithm>
#include <cmath>

using namespace Qt::Literals::StringLiterals;

namespace orvek::PlanCacheFindings {

namespace {

QStringList warningsOf(const CachedPlan& plan) {
    QStringList out;
    for (const PlanStatement& s : plan.statements) {
        out += s.warnings;
        for (const PlanNode* node : nodes(s))
            out += node->warnings;
    }
    return out;
}

bool isConversion(const QString& w) {
    return w.startsWith(u"Type conversion"_s) && w.contains(u"CONVERT_IMPLICIT"_s);
}

bool isSpill(const QString& w) {
    return w.contains(u"spill"_s, Qt::CaseInsensitive);
}

std::optional<QString> lookupDetail(const CachedPlan& plan) {
    const PlanNode* chosen = nullptr;
    for (const PlanStatement& s : plan.statements)
        for (const PlanNode* node : nodes(s)) {
            const bool lookup = node->extras().isLookup || node->physicalOp == u"Key Lookup"_s ||
                                node->physicalOp == u"RID Lookup"_s;
            if (!lookup) continue;
            if (!(node->estimatedExecutions() >= 100 || node->operatorCostPercent >= 25)) continue;
            if (!chosen || node->operatorCostPercent > chosen->operatorCostPercent) chosen = node;
        }
    if (!chosen) return std::nullopt;
    const QString table = chosen->objectRef ? chosen->objectRef->plainTable().value_or(u"?"_s) : u"?"_s;
    return (chosen->extras().isLookup ? u"Key Lookup"_s : chosen->physicalOp) + u" on "_s + table +
           u" runs about "_s + PlanFormat::count(chosen->estimatedExecutions()) +
           u" times per execution, "_s + percent(chosen->operatorCostPercent) + u"% of the plan"_s;
}

ServerFinding listFinding(FindingCategory category, FindingSeverity severity, const QString& title,
                          const QString& what, const QString& why, const std::vector<Issue>& issues) {
    return ServerFinding(FindingSection::planCache, category, severity, title, what, why, evidence(issues));
}

} // namespace

std::vector<const PlanNode*> nodes(const PlanStatement& statement) {
    std::vector<const PlanNode*> out;
    if (!statement.nodes) return out;
    std::vector<const PlanNode*> stack{&*statement.nodes};
    while (!stack.empty()) {
        const PlanNode* n = stack.back();
        stack.pop_back();
        out.push_back(n);
        for (auto child = n->children.rbegin(); child != n->children.rend(); ++child)
            stack.push_back(&*child);
    }
    return out;
}

QString percent(double value) {
    if (!std::isfinite(value)) return u"?"_s;
    return PlanFormat::count(std::round(std::clamp(value, -1e14, 1e14)));
}

QString metrics(const CachedPlan& plan) {
    return PlanFormat::count(double(plan.totalCPUMs)) + u" ms CPU, "_s +
           PlanFormat::count(double(plan.totalReads)) + u" reads, "_s +
           PlanFormat::count(double(plan.executions)) + u" executions"_s;
}

QString queries(std::int64_t count) {
    return NumberText::integer(count) + u" cached quer"_s + (count == 1 ? u"y"_s : u"ies"_s);
}

QString clip(const QString& text, qsizetype maximum) {
    QStringList lines;
    QString current;
    auto flush = [&] {
        const QString line = Unicode::trimmedSpacesAndTabs(current).toString();
        if (!line.isEmpty()) lines << line;
        current.clear();
    };
    for (QChar c : text) {
        const char16_t u = c.unicode();
        if ((u >= 0x0A && u <= 0x0D) || u == 0x85 || u == 0x2028 || u == 0x2029)
            flush();
        else
            current += c;
    }
    flush();
    const QString joined = lines.join(u' ');
    if (Unicode::graphemeCount(joined) <= maximum) return joined;
    return Unicode::graphemePrefix(joined, std::max<qsizetype>(maximum - 1, 0)).toString() + u"\u2026"_s;
}

QStringList evidence(const std::vector<Issue>& issues) {
    std::vector<const Issue*> sorted;
    for (const Issue& i : issues)
        sorted.push_back(&i);
    std::stable_sort(sorted.begin(), sorted.end(), [](const Issue* a, const Issue* b) {
        return a->first.totalCPUMs > b->first.totalCPUMs;
    });
    QStringList out;
    for (size_t i = 0; i < sorted.size() && i < 10; ++i) {
        const auto& [plan, detail] = *sorted[i];
        QString line = clip(plan.statement, 160) + u" ("_s + metrics(plan) + u')';
        if (detail) line += u": "_s + *detail;
        out << line;
    }
    if (sorted.size() > 10)
        out << u"\u2026and "_s + NumberText::integer(qint64(sorted.size() - 10)) + u" more"_s;
    return out;
}

std::optional<double> singleUsePercent(std::int64_t bytes, std::int64_t totalBytes) {
    if (totalBytes <= 0) return std::nullopt;
    return double(bytes) / double(totalBytes) * 100.0;
}

ServerFinding singleUse(std::int64_t count, std::int64_t bytes, std::int64_t totalBytes) {
    const double p = totalBytes < 1 ? 0 : double(bytes) / double(totalBytes) * 100.0;
    const QString P = NumberText::integer(std::int64_t(std::round(p)));
    const FindingSeverity severity = p >= 25   ? FindingSeverity::medium
                                     : p >= 10 ? FindingSeverity::low
                                               : FindingSeverity::pass;
    const QString title = severity == FindingSeverity::pass
                              ? u"Single-use plans are a small part of the cache"_s
                              : u"Single-use plans take "_s + P + u"% of the plan cache"_s;
    return ServerFinding(
        FindingSection::planCache, FindingCategory::singleUsePlans, severity, title,
        PlanFormat::count(double(count)) + u" plans in the cache have been used only once."_s,
        u"Plans used once are memory the cache can't use for plans that are reused. Parameterize the queries, or turn on optimize for ad hoc workloads so first runs cache only a stub."_s,
        {PlanFormat::count(double(count)) + u" ad hoc or prepared plans used once: "_s +
         NumberText::fixed(double(bytes) / 1048576.0, 1) + u" MB, "_s + P + u"% of the plan cache"_s});
}

std::vector<ServerFinding> analyze(const std::vector<CachedPlan>& plans, const Catalogs& catalogs,
                                   const IndexNamingConfig& config) {
    std::vector<Issue> conversions, spills, lookups, warnings;
    std::vector<Triple> triples;
    for (const CachedPlan& plan : plans) {
        const QStringList all = warningsOf(plan);
        QStringList converted;
        QStringList others;
        for (const QString& w : all) {
            if (isConversion(w))
                converted << w;
            else if (isSpill(w))
                continue;
            else if (!others.contains(w))
                others << w;
        }
        if (!converted.isEmpty()) {
            QString detail = converted.front();
            if (converted.size() > 1)
                detail += u" (+"_s + NumberText::integer(converted.size() - 1) + u" more)"_s;
            conversions.push_back({plan, detail});
        }
        // Spills look at every warning, conversions included.
        QStringList spillWarnings;
        for (const QString& w : all)
            if (isSpill(w)) spillWarnings << w;
        if (plan.totalSpills && *plan.totalSpills >= 1) {
            const std::int64_t n = *plan.totalSpills;
            spills.push_back({plan, PlanFormat::count(double(n)) + u" spill"_s +
                                        (n == 1 ? QString() : u"s"_s) + u" to tempdb"_s});
        } else if (!spillWarnings.isEmpty()) {
            spills.push_back({plan, spillWarnings.front()});
        }
        if (!others.isEmpty()) warnings.push_back({plan, others.join(u"; "_s)});
        if (auto detail = lookupDetail(plan)) lookups.push_back({plan, *detail});
        for (const PlanStatement& s : plan.statements)
            collect(s, plan, catalogs, config, triples);
    }
    std::vector<ServerFinding> out = missingIndexes(triples);
    if (!conversions.empty()) {
        const QString q = queries(qint64(conversions.size()));
        out.push_back(listFinding(
            FindingCategory::implicitConversion, FindingSeverity::medium, u"Implicit conversions in "_s + q,
            q + u" compare columns with values of another type, so SQL Server converts every row (CONVERT_IMPLICIT)."_s,
            u"A converted column can't be sought in an index: the query scans instead, and row estimates go wrong. Match the parameter or literal type to the column's."_s,
            conversions));
    }
    if (!spills.empty()) {
        const QString q = queries(qint64(spills.size()));
        out.push_back(listFinding(
            FindingCategory::spill, FindingSeverity::medium, u"Spills to tempdb in "_s + q,
            q + u" ran out of memory grant for a sort or hash and spilled to tempdb."_s,
            u"A spill writes and re-reads rows through tempdb, often many times slower than in memory. Usually row estimates are too low: update statistics, or add an index that avoids the sort."_s,
            spills));
    }
    if (!lookups.empty()) {
        const QString q = queries(qint64(lookups.size()));
        out.push_back(listFinding(
            FindingCategory::keyLookup, FindingSeverity::low, u"Key lookups dominate "_s + q,
            q + u" look up the rest of each row in the clustered index (or heap) once per row found."_s,
            u"Each lookup is a random read. Adding the looked-up columns to the seeking index (INCLUDE) removes them; see the missing-index cards."_s,
            lookups));
    }
    if (!warnings.empty()) {
        const QString q = queries(qint64(warnings.size()));
        out.push_back(listFinding(
            FindingCategory::planWarning, FindingSeverity::low, u"Plan warnings in "_s + q,
            q + u" have warnings in their cached plans."_s,
            u"Warnings such as missing statistics, no join predicate or excessive memory grants point at estimates the optimizer couldn't make well."_s,
            warnings));
    }
    return out;
}

} // namespace orvek::PlanCacheFindings

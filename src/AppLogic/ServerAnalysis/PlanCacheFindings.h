#pragma once
// Findings of the plan-cache section: missing indexes merged across plans, implicit conversions,
// spills, dominant key lookups and plan warnings of cached plans, and the share of single-use plans.

#include "AppLogic/ServerAnalysis/CachedPlan.h"
#include "AppLogic/ServerAnalysis/ServerReport.h"
#include "SQLKit/Advisor/IndexCatalogSnapshot.h"
#include "SQLKit/Advisor/IndexSuggestion.h"
#include "SQLKit/Plans/IndexNamingConfig.h"

#include <QHash>
#include <QSet>

#include <optional>
#include <vector>

namespace orvek::PlanCacheFindings {

// Keyed by lower-cased database name.
using Catalogs = QHash<QString, IndexCatalogSnapshot>;
using Issue = std::pair<CachedPlan, std::optional<QString>>; // plan, detail

struct Triple {
    IndexSuggestion suggestion;
    CachedPlan plan;
    std::optional<IndexCatalogSnapshot> catalog;
};

struct Merged {
    IndexSuggestion suggestion;
    std::vector<CachedPlan> plans;
    std::optional<IndexCatalogSnapshot> catalog;
};

std::vector<ServerFinding> analyze(const std::vector<CachedPlan>& plans, const Catalogs& catalogs,
                                   const IndexNamingConfig& config);
ServerFinding singleUse(std::int64_t count, std::int64_t bytes, std::int64_t totalBytes);
std::optional<double> singleUsePercent(std::int64_t bytes, std::int64_t totalBytes);
// Folded onto one line and cut to `maximum` user-perceived characters, "…" included.
QString clip(const QString& text, qsizetype maximum);
// Every operator in depth-first pre-order.
std::vector<const PlanNode*> nodes(const PlanStatement& statement);
QString metrics(const CachedPlan& plan);
QString queries(std::int64_t count);
QStringList evidence(const std::vector<Issue>& issues);
// "?" when not finite, else rounded and grouped.
QString percent(double value);

// Missing indexes.
std::optional<IndexCatalogSnapshot> catalog(const PlanStatement& statement, const CachedPlan& plan,
                                            const Catalogs& catalogs);
void collect(const PlanStatement& statement, const CachedPlan& plan, const Catalogs& catalogs,
             const IndexNamingConfig& config, std::vector<Triple>& into);
std::vector<ServerFinding> missingIndexes(const std::vector<Triple>& triples);
std::vector<Merged> dedupe(const std::vector<Triple>& triples);
bool covers(const IndexSuggestion& a, const IndexSuggestion& b);
QString dbKey(const IndexSuggestion& suggestion);
QStringList keyNames(const IndexSuggestion& suggestion);
QSet<QString> lower(const QStringList& texts);

} // namespace orvek::PlanCacheFindings

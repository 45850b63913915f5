// The index advisor: proposes at most five indexes for one statement of an execution plan, from the
// optimizer's hints, selective scans, lookups, heaps, sorts and joins, checked against the catalog
// when there is one, each with a guarded script that builds it.
#pragma once
#include "SQLKit/Advisor/IndexAdvisorCandidate.h"
#include "SQLKit/Advisor/IndexAdvisorContext.h"
#include "SQLKit/Advisor/IndexAdvisorLists.h"
#include "SQLKit/Plans/IndexNamingConfig.h"
#include <QSet>
#include <vector>

namespace orvek::IndexAdvisor {

// At most this many suggestions per statement.
inline constexpr size_t maxSuggestions = 5;

// Physical operators that count as scans of a table for the selective-scan finder.
const QSet<QString>& scanOps();

// Candidate finders, each over the whole statement.
std::vector<Candidate> hintCandidates(const Context& ctx);
std::vector<Candidate> scanCandidates(const Context& ctx);
std::vector<Candidate> lookupCandidates(const Context& ctx);
std::vector<Candidate> heapCandidates(const Context& ctx);
std::vector<Candidate> sortCandidates(const Context& ctx);
std::vector<Candidate> joinCandidates(const Context& ctx);

// Folds candidates that describe the same index, in order of first appearance.
std::vector<Candidate> merged(const std::vector<Candidate>& candidates);
// Drops a candidate an existing index covers, or turns it into a widening of one.
std::optional<Candidate> dedupe(const Candidate& candidate, const Context& ctx);

// The guarded T-SQL that carries out a suggestion; lines end with a line feed.
QString script(const IndexSuggestion& suggestion, const QString& statementText,
               const std::optional<ExistingIndex>& target);

QString name(const Candidate& candidate, const Context& ctx, const IndexNamingConfig& config,
             const QSet<QString>& assigned);
IndexSuggestion finish(const Candidate& candidate, const QString& name, const Context& ctx);
QStringList costs(const Candidate& candidate, const IndexSuggestion& suggestion, const Context& ctx);
// "512 B", "205 KB", "1.5 MB", "2.0 GB".
QString bytes(double size);

std::vector<IndexSuggestion> suggest(const PlanStatement& statement,
                                     const std::optional<IndexCatalogSnapshot>& catalog,
                                     const IndexNamingConfig& config);
std::vector<IndexSuggestion> suggest(const PlanStatement& statement,
                                     const std::optional<ExistingIndexMap>& existing,
                                     const IndexNamingConfig& config, const CatalogTableMap& tables);

} // namespace orvek::IndexAdvisor

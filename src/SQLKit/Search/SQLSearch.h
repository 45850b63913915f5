/*
 * Declares the statements whose rows fill a SQLSearchIndex, the matchers its search runs, and the
 * ranking of the hits it returns.
 */
#pragma once

#include "SQLKit/Search/SQLSearchTypes.h"
#include "SQLKit/Text/Regex.h"

#include <QString>
#include <functional>
#include <optional>
#include <vector>

namespace orvek {

// SQL search: the catalog statements, the matching of a term on the client, and ranking.
namespace SQLSearch {
// Neither SQLSearchIndex::search nor rank applies this limit; both return every hit they have.
inline constexpr int resultLimit = 5000;

QString indexQuery(const QString& database);
QString stampQuery(const QString& database);
const QString& jobsIndexQuery();
const QString& jobsStampQuery();
const QString& databasesQuery();

using Matcher = std::function<bool(QStringView)>;
// wildcardRun is regex text, inserted as it is for each *; anchored makes the pattern cover the
// whole input and overrides wholeWord.
std::optional<Regex> regex(const QString& term, const SQLSearchOptions& options, bool anchored,
                           const QString& wildcardRun);
Matcher nameMatcher(const QString& term, const SQLSearchOptions& options);
Matcher textMatcher(const QString& term, const SQLSearchOptions& options);

// One match in a text: where it starts and how long it is.
struct MatchRange {
    qsizetype location = 0;
    qsizetype length = 0;
    bool operator==(const MatchRange&) const = default;
};
std::vector<MatchRange> matchRanges(const QString& term, QStringView text, const SQLSearchOptions& options);
std::vector<SQLSearchHit> rank(std::vector<SQLSearchHit> hits, const QString& term);
} // namespace SQLSearch

} // namespace orvek

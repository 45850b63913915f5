// Column-list operations of the index advisor (names compared ignoring case, as SQL Server compares
// identifiers) and the phrases its explanations are built from.
#pragma once
#include "SQLKit/Advisor/IndexKey.h"
#include "SQLKit/Plans/PlanNode.h"
#include <QString>
#include <QStringList>
#include <vector>

namespace orvek::IndexAdvisor {

struct Context;

// Included columns beyond this many are left out of a suggestion.
inline constexpr qsizetype maxIncludes = 6;

bool sameColumn(const QString& a, const QString& b);
bool containsColumn(const QStringList& names, const QString& name);
QStringList keyNames(const std::vector<IndexKey>& keys);
std::vector<IndexKey> ascending(const QStringList& names);

// The list without repeats; the first spelling wins.
QStringList unique(const QStringList& names);
std::vector<qint64> uniqueIDs(const std::vector<qint64>& ids);
// The names of the first list, with their repeats, that are not in the second.
QStringList minus(const QStringList& names, const QStringList& less);
// The names that may be index keys: all but the LOB columns the catalog knows.
QStringList keyable(const QStringList& names, const QString& table, const Context& ctx);
// Whether `prefix` starts `keys`, names ignoring case, and directions too when asked.
bool isPrefix(const std::vector<IndexKey>& prefix, const std::vector<IndexKey>& keys, bool directions);
// "[a], [b]"
QString list(const QStringList& names);
// "[a] DESC, [b]"
QString keyList(const std::vector<IndexKey>& keys);
// "reads all 1,000 rows", "reads 12 rows", "reads 1 row".
QString readPhrase(const PlanNode& node, double rowsRead);

struct TrimmedIncludes {
    QStringList kept;
    QStringList reasons;
    bool operator==(const TrimmedIncludes&) const = default;
};
// Drops the wide columns the catalog knows and keeps at most maxIncludes, explaining both.
TrimmedIncludes trimIncludes(const QStringList& names, const QString& table, const Context& ctx, qint64 step);

} // namespace orvek::IndexAdvisor

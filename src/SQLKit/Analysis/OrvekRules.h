#pragma once
#include "SQLKit/Analysis/AnalysisContext.h"
#include "SQLKit/Analysis/BuiltInRule.h"

#include <QSet>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace orvek {

// The built-in rules OV001 to OV010: NOLOCK hints, UPDATE or DELETE without WHERE, comparisons
// with NULL, NOT IN with a subquery, INSERT without a column list, procedures without SET NOCOUNT
// ON, names without a schema, character types without a length, TOP without ORDER BY and ORDER BY
// a column number.
namespace OrvekRules {

const BuiltInRule& ov001();
const BuiltInRule& ov002();
const BuiltInRule& ov003();
const BuiltInRule& ov004();
const BuiltInRule& ov005();
const BuiltInRule& ov006();
const BuiltInRule& ov007();
const BuiltInRule& ov008();
const BuiltInRule& ov009();
const BuiltInRule& ov010();

// OV001 to OV010 in id order, followed by the later OV rules (OV011 to OV020).
const std::vector<BuiltInRule>& all();

// The clauses in which OV003 judges an "=": WHERE, ON, HAVING, WHEN, IF, WHILE.
const QSet<QString>& predicateClauses();

// One table reference of a statement.
struct NamedRef {
    QStringList parts;            // unquoted
    TextRange range;              // the written name
    std::optional<QString> alias; // unquoted, lower-cased
    bool isCall = false;          // an argument list follows (a table-valued function)
    bool operator==(const NamedRef&) const = default;
};

// The names a statement reads or writes as tables, in text order.
std::vector<NamedRef> tableRefs(const AnalysisContext& context, const AnalysisUnit& unit);
// The fix that inserts SET NOCOUNT ON; after a procedure header's AS (or its body's BEGIN).
AnalysisFix nocountFix(const AnalysisContext& context, qsizetype asIndex, qsizetype bodyEnd);

std::vector<AnalysisFinding> detectOV001(const AnalysisContext& c);
std::vector<AnalysisFinding> detectOV002(const AnalysisContext& c);
std::vector<AnalysisFinding> detectOV003(const AnalysisContext& c);
std::vector<AnalysisFinding> detectOV004(const AnalysisContext& c);
std::vector<AnalysisFinding> detectOV005(const AnalysisContext& c);
std::vector<AnalysisFinding> detectOV006(const AnalysisContext& c);
std::vector<AnalysisFinding> detectOV007(const AnalysisContext& c);
std::vector<AnalysisFinding> detectOV008(const AnalysisContext& c);
std::vector<AnalysisFinding> detectOV009(const AnalysisContext& c);
std::vector<AnalysisFinding> detectOV010(const AnalysisContext& c);

} // namespace OrvekRules
} // namespace orvek

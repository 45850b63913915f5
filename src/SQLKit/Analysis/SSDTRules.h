#pragma once
#include "SQLKit/Analysis/AnalysisContext.h"
#include "SQLKit/Analysis/BuiltInRule.h"

#include <QSet>
#include <QString>
#include <vector>

namespace orvek {

// The built-in rules with SSDT ids: SELECT *, leading-wildcard LIKE, wrapped columns in
// comparisons, @@IDENTITY, one- and two-character variable-length types, old-style joins,
// special characters and reserved words in names, and the sp_ prefix.
namespace SSDTRules {

const BuiltInRule& sr0001();
const BuiltInRule& sr0005();
const BuiltInRule& sr0006();
const BuiltInRule& sr0008();
const BuiltInRule& sr0009();
const BuiltInRule& sr0010();
const BuiltInRule& sr0011();
const BuiltInRule& sr0012();
const BuiltInRule& sr0016();

// The nine, in the order above.
const std::vector<BuiltInRule>& all();

// "=", "<", ">", "<=", ">=", "<>", "!=", "!<", "!>".
const QSet<QString>& comparisons();
// The 16 keywords that end a FROM list.
const QSet<QString>& fromEnders();
// The reserved words and 41 more that make poor names.
const QSet<QString>& reservedNames();

// Whether code token k can come right before a select-list item (used by SR0001).
bool selectListLead(const AnalysisContext& c, qsizetype k);

std::vector<AnalysisFinding> detectSR0001(const AnalysisContext& c);
std::vector<AnalysisFinding> detectSR0005(const AnalysisContext& c);
std::vector<AnalysisFinding> detectSR0006(const AnalysisContext& c);
std::vector<AnalysisFinding> detectSR0008(const AnalysisContext& c);
std::vector<AnalysisFinding> detectSR0009(const AnalysisContext& c);
std::vector<AnalysisFinding> detectSR0010(const AnalysisContext& c);
std::vector<AnalysisFinding> detectSR0011(const AnalysisContext& c);
std::vector<AnalysisFinding> detectSR0012(const AnalysisContext& c);
std::vector<AnalysisFinding> detectSR0016(const AnalysisContext& c);

} // namespace SSDTRules
} // namespace orvek

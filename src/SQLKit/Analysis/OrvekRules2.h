#pragma once
#include "SQLKit/Analysis/AnalysisContext.h"
#include "SQLKit/Analysis/BuiltInRule.h"

#include <vector>

namespace orvek {

// The built-in rules OV011 to OV019: EXEC() of built strings, deprecated syntax, transactions
// left open, cursors, unused variables, operating-system access and inline credentials, SELECT
// INTO a permanent table, four-part linked-server names and GOTO. None offers a fix.
namespace OrvekRules2 {

const BuiltInRule& ov011();
const BuiltInRule& ov012();
const BuiltInRule& ov013();
const BuiltInRule& ov014();
const BuiltInRule& ov015();
const BuiltInRule& ov016();
const BuiltInRule& ov017();
const BuiltInRule& ov018();
const BuiltInRule& ov019();

// OV011 to OV019 in id order, followed by OV020.
const std::vector<BuiltInRule>& all();

std::vector<AnalysisFinding> detectOV011(const AnalysisContext& c);
std::vector<AnalysisFinding> detectOV012(const AnalysisContext& c);
std::vector<AnalysisFinding> detectOV013(const AnalysisContext& c);
std::vector<AnalysisFinding> detectOV014(const AnalysisContext& c);
std::vector<AnalysisFinding> detectOV015(const AnalysisContext& c);
std::vector<AnalysisFinding> detectOV016(const AnalysisContext& c);
std::vector<AnalysisFinding> detectOV017(const AnalysisContext& c);
std::vector<AnalysisFinding> detectOV018(const AnalysisContext& c);
std::vector<AnalysisFinding> detectOV019(const AnalysisContext& c);

} // namespace OrvekRules2
} // namespace orvek

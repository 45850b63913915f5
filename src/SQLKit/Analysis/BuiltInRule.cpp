/*
 * Runs the rule's detection function, or finds nothing if that is null, and stamps the rule's id
 * on each finding.
 */
#include "SQLKit/Analysis/BuiltInRule.h"

#include "SQLKit/Analysis/AnalysisContext.h"

namespace orvek {

std::vector<AnalysisFinding> BuiltInRule::check(const AnalysisContext& context) const {
    std::vector<AnalysisFinding> findings = m_detect ? m_detect(context) : std::vector<AnalysisFinding>{};
    for (AnalysisFinding& f : findings)
        f.ruleID = m_id;
    return findings;
}

} // namespace orvek

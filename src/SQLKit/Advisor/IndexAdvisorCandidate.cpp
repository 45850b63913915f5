/*
 * Measures a candidate's benefit, taking a stated impact uncapped even when it is zero, and
 * searches its sources.
 */
#include "SQLKit/Advisor/IndexAdvisorCandidate.h"

#include <algorithm>

namespace orvek::IndexAdvisor {

double Candidate::benefit() const {
    return impact ? *impact : std::min(costShare, 100.0);
}

bool Candidate::hasSource(IndexSuggestion::Source source) const {
    return std::find(sources.begin(), sources.end(), source) != sources.end();
}

} // namespace orvek::IndexAdvisor

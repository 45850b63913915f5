#pragma once
#include "SQLKit/Analysis/AnalysisFinding.h"
#include "SQLKit/Analysis/AnalysisSeverity.h"

#include <QString>
#include <vector>

namespace orvek {

class AnalysisContext;

// What every analysis rule offers. Rules hold no mutable state, so one rule may serve analyses on
// several threads at once.
class AnalysisRule {
public:
    virtual ~AnalysisRule() = default;
    virtual QString id() const = 0; // upper case, unique among built-in rules
    virtual QString title() const = 0;
    virtual AnalysisCategory category() const = 0;
    virtual AnalysisSeverity defaultSeverity() const = 0;
    virtual QString explanation() const = 0;
    virtual QString source() const = 0;
    virtual bool needsSchema() const { return false; }
    virtual std::vector<AnalysisFinding> check(const AnalysisContext& context) const = 0;

    // A rule that needs a catalog is silent, not wrong, when there is none.
    AnalysisSeverity defaultSeverity(bool hasSchema) const {
        return needsSchema() && !hasSchema ? AnalysisSeverity::off : defaultSeverity();
    }
};

} // namespace orvek

#pragma once
#include "SQLKit/Analysis/AnalysisSeverity.h"
#include "SQLKit/Analysis/CustomRuleSpec.h"
#include "SQLKit/Analysis/LintFile.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace orvek {

class AnalysisRule;

// Whether the folder holding the project lint file is trusted to run code. JavaScript rules of a
// project come from whatever folder the user opened, so an untrusted folder's are left out.
struct ProjectTrust {
    QString folder; // the folder of the project lint file, as shown to the user
    bool trusted = false;
    bool operator==(const ProjectTrust&) const = default;
};

// The configuration one analysis runs with.
struct AnalysisConfig {
    QHash<QString, AnalysisSeverity> severities; // upper-cased rule id to severity
    std::vector<CustomRuleSpec> customRules;     // in the order they run
    QStringList problems; // configuration problems, shown as warnings on the first line

    AnalysisConfig() = default;
    // Upper-cases the keys of `severities`.
    AnalysisConfig(const QHash<QString, AnalysisSeverity>& severities,
                   std::vector<CustomRuleSpec> customRules, QStringList problems);

    // The user layer, then the project layer over it (severities rule by rule; a project custom
    // rule replaces the user's of the same id). A project error drops the project layer and
    // becomes the first problem. The project's JavaScript rules run only from a trusted folder.
    static AnalysisConfig layered(const std::optional<LintFile>& user, const std::optional<LintFile>& project,
                                  const std::optional<QString>& projectError, const ProjectTrust& trust);

    // The configured severity of the rule, else its default for whether a schema is at hand.
    AnalysisSeverity severity(const AnalysisRule& rule, bool hasSchema) const;

    bool operator==(const AnalysisConfig&) const = default;
};

} // namespace orvek

#include "SQLKit/Analysis/AnalysisConfig.h"

#include "SQLKit/Analysis/AnalysisRule.h"

#include <QSet>
#include <algorithm>
#include <array>

using namespace Qt::Literals::StringLiterals;

namespace orvek {

AnalysisConfig::AnalysisConfig(const QHash<QString, AnalysisSeverity>& severities,
                               std::vector<CustomRuleSpec> customRules, QStringList problems)
    : customRules(std::move(customRules))
    , problems(std::move(problems)) {
    for (auto it = severities.begin(); it != severities.end(); ++it)
        this->severities.insert(it.key().toUpper(), it.value());
}

AnalysisConfig AnalysisConfig::layered(const std::optional<LintFile>& user,
                                       const std::optional<LintFile>& project,
                                       const std::optional<QString>& projectError,
                                       const ProjectTrust& trust) {
    AnalysisConfig out;
    std::optional<LintFile> projectLayer = projectError ? std::nullopt : project;
    if (projectError) out.problems.push_back(u"Couldn't read .orveklint.json: "_s + *projectError);

    if (projectLayer && projectLayer->customRules && !trust.trusted) {
        auto& rules = *projectLayer->customRules;
        const auto js = std::remove_if(rules.begin(), rules.end(),
                                       [](const CustomRuleSpec& r) { return r.isJavaScript(); });
        if (js != rules.end()) {
            rules.erase(js, rules.end());
            out.problems.push_back(u"JavaScript rules of the project in "_s + trust.folder +
                                   u" were not run: the folder isn't trusted"_s);
        }
    }

    for (const std::optional<LintFile>* layer :
         std::array{&user, static_cast<const std::optional<LintFile>*>(&projectLayer)}) {
        if (!*layer) continue;
        if ((*layer)->rules)
            for (auto it = (*layer)->rules->begin(); it != (*layer)->rules->end(); ++it)
                out.severities.insert(it.key().toUpper(), it.value());
        if (!(*layer)->customRules) continue;
        QSet<QString> seen;
        for (const CustomRuleSpec& rule : *(*layer)->customRules) {
            const QString key = rule.id.toUpper();
            if (seen.contains(key)) {
                out.problems.push_back(u"Custom rule '"_s + rule.id +
                                       u"' is defined twice; the first one is used"_s);
                continue;
            }
            seen.insert(key);
            std::erase_if(out.customRules, [&](const CustomRuleSpec& r) { return r.id.toUpper() == key; });
            out.customRules.push_back(rule);
        }
    }
    return out;
}

AnalysisSeverity AnalysisConfig::severity(const AnalysisRule& rule, bool hasSchema) const {
    const auto it = severities.constFind(rule.id().toUpper());
    return it != severities.constEnd() ? it.value() : rule.defaultSeverity(hasSchema);
}

} // namespace orvek

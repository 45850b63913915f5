#include "Persistence/Trace/NoiseRule.h"

namespace orvek::NoiseRules {

namespace {
constexpr std::array<const char16_t*, allCases.size()> kNames{u"connectionReset", u"toolBackground",
                                                              u"sessionSetup", u"housekeeping"};
} // namespace

QString rawValue(NoiseRule rule) {
    return QString::fromUtf16(kNames[size_t(rule)]);
}

std::optional<NoiseRule> fromRawValue(QStringView raw) {
    for (NoiseRule rule : allCases)
        if (raw == QStringView(kNames[size_t(rule)])) return rule;
    return std::nullopt;
}

const std::set<NoiseRule>& defaultHidden() {
    static const std::set<NoiseRule> rules(allCases.begin(), allCases.end());
    return rules;
}

} // namespace orvek::NoiseRules

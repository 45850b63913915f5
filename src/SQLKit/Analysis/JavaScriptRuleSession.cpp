/*
 * Remembers rules as keys in a set; the lock covers only the set, since keys are built before it.
 */
#include "SQLKit/Analysis/JavaScriptRuleSession.h"

namespace orvek {

QString JavaScriptRuleSession::key(const CustomRuleSpec& rule) {
    // The NUL separates the parts: "A", "BC" and "AB", "C" differ.
    return rule.id.toUpper() + QChar(u'\0') + rule.js.value_or(QString());
}

bool JavaScriptRuleSession::isDisabled(const CustomRuleSpec& rule) const {
    const QString k = key(rule);
    std::lock_guard guard(m_lock);
    return m_disabled.contains(k);
}

void JavaScriptRuleSession::disable(const CustomRuleSpec& rule) {
    QString k = key(rule);
    std::lock_guard guard(m_lock);
    m_disabled.insert(std::move(k));
}

} // namespace orvek

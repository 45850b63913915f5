#pragma once
#include "SQLKit/Analysis/CustomRuleSpec.h"

#include <QSet>
#include <QString>
#include <mutex>

namespace orvek {

// The JavaScript rules switched off after running over their time budget. A rule is known by its
// upper-cased id and its source, so editing the source runs it again. The application keeps one
// for its lifetime and hands it to every editor and folder analysis; a trial run of a rule under
// edit uses a fresh one. Guarded by its own lock: any thread may use it.
class JavaScriptRuleSession {
public:
    JavaScriptRuleSession() = default;
    JavaScriptRuleSession(const JavaScriptRuleSession&) = delete;
    JavaScriptRuleSession& operator=(const JavaScriptRuleSession&) = delete;

    bool isDisabled(const CustomRuleSpec& rule) const;
    void disable(const CustomRuleSpec& rule);

    static QString key(const CustomRuleSpec& rule);

private:
    mutable std::mutex m_lock;
    QSet<QString> m_disabled;
};

} // namespace orvek

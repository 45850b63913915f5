#pragma once
// Feeds a query tab's text to its dialect judgement, judges the latest text again when the rate
// limit put a judgement off, and makes the tab's editor follow a changed verdict (local checks,
// live validation, code analysis). Main thread only.

#include "SQLKit/Dialect/DialectTracker.h"

#include <QString>
#include <QUuid>

#include <chrono>
#include <functional>
#include <map>
#include <memory>

class QTimer;

namespace orvek {

class EditorHub;
class EditorTabModel;

class EditorDialect {
public:
    using Clock = DialectTracker::Clock;

    explicit EditorDialect(EditorHub& hub);
    ~EditorDialect();

    // The clock judgements are timed with, and the real wait for a put-off judgement; tests set both.
    std::function<Clock::time_point()> now = [] { return Clock::now(); };
    std::function<std::chrono::milliseconds(double seconds)> delay = [](double seconds) {
        return std::chrono::milliseconds(qint64(seconds * 1000.0 + 0.5));
    };

    void textChanged(EditorTabModel& tab, const QString& text);
    // Makes the tab's editor follow the tab's verdict.
    void apply(EditorTabModel& tab);
    void remove(const QUuid& id);

    bool isPending(const QUuid& id) const { return m_pending.contains(id); }

private:
    EditorHub& m_hub;
    void judgeLatest(const QUuid& id);

    std::map<QUuid, std::unique_ptr<QTimer>> m_pending;
};

} // namespace orvek

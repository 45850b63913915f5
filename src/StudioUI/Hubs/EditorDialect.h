#pragma once
// Feeds a query tab's text to its dialect judgement, judges the latest text again when the rate
// limit put a judgement off, and makes the tab's editor follow a changed verdict (local checks,
// live validation, code analysis). A long text is sniffed on the thread pool, so neither a tab's
// first show nor an edit of a long script waits for it: the tab keeps its judgement (T-SQL at
// first) until the verdict arrives, and a verdict on a text edited since is dropped, the edit
// having asked for its own. Main thread only.

#include "AppLogic/Dialect/TabDialect.h"
#include "SQLKit/Dialect/DialectTracker.h"
#include "StudioUI/Hubs/DialectSniffing.h"
#include "TextKit/TimeSource.h"

#include <QString>
#include <QUuid>

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>

class QObject;
class QThreadPool;

namespace orvek {

class CodeAnalysisHub;
class EditorMirrors;
class EditorTabList;
class EditorTabModel;
class EditorValidation;
class SQLEditorController;

class EditorDialect {
public:
    using Clock = DialectTracker::Clock;

    // Texts up to this many UTF-16 units are judged at once; sniffing them takes well under a
    // millisecond.
    static constexpr qsizetype judgedAtOnce = 8000;

    // What the judgements read and what follows a changed verdict; all outlive this.
    struct Services {
        // The window's clocks: judgements are timed on its monotonic one, put-off ones wait on it.
        std::shared_ptr<TimeSource> time;
        EditorTabList& tabs;
        // Where long texts are sniffed.
        QThreadPool& checkPool;
        // The editor that follows a verdict: the focused split mirror, else the tab's own.
        EditorMirrors& mirrors;
        std::function<SQLEditorController*(const QUuid& id)> ownEditor;
        EditorValidation& validation;
        CodeAnalysisHub& analysis;
    };

    // `sniffing` none: sniffed on the check pool; else it outlives this.
    EditorDialect(Services services, DialectSniffing* sniffing);
    ~EditorDialect();

    // Judgements are timed with the window's monotonic clock, and a put-off judgement waits on the
    // window's time source.

    void textChanged(EditorTabModel& tab, const QString& text);
    // Makes the tab's editor follow the tab's verdict.
    void apply(EditorTabModel& tab);
    // Forgets the tab's put-off judgement and any verdict still to come for it.
    void remove(const QUuid& id);

    // A judgement of the tab is put off, or its verdict is still to come.
    bool isPending(const QUuid& id) const { return m_pending.contains(id) || m_awaited.contains(id); }

private:
    Services m_services;
    PooledDialectSniffing m_pooled;
    // Sniffs the judged part of a long text away from the main thread, with the check pool.
    DialectSniffing& m_sniffing;
    Clock::time_point now() const;
    void judgeLatest(const QUuid& id);
    void stopWaiting(const QUuid& id);
    void verdict(const QUuid& id, std::uint64_t ticket, const DialectGuess& guess);

    std::map<QUuid, TimeSource::Cancel> m_pending; // the put-off judgements
    // The ticket of the verdict each tab awaits; a verdict with another ticket is stale.
    std::map<QUuid, std::uint64_t> m_awaited;
    std::uint64_t m_lastTicket = 0;
    // Owns the watchers of verdicts on their way, so none arrives once this is gone.
    std::unique_ptr<QObject> m_verdicts;
};

} // namespace orvek

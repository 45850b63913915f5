#include "StudioUI/Hubs/EditorDialect.h"

#include "AppLogic/Workspace/EditorTabList.h"
#include "AppLogic/Workspace/EditorTabModel.h"
#include "OrvekUI/Editor/SQLEditorController.h"
#include "OrvekUI/Editor/WhenReady.h"
#include "SQLKit/Dialect/SQLDialectSniffer.h"
#include "StudioUI/Hubs/CodeAnalysisHub.h"
#include "StudioUI/Hubs/EditorMirrors.h"
#include "StudioUI/Hubs/EditorValidation.h"

#include <QFuture>

namespace orvek {

EditorDialect::EditorDialect(Services services, DialectSniffing* sniffing)
    : m_services(std::move(services))
    , m_sniffing(sniffing ? *sniffing : m_pooled)
    , m_verdicts(std::make_unique<QObject>()) {}

EditorDialect::~EditorDialect() = default;

EditorDialect::Clock::time_point EditorDialect::now() const {
    return Clock::time_point(std::chrono::duration_cast<Clock::duration>(m_services.time->monotonic()));
}

void EditorDialect::textChanged(EditorTabModel& tab, const QString& text) {
    // Whatever comes of this call, a verdict on the text before it is stale.
    stopWaiting(tab.id());
    m_awaited.erase(tab.id());
    const TabDialect::Start start = tab.dialect().startJudging(now(), tab.language());
    if (const auto* deferred = std::get_if<TabDialect::Deferred>(&start)) {
        // The latest text is judged when the wait is over, however many changes come meanwhile. The
        // verdicts' owner goes with this, so the wait never outlives it.
        const QUuid id = tab.id();
        m_pending.emplace(id, m_services.time->schedule(
                                  deferred->seconds, [this, id] { judgeLatest(id); }, m_verdicts.get()));
        return;
    }
    if (!std::holds_alternative<TabDialect::Judge>(start)) return;
    if (text.size() <= judgedAtOnce) {
        if (std::holds_alternative<TabDialect::Changed>(
                tab.dialect().finishJudging(SQLDialectSniffer::detect(text))))
            apply(tab);
        return;
    }
    const std::uint64_t ticket = ++m_lastTicket;
    const QUuid id = tab.id();
    m_awaited[id] = ticket;
    // Only what is judged goes to the pool, as a copy: a worker holding a share of a long text would
    // make the next key copy all of it. One unit past it, so the judged part ends where it would.
    const qsizetype judged = TabDialect::sniffLimit + 1;
    whenReady(m_verdicts.get(),
              m_sniffing.sniff(m_services.checkPool, text.size() > judged ? text.first(judged) : text),
              [this, id, ticket](const DialectGuess& guess) { verdict(id, ticket, guess); });
}

void EditorDialect::verdict(const QUuid& id, std::uint64_t ticket, const DialectGuess& guess) {
    const auto found = m_awaited.find(id);
    if (found == m_awaited.end() || found->second != ticket) return;
    m_awaited.erase(found);
    EditorTabModel* tab = m_services.tabs.tab(id);
    if (!tab) return;
    if (std::holds_alternative<TabDialect::Changed>(tab->dialect().finishJudging(guess))) apply(*tab);
}

void EditorDialect::apply(EditorTabModel& tab) {
    SQLEditorController* controller = m_services.mirrors.focused(tab.id());
    if (!controller) controller = m_services.ownEditor(tab.id());
    if (!controller) return;
    const bool on = tab.dialect().tsqlChecksOn();
    if (controller->localDiagnosticsEnabled() != on) controller->setLocalDiagnosticsEnabled(on);
    m_services.validation.connectionChanged(tab);
    m_services.analysis.configure(tab.id());
}

void EditorDialect::judgeLatest(const QUuid& id) {
    m_pending.erase(id); // it ran: nothing left to cancel
    EditorTabModel* tab = m_services.tabs.tab(id);
    if (!tab) return;
    const SQLEditorController* editor = m_services.ownEditor(id);
    textChanged(*tab, editor ? editor->text() : tab->text());
}

void EditorDialect::stopWaiting(const QUuid& id) {
    const auto found = m_pending.find(id);
    if (found == m_pending.end()) return;
    const TimeSource::Cancel cancel = std::move(found->second);
    m_pending.erase(found);
    cancel();
}

void EditorDialect::remove(const QUuid& id) {
    stopWaiting(id);
    m_awaited.erase(id);
}

} // namespace orvek

/*
 * Each text change goes to the tab's TabDialect, and the outcome picks the path: a changed verdict
 * is applied at once, a deferred one starts a single-shot timer. When that fires, judgeLatest()
 * feeds the current text back through textChanged(), which may defer again. m_pending holds at
 * most one timer per tab id.
 */
#include "StudioUI/Tabs/EditorDialect.h"

#include "AppLogic/Workspace/EditorWindowModel.h"
#include "OrvekUI/Editor/SQLEditorController.h"
#include "StudioUI/Tabs/EditorMirrors.h"
#include "StudioUI/Tabs/EditorValidation.h"
#include "StudioUI/Window/CodeAnalysisHub.h"
#include "StudioUI/Window/EditorControllers.h"
#include "StudioUI/Window/EditorHub.h"

#include <QTimer>

namespace orvek {

EditorDialect::EditorDialect(EditorHub& hub)
    : m_hub(hub) {}

// Defined here because destroying the map's unique_ptrs needs the full QTimer type, which the
// header only forward-declares.
EditorDialect::~EditorDialect() = default;

void EditorDialect::textChanged(EditorTabModel& tab, const QString& text) {
    // Also makes room for the emplace below, which would not replace an existing entry.
    remove(tab.id());
    const TabDialect::Outcome outcome = tab.dialect().textChanged(text, now(), tab.language());
    if (const auto* deferred = std::get_if<TabDialect::Deferred>(&outcome)) {
        // The latest text is judged when the wait is over, however many changes come meanwhile.
        auto timer = std::make_unique<QTimer>();
        timer->setSingleShot(true);
        timer->setInterval(delay(deferred->seconds));
        // The id is captured, not the tab, so a tab closed during the wait is looked up and found
        // missing.
        const QUuid id = tab.id();
        QObject::connect(timer.get(), &QTimer::timeout, timer.get(), [this, id] { judgeLatest(id); });
        timer->start();
        m_pending.emplace(id, std::move(timer));
    } else if (std::holds_alternative<TabDialect::Changed>(outcome)) {
        apply(tab);
    }
}

void EditorDialect::apply(EditorTabModel& tab) {
    SQLEditorController* controller = m_hub.mirrors().focused(tab.id());
    if (!controller) controller = m_hub.controllers().own(tab.id());
    if (!controller) return;
    const bool on = tab.dialect().tsqlChecksOn();
    // Only the switch is skipped when already right; validation and analysis are told on every
    // call.
    if (controller->localDiagnosticsEnabled() != on) controller->setLocalDiagnosticsEnabled(on);
    m_hub.validation().connectionChanged(tab);
    m_hub.analysis().configure(tab.id());
}

void EditorDialect::judgeLatest(const QUuid& id) {
    // Deleting the timer from inside its own signal waits for the event loop.
    if (const auto found = m_pending.find(id); found != m_pending.end()) {
        // The entry must be gone before textChanged() below, whose remove() would destroy the
        // timer while it is still emitting.
        found->second.release()->deleteLater();
        m_pending.erase(found);
    }
    EditorTabModel* tab = m_hub.model().tab(id);
    if (!tab) return;
    const SQLEditorController* editor = m_hub.controllers().own(id);
    textChanged(*tab, editor ? editor->text() : tab->text());
}

void EditorDialect::remove(const QUuid& id) {
    const auto found = m_pending.find(id);
    if (found == m_pending.end()) return;
    std::unique_ptr<QTimer> timer = std::move(found->second);
    m_pending.erase(found);
    timer->stop();
}

} // namespace orvek

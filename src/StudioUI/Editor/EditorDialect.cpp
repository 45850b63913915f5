/*
 * Passes a tab's text to its dialect judgement and, when the outcome is a change, brings the
 * editor's checks, validation and analysis into line. A judgement can be deferred; it then waits
 * in a coroutine whose stop source sits in m_pending under the tab's id, and a newer edit cancels
 * it.
 */
#include "StudioUI/Editor/EditorDialect.h"

#include "AppLogic/Workspace/EditorWindowModel.h"
#include "StudioUI/Editor/CodeAnalysisHub.h"
#include "StudioUI/Editor/EditorControllers.h"
#include "StudioUI/Editor/EditorHub.h"
#include "StudioUI/Editor/EditorMarks.h"
#include "StudioUI/Editor/EditorMirrors.h"
#include "StudioUI/Editor/EditorValidation.h"

#include <QPointer>

#include <qcoro/qcorotimer.h>

namespace orvek {

namespace {

// The put-off judgement of one tab: after the wait, unless cancelled and while the tab lives, the
// tab's latest text is judged.
QCoro::Task<> judgeLater(QPointer<EditorHub> hub, QPointer<EditorTabModel> tab,
                         std::chrono::milliseconds wait, std::stop_token token) {
    co_await QCoro::sleepFor(wait);
    if (token.stop_requested() || !hub || !tab) co_return;
    EditorDialect& dialect = hub->dialect();
    dialect.remove(tab->id());
    // The text is read after the wait, from the tab's own editor if it has one, so edits made
    // meanwhile count.
    const SQLEditorController* editor = hub->controllers().own(tab->id());
    const QString text = editor ? editor->text() : tab->text();
    dialect.textChanged(*tab, text);
}

} // namespace

EditorDialect::EditorDialect(EditorHub& hub)
    : m_hub(hub) {}

// Waiting coroutines outlive this object, so they are told to stop before they could use it.
EditorDialect::~EditorDialect() {
    for (auto& [id, pending] : m_pending)
        pending.request_stop();
}

void EditorDialect::textChanged(EditorTabModel& tab, const QString& text) {
    // Cancelling first leaves at most one wait per tab and frees the id for the emplace below,
    // which wouldn't replace an existing entry.
    remove(tab.id());
    const TabDialect::Outcome outcome = tab.dialect().textChanged(text, now(), tab.language());
    if (const auto* deferred = std::get_if<TabDialect::Deferred>(&outcome)) {
        std::stop_source source;
        const std::stop_token token = source.get_token();
        m_pending.emplace(tab.id(), std::move(source));
        judgeLater(QPointer<EditorHub>(&m_hub), QPointer<EditorTabModel>(&tab), delay(deferred->seconds),
                   token);
    } else if (std::holds_alternative<TabDialect::Changed>(outcome)) {
        apply(tab);
    }
}

void EditorDialect::apply(EditorTabModel& tab) {
    // The focused mirror comes before the tab's own editor; with neither, nothing is applied.
    SQLEditorController* controller = m_hub.mirrors().focused(tab.id());
    if (!controller) controller = m_hub.controllers().own(tab.id());
    if (!controller) return;
    const bool on = tab.dialect().tsqlChecksOn();
    if (EditorMarks::localDiagnosticsEnabled(*controller) != on)
        EditorMarks::setLocalDiagnosticsEnabled(*controller, on);
    m_hub.validation().connectionChanged(tab);
    m_hub.analysis().configure(tab.id());
}

void EditorDialect::remove(const QUuid& id) {
    const auto found = m_pending.find(id);
    if (found == m_pending.end()) return;
    // Erasing the source alone wouldn't stop the coroutine, which holds its own token.
    found->second.request_stop();
    m_pending.erase(found);
}

} // namespace orvek

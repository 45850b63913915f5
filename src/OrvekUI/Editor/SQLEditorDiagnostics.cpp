// What the pane does with its problems beyond keeping them (EditorProblems) and drawing them
// (EditorRenderer): what follows a change of them, and the problem keys.
#include "OrvekUI/Editor/EditorKeyChord.h"
#include "OrvekUI/Editor/SQLEditorControllerPrivate.h"
#include "OrvekUI/Editor/SQLTextView.h"

#include <QKeyEvent>
#include <QPointer>
#include <QTimer>

namespace orvek {

void SQLEditorControllerPrivate::problemsChanged() {
    m_renderer->fillRunIndicators();
    m_view->viewport()->update();
    scheduleTooltipRefresh();
    Q_EMIT diagnosticsDidChange();
    EditorDiagnosticsState& state = m_problems->state();
    const quint64 request = ++state.assistRequest;
    QPointer<SQLEditorControllerPrivate> self(this);
    QTimer::singleShot(m_delays.assistMs, this, [self, request] {
        if (self && self->m_problems->state().assistRequest == request) self->m_aids->update();
    });
}

bool SQLEditorControllerPrivate::handleDiagnosticsKey(const QKeyEvent& event) {
    const auto chord = EditorKeyChord::fromEvent(event);
    if (!chord) return false;
    const auto command = keymap().command(*chord, KeyCommandScope::editor);
    if (command == KeyCommand::nextProblem || command == KeyCommand::previousProblem)
        return perform(*command);
    return false;
}

} // namespace orvek

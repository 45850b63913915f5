// What the pane does with its problems beyond keeping them (EditorProblems) and drawing them
// (EditorRenderer): the run errors' fill, what follows a change of them, and the problem keys.
#include "OrvekUI/Editor/EditorKeyChord.h"
#include "OrvekUI/Editor/SQLEditorControllerPrivate.h"
#include "OrvekUI/Editor/SQLTextView.h"
#include "OrvekUI/Editor/ScintillaCall.h"

#include <QKeyEvent>
#include <QPointer>
#include <QTimer>

namespace orvek {

using Sci = QsciScintillaBase;

std::vector<TextRange> SQLEditorControllerPrivate::runErrorFills() const {
    std::vector<TextRange> fills;
    const int indicator = runIndicator();
    const qint64 length = m_positions.byteLength();
    for (qint64 at = 0; at < length;) {
        const qint64 end = sci(m_view, Sci::SCI_INDICATOREND, indicator, at);
        if (sci(m_view, Sci::SCI_INDICATORVALUEAT, indicator, at) != 0)
            fills.push_back({m_positions.offset(at), m_positions.offset(end)});
        if (end <= at) break;
        at = end;
    }
    return fills;
}

void SQLEditorControllerPrivate::problemsChanged() {
    fillRunIndicators();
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

// What the pane does with its problems beyond keeping them (EditorProblems): the run errors'
// fill, the problem keys, the gutter's width and the tool tips.
#include "OrvekUI/Editor/EditorKeyChord.h"
#include "OrvekUI/Editor/GutterLayout.h"
#include "OrvekUI/Editor/SQLEditorControllerPrivate.h"
#include "OrvekUI/Editor/SQLTextView.h"
#include "OrvekUI/Editor/ScintillaCall.h"

#include <QKeyEvent>
#include <QPointer>
#include <QTimer>

#include <map>

using namespace Qt::Literals::StringLiterals;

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

// ---- Gutter width ----

void SQLEditorControllerPrivate::setShowLineNumbers(bool on) {
    if (on == m_showLineNumbers) return;
    m_showLineNumbers = on;
    m_gutterWidth = -1;
    updateGutterWidth();
}

int SQLEditorControllerPrivate::gutterWidth() const {
    if (!m_showLineNumbers) return 0;
    int width = 0;
    for (int margin = 0; margin < 3; ++margin)
        width += int(sci(m_view, Sci::SCI_GETMARGINWIDTHN, margin));
    return width;
}

void SQLEditorControllerPrivate::updateGutterWidth() {
    const bool icons = runsSQL();
    // A text coming in by wrapped stretches has its numbers' width from the start: each change of
    // it narrows the text and has Scintilla wrap every line again.
    const GutterLayout layout(icons ? qMax(m_document->lexCache().lineCount(), m_gutterLinesComing) : 1,
                              icons);
    const int width = m_showLineNumbers ? layout.width : 0;
    if (width == m_gutterWidth) return;
    m_gutterWidth = width;
    // Two symbol margins (the run-error icon, then the lightbulb's second place) and the numbers.
    const int first = m_showLineNumbers && icons ? 15 : 0;
    const int second = m_showLineNumbers && icons ? layout.iconsWidth - 15 : 0;
    sci(m_view, Sci::SCI_SETMARGINWIDTHN, 0, first);
    sci(m_view, Sci::SCI_SETMARGINWIDTHN, 1, second);
    sci(m_view, Sci::SCI_SETMARGINWIDTHN, 2, width - first - second);
    m_view->viewport()->update();
}

// ---- Tool tips ----

void SQLEditorControllerPrivate::scheduleTooltipRefresh() {
    if (m_problems->state().tipRefreshPending) return;
    m_problems->state().tipRefreshPending = true;
    QPointer<SQLEditorControllerPrivate> self(this);
    QTimer::singleShot(0, this, [self] {
        if (self) self->refreshTooltips();
    });
}

void SQLEditorControllerPrivate::refreshTooltips() {
    m_problems->state().tipRefreshPending = false;
    std::vector<TipArea> textAreas;
    for (const SQLDiagnostic& d : diagnostics(m_view->viewport()->rect())) {
        const QString tip = EditorDiagnosticsState::tipText(d, &SQLEditorControllerPrivate::ruleTitle);
        for (const QRect& r : diagnosticRects(d.range))
            textAreas.push_back({r, tip});
    }
    std::vector<TipArea> rulerAreas;
    if (m_showLineNumbers && runsSQL()) {
        std::map<qsizetype, QString> byLine;
        const std::vector<qsizetype>& numbers = m_problems->lineNumbers();
        const auto& all = diagnostics();
        for (size_t i = 0; i < numbers.size(); ++i) {
            const SQLDiagnostic& d = all[i];
            if (d.source != SQLDiagnostic::Source::run) continue;
            QString& tip = byLine[numbers[i]];
            tip += (tip.isEmpty() ? QString() : u"\n"_s) +
                   EditorDiagnosticsState::tipText(d, &SQLEditorControllerPrivate::ruleTitle);
        }
        for (const LineLabel& label : lineLabels()) {
            const auto found = byLine.find(label.number - 1);
            if (found != byLine.end())
                rulerAreas.push_back({QRect(0, label.y, 16, label.height), found->second});
        }
    }
    m_problems->state().textTipRects = std::move(textAreas);
    m_problems->state().rulerTipRects = std::move(rulerAreas);
}

QString SQLEditorControllerPrivate::toolTipAt(QPoint p) const {
    const bool inGutter = p.x() < gutterWidth();
    QString tip = EditorDiagnosticsState::tipAt(
        inGutter ? m_problems->state().rulerTipRects : m_problems->state().textTipRects, p);
    if (!tip.isEmpty() || inGutter || !runsSQL()) return tip;
    // A value whose chip found no room names its column here.
    const qint64 position = sci(m_view, Sci::SCI_POSITIONFROMPOINTCLOSE, p.x(), p.y());
    if (position < 0) return tip;
    const qsizetype at = m_positions.offset(position);
    if (std::optional<QString> column = m_aids->hintAt(at)) return *column;
    return tip;
}

} // namespace orvek

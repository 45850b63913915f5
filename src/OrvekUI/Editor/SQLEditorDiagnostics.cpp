// The editor's problems: the per-source state, the local checks and code analysis after edits,
// problem navigation, the gutter's width, the strip and counter, and the tool tips.
#include "OrvekUI/Editor/DiagnosticsStrip.h"
#include "OrvekUI/Editor/EditorKeyChord.h"
#include "OrvekUI/Editor/FindBar.h"
#include "OrvekUI/Editor/GutterLayout.h"
#include "OrvekUI/Editor/LongLineView.h"
#include "OrvekUI/Editor/ProblemCounterView.h"
#include "OrvekUI/Editor/SQLEditorControllerPrivate.h"
#include "OrvekUI/Editor/SQLTextView.h"
#include "OrvekUI/Editor/ScintillaCall.h"
#include "OrvekUI/Editor/WhenReady.h"
#include "OrvekUI/Modal/Modal.h"
#include "SQLKit/Diagnostics/SQLDiagnostics.h"
#include "SQLKit/Lexing/EditorText.h"

#include <QKeyEvent>
#include <QScrollBar>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <limits>
#include <memory>

using namespace Qt::Literals::StringLiterals;

namespace orvek {

using Sci = QsciScintillaBase;

namespace {

const std::vector<SQLDiagnostic> noDiagnostics;

} // namespace

void SQLEditorControllerPrivate::setDiagnostics(std::vector<SQLDiagnostic> list,
                                                SQLDiagnostic::Source source) {
    m_diagnostics.set(std::move(list), source);
}

const std::vector<SQLDiagnostic>& SQLEditorControllerPrivate::diagnostics() const {
    m_document->applyPendingInsert(); // problems move with each edit
    return runsSQL() ? m_diagnostics.all() : noDiagnostics;
}

quint64 SQLEditorControllerPrivate::diagnosticsRevision() const {
    m_document->applyPendingInsert();
    return m_diagnostics.revision;
}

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

std::vector<qsizetype> SQLEditorControllerPrivate::runErrorLines() {
    return runErrorLines(std::numeric_limits<qsizetype>::min(), std::numeric_limits<qsizetype>::max());
}

std::vector<qsizetype> SQLEditorControllerPrivate::runErrorLines(qsizetype first, qsizetype last) {
    std::vector<qsizetype> lines;
    const std::vector<qsizetype>& numbers = diagnosticLineNumbers();
    const auto& all = diagnostics();
    // Problems are kept in range order, so their lines ascend and those on the lines asked for are
    // found by halving; should they ever not ascend, every problem is read.
    auto from = numbers.begin();
    auto to = numbers.end();
    if (std::is_sorted(numbers.begin(), numbers.end())) {
        from = std::lower_bound(numbers.begin(), numbers.end(), first);
        to = std::upper_bound(from, numbers.end(), last);
    }
    for (auto it = from; it != to; ++it)
        if (*it >= first && *it <= last &&
            all[size_t(it - numbers.begin())].source == SQLDiagnostic::Source::run &&
            std::find(lines.begin(), lines.end(), *it) == lines.end())
            lines.push_back(*it);
    std::sort(lines.begin(), lines.end());
    return lines;
}

const std::vector<qsizetype>& SQLEditorControllerPrivate::diagnosticLineNumbers() {
    static const std::vector<qsizetype> none;
    const auto& all = diagnostics();
    if (all.empty()) return none;
    if (m_diagnostics.linesStale || m_diagnostics.lines.size() != all.size()) {
        const LineLexCache& cache = m_document->lexCache();
        m_diagnostics.lines.clear();
        m_diagnostics.lines.reserve(all.size());
        for (const SQLDiagnostic& d : all)
            m_diagnostics.lines.push_back(cache.lineContaining(d.range.start));
        m_diagnostics.linesStale = false;
    }
    return m_diagnostics.lines;
}

std::vector<std::pair<SQLDiagnostic, qsizetype>> SQLEditorControllerPrivate::diagnosticLines() {
    std::vector<std::pair<SQLDiagnostic, qsizetype>> result;
    const std::vector<qsizetype>& numbers = diagnosticLineNumbers();
    const auto& all = diagnostics();
    result.reserve(numbers.size());
    for (size_t i = 0; i < numbers.size(); ++i)
        result.emplace_back(all[i], numbers[i]);
    return result;
}

void SQLEditorControllerPrivate::diagnosticsDidEdit(TextRange edited, qsizetype delta) {
    ++m_diagnostics.generation;
    m_diagnostics.edit(edited, delta);
    m_diagnostics.linesStale = true;
    m_view->viewport()->update();
    if (!m_diagnostics.gutterUpdatePending) {
        // Many edits in one turn of the event loop cost one width update.
        m_diagnostics.gutterUpdatePending = true;
        QTimer::singleShot(0, this, [this] {
            m_diagnostics.gutterUpdatePending = false;
            updateGutterWidth();
        });
    }
    scheduleLocalDiagnostics(m_delays.localMs);
}

void SQLEditorControllerPrivate::diagnosticsChanged() {
    installDiagnosticViews();
    layoutDiagnosticViews(); // the scroll bar may have come or gone with the text
    fillRunIndicators();
    m_view->viewport()->update();
    if (m_diagnostics.marks) m_diagnostics.marks->update();
    if (m_diagnostics.counter) {
        int errors = 0, warnings = 0;
        for (const SQLDiagnostic& d : diagnostics()) {
            if (d.severity == SQLDiagnostic::Severity::error) ++errors;
            if (d.severity == SQLDiagnostic::Severity::warning) ++warnings;
        }
        m_diagnostics.counter->update(errors, warnings);
    }
    scheduleTooltipRefresh();
    Q_EMIT diagnosticsDidChange();
    const quint64 request = ++m_diagnostics.assistRequest;
    QPointer<SQLEditorControllerPrivate> self(this);
    QTimer::singleShot(m_delays.assistMs, this, [self, request] {
        if (self && self->m_diagnostics.assistRequest == request) self->updateAssists();
    });
}

// ---- Local checks and code analysis ----

QThreadPool* SQLEditorControllerPrivate::checkThreads() const {
    return m_checkPool ? m_checkPool.data() : QThreadPool::globalInstance();
}

void SQLEditorControllerPrivate::setLocalDiagnosticsEnabled(bool on) {
    m_diagnostics.localEnabled = on;
    if (on) {
        scheduleLocalDiagnostics(0);
    } else {
        ++m_diagnostics.localRequest;
        m_diagnostics.set({}, SQLDiagnostic::Source::local);
    }
}

void SQLEditorControllerPrivate::recheckDiagnostics() {
    scheduleLocalDiagnostics(0);
}

void SQLEditorControllerPrivate::scheduleLocalDiagnostics(int delayMs) {
    scheduleAnalysis(delayMs);
    const quint64 request = ++m_diagnostics.localRequest;
    if (!runsSQL() || !m_diagnostics.localEnabled || text().size() > maxCheckedLength) {
        m_diagnostics.set({}, SQLDiagnostic::Source::local);
        return;
    }
    const quint64 generation = m_diagnostics.generation;
    QPointer<SQLEditorControllerPrivate> self(this);
    // The text is read when the check starts, not kept shared while the delay runs: every keystroke
    // meanwhile would copy it whole. A newer edit makes a newer request, so it is the same text.
    QTimer::singleShot(delayMs, this, [self, request, generation] {
        if (!self || self->m_diagnostics.localRequest != request) return;
        // A check still running for an older text is let end first; this one then reads the text.
        self->m_localFlight.start([self, request, generation] {
            if (self->m_diagnostics.localRequest != request) return false;
            auto schema = self->completionContext().schema;
            // The list comes back held, so that handing it over moves it instead of copying every problem.
            auto check = [text = self->text(), schema = std::move(schema)]() mutable {
                EditorDocument::unshare(text);
                return std::make_shared<std::vector<SQLDiagnostic>>(
                    SQLDiagnostics::local(text, std::move(schema)));
            };
            whenReady(self.data(), QtConcurrent::run(self->checkThreads(), std::move(check)),
                      [self, request, generation](const std::shared_ptr<std::vector<SQLDiagnostic>>& found) {
                          self->m_localFlight.finished();
                          if (self->m_diagnostics.localRequest != request ||
                              self->m_diagnostics.generation != generation || !self->runsSQL())
                              return;
                          self->m_diagnostics.set(std::move(*found), SQLDiagnostic::Source::local);
                      });
            return true;
        });
    });
}

void SQLEditorControllerPrivate::setCodeAnalysis(EditorDiagnosticsState::Analyze analyze) {
    m_diagnostics.analyze = std::move(analyze);
    scheduleAnalysis(0);
}

void SQLEditorControllerPrivate::scheduleAnalysis(int delayMs) {
    const quint64 request = ++m_diagnostics.analysisRequest;
    if (!runsSQL() || !m_diagnostics.analyze || text().size() > maxCheckedLength) {
        m_diagnostics.set({}, SQLDiagnostic::Source::analysis);
        return;
    }
    const quint64 generation = m_diagnostics.generation;
    QPointer<SQLEditorControllerPrivate> self(this);
    QTimer::singleShot(delayMs, this, [self, request, generation, analyze = m_diagnostics.analyze] {
        if (!self || self->m_diagnostics.analysisRequest != request) return;
        // As the local check: one run at a time, the newest request next.
        self->m_analysisFlight.start([self, request, generation, analyze] {
            if (self->m_diagnostics.analysisRequest != request) return false;
            auto schema = self->completionContext().schema;
            auto run = [analyze, text = self->text(), schema = std::move(schema)]() mutable {
                EditorDocument::unshare(text);
                return std::make_shared<std::vector<SQLDiagnostic>>(analyze(text, std::move(schema)));
            };
            whenReady(self.data(), QtConcurrent::run(self->checkThreads(), std::move(run)),
                      [self, request, generation](const std::shared_ptr<std::vector<SQLDiagnostic>>& found) {
                          self->m_analysisFlight.finished();
                          if (self->m_diagnostics.analysisRequest != request ||
                              self->m_diagnostics.generation != generation || !self->runsSQL() ||
                              !self->m_diagnostics.analyze)
                              return;
                          self->m_diagnostics.set(std::move(*found), SQLDiagnostic::Source::analysis);
                      });
            return true;
        });
    });
}

// ---- Navigation ----

bool SQLEditorControllerPrivate::goToProblem(bool forward) {
    const qsizetype caret = selection().start;
    const auto found = SQLDiagnostics::next(caret, diagnostics(), forward);
    if (!found) {
        Modal::beep();
        return false;
    }
    setSelection({found->range.start, found->range.start});
    const qsizetype length = qMax<qsizetype>(1, found->range.length());
    const TextRange flash{found->range.start, qMin(found->range.start + length, text().size())};
    // Show the whole problem: its end first, then its start, so a long one shows from its start.
    if (!longLineView())
        sci(m_view, Sci::SCI_SCROLLRANGE, m_positions.position(flash.start), m_positions.position(flash.end));
    if (m_view->window()) m_view->setFocus();
    m_flash = flash;
    const quint64 request = ++m_flashRequest;
    m_view->viewport()->update();
    QPointer<SQLEditorControllerPrivate> self(this);
    QTimer::singleShot(m_delays.flashMs, this, [self, request] {
        if (!self || self->m_flashRequest != request) return;
        self->m_flash.reset();
        self->m_view->viewport()->update();
    });
    return true;
}

bool SQLEditorControllerPrivate::handleDiagnosticsKey(const QKeyEvent& event) {
    const auto chord = EditorKeyChord::fromEvent(event);
    if (!chord) return false;
    const auto command = keymap().command(*chord, KeyCommandScope::editor);
    if (command == KeyCommand::nextProblem || command == KeyCommand::previousProblem)
        return perform(*command);
    return false;
}

// ---- Gutter width, strip, counter ----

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

void SQLEditorControllerPrivate::installDiagnosticViews() {
    if (m_diagnostics.viewsInstalled) return;
    m_diagnostics.viewsInstalled = true;
    m_diagnostics.marks = new DiagnosticsStrip(this, m_view);
    auto* counter = new ProblemCounterView(m_view);
    connect(counter, &ProblemCounterView::moveRequested, this,
            [this](bool forward) { goToProblem(forward); });
    m_diagnostics.counter = counter;
    layoutDiagnosticViews();
    m_diagnostics.marks->show();
    connect(m_view->verticalScrollBar(), &QScrollBar::valueChanged, this,
            [this] { scheduleTooltipRefresh(); });
    connect(m_view->horizontalScrollBar(), &QScrollBar::valueChanged, this,
            [this] { scheduleTooltipRefresh(); });
}

DiagnosticsStrip* SQLEditorControllerPrivate::scrollerMarks() const {
    return m_diagnostics.marks;
}

ProblemCounterView* SQLEditorControllerPrivate::problemCounter() const {
    return m_diagnostics.counter;
}

void SQLEditorControllerPrivate::layoutDiagnosticViews() {
    if (!m_diagnostics.marks) return;
    const QRect area = m_view->viewport()->geometry();
    const QScrollBar* bar = m_view->verticalScrollBar();
    const int barWidth = bar && bar->isVisible() ? bar->width() : 0;
    const int w = qMax(barWidth, int(DiagnosticsStrip::minimumWidth));
    const int right = m_view->width() - (barWidth ? 0 : m_view->frameWidth());
    // The long-line note spans the top of the text with its Edit Anyway button at its right end:
    // the marks and the counter stand below it.
    const int below = longLineView() ? longLineView()->noteHeight(area.width()) : 0;
    m_diagnostics.marks->setGeometry(right - w, area.top() + below, w, std::max(0, area.height() - below));
    m_diagnostics.marks->raise();
    if (ProblemCounterView* counter = m_diagnostics.counter) {
        const QSize fit = counter->sizeHint();
        // The find bar floats in the same corner: while it is open the counter stands below it, so
        // neither covers the other's buttons.
        int top = area.top() + below + 4;
        if (const auto* bar = m_view->findChild<FindBar*>(QString(), Qt::FindDirectChildrenOnly);
            bar && !bar->isHidden())
            top = std::max(top, bar->geometry().bottom() + 1 + 4);
        counter->setGeometry(right - w - fit.width() - 6, top, fit.width(), fit.height());
        counter->raise();
    }
    scheduleTooltipRefresh();
}

// ---- Tool tips ----

void SQLEditorControllerPrivate::scheduleTooltipRefresh() {
    if (m_diagnostics.tipRefreshPending) return;
    m_diagnostics.tipRefreshPending = true;
    QPointer<SQLEditorControllerPrivate> self(this);
    QTimer::singleShot(0, this, [self] {
        if (self) self->refreshTooltips();
    });
}

void SQLEditorControllerPrivate::refreshTooltips() {
    m_diagnostics.tipRefreshPending = false;
    std::vector<TipArea> textAreas;
    for (const SQLDiagnostic& d : diagnostics(m_view->viewport()->rect())) {
        const QString tip = EditorDiagnosticsState::tipText(d, &SQLEditorControllerPrivate::ruleTitle);
        for (const QRect& r : diagnosticRects(d.range))
            textAreas.push_back({r, tip});
    }
    std::vector<TipArea> rulerAreas;
    if (m_showLineNumbers && runsSQL()) {
        std::map<qsizetype, QString> byLine;
        const std::vector<qsizetype>& numbers = diagnosticLineNumbers();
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
    m_diagnostics.textTipRects = std::move(textAreas);
    m_diagnostics.rulerTipRects = std::move(rulerAreas);
}

QString SQLEditorControllerPrivate::toolTipAt(QPoint p) const {
    const bool inGutter = p.x() < gutterWidth();
    QString tip =
        EditorDiagnosticsState::tipAt(inGutter ? m_diagnostics.rulerTipRects : m_diagnostics.textTipRects, p);
    if (!tip.isEmpty() || inGutter || !runsSQL()) return tip;
    // A value whose chip found no room names its column here.
    const qint64 position = sci(m_view, Sci::SCI_POSITIONFROMPOINTCLOSE, p.x(), p.y());
    if (position < 0) return tip;
    const qsizetype at = m_positions.offset(position);
    for (const qsizetype character : {at - 1, at - 2}) {
        const auto found = m_hints.find(character);
        if (found == m_hints.end()) continue;
        return found->second;
    }
    return tip;
}

} // namespace orvek

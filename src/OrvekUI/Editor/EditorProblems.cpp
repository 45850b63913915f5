/*
 * Keeps one pane's problems in step with its text: an edit moves the lists at once, then a local
 * check and a code analysis run again in the background. Both passes take a request number, wait
 * on a timer, take their own single-flight slot and run on a pool thread; back on the main thread
 * a result is stored only if no newer request or edit has come. The object listens to its own
 * m_state, so a merge comes back through diagnosticsChanged, which refreshes the strip, the
 * counter and then the client. Readers go through all(), which takes in a pending edit first, so
 * ranges match the text they are read against.
 */
#include "OrvekUI/Editor/EditorProblems.h"

#include "OrvekUI/Editor/DiagnosticsStrip.h"
#include "OrvekUI/Editor/EditorDocument.h"
#include "OrvekUI/Editor/FindBar.h"
#include "OrvekUI/Editor/LongLineView.h"
#include "OrvekUI/Editor/ProblemCounterView.h"
#include "OrvekUI/Editor/SQLTextView.h"
#include "OrvekUI/Editor/ScintillaCall.h"
#include "OrvekUI/Editor/Utf16Positions.h"
#include "OrvekUI/Editor/WhenReady.h"
#include "OrvekUI/Modal/Modal.h"
#include "SQLKit/Diagnostics/SQLDiagnostics.h"
#include "SQLKit/Lexing/LineLexCache.h"

#include <QPointer>
#include <QScrollBar>
#include <QThreadPool>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <limits>

namespace orvek {

using Sci = QsciScintillaBase;

namespace {

// all() returns a reference, so its empty answer needs an object that outlives the call.
const std::vector<SQLDiagnostic> noProblems;

} // namespace

EditorProblems::EditorProblems(Client& client, SQLTextView& view, const Utf16Positions& positions)
    : m_client(client)
    , m_view(view)
    , m_positions(positions) {
    m_state.listener = this;
}

EditorProblems::~EditorProblems() = default;

void EditorProblems::set(std::vector<SQLDiagnostic> list, SQLDiagnostic::Source source) {
    m_state.set(std::move(list), source);
}

// The reference is into the state's current list, which a later merge replaces: code that must
// read it across a merge holds sharedAll() instead. For another language only the answer is empty;
// the call itself clears nothing.
const std::vector<SQLDiagnostic>& EditorProblems::all() const {
    m_client.takeInPendingEdit(); // problems move with each edit
    return m_client.runsSQL() ? m_state.all() : noProblems;
}

quint64 EditorProblems::revision() const {
    m_client.takeInPendingEdit();
    return m_state.revision;
}

qsizetype EditorProblems::lineCount() const {
    return m_client.lexCache().lineCount();
}

std::vector<qsizetype> EditorProblems::runErrorLines() {
    return runErrorLines(std::numeric_limits<qsizetype>::min(), std::numeric_limits<qsizetype>::max());
}

std::vector<qsizetype> EditorProblems::runErrorLines(qsizetype first, qsizetype last) {
    std::vector<qsizetype> found;
    const std::vector<qsizetype>& numbers = lineNumbers();
    const auto& problems = all();
    // Problems are kept in range order, so their lines ascend and those on the lines asked for are
    // found by halving; should they ever not ascend, every problem is read.
    auto from = numbers.begin();
    auto to = numbers.end();
    if (std::is_sorted(numbers.begin(), numbers.end())) {
        from = std::lower_bound(numbers.begin(), numbers.end(), first);
        to = std::upper_bound(from, numbers.end(), last);
    }
    // The bounds are tested again because in the unsorted case the loop covers the whole list. The
    // search of `found` keeps a line with several run errors from being listed twice.
    for (auto it = from; it != to; ++it)
        if (*it >= first && *it <= last &&
            problems[size_t(it - numbers.begin())].source == SQLDiagnostic::Source::run &&
            std::find(found.begin(), found.end(), *it) == found.end())
            found.push_back(*it);
    // Callers count on ascending lines: the gutter's paint looks each label up in this list with a
    // binary search.
    std::sort(found.begin(), found.end());
    return found;
}

const std::vector<qsizetype>& EditorProblems::lineNumbers() {
    static const std::vector<qsizetype> none;
    const auto& problems = all();
    if (problems.empty()) return none;
    if (m_state.linesStale || m_state.lines.size() != problems.size()) {
        const LineLexCache& cache = m_client.lexCache();
        m_state.lines.clear();
        m_state.lines.reserve(problems.size());
        for (const SQLDiagnostic& d : problems)
            m_state.lines.push_back(cache.lineContaining(d.range.start));
        m_state.linesStale = false;
    }
    return m_state.lines;
}

std::vector<std::pair<SQLDiagnostic, qsizetype>> EditorProblems::lines() {
    std::vector<std::pair<SQLDiagnostic, qsizetype>> result;
    // lineNumbers() has taken in any pending edit by now, so the all() after it gives the list
    // these lines were made from.
    const std::vector<qsizetype>& numbers = lineNumbers();
    const auto& problems = all();
    result.reserve(numbers.size());
    for (size_t i = 0; i < numbers.size(); ++i)
        result.emplace_back(problems[i], numbers[i]);
    return result;
}

// The generation must go up before scheduleLocal at the end, which copies it into the new
// requests: raised after, every check would find itself out of date on its return and its problems
// would be dropped.
void EditorProblems::didEdit(TextRange edited, qsizetype delta) {
    ++m_state.generation;
    m_state.edit(edited, delta);
    m_state.linesStale = true;
    m_view.viewport()->update();
    if (!m_state.gutterUpdatePending) {
        // Many edits in one turn of the event loop cost one width update.
        m_state.gutterUpdatePending = true;
        QTimer::singleShot(0, this, [this] {
            m_state.gutterUpdatePending = false;
            m_client.updateGutterWidth();
        });
    }
    scheduleLocal(m_client.delays().localMs);
}

void EditorProblems::diagnosticsChanged() {
    installViews();
    layoutViews(); // the scroll bar may have come or gone with the text
    if (m_state.marks) m_state.marks->update();
    if (m_state.counter) {
        int errors = 0, warnings = 0;
        // Problems of severity info count in neither number.
        for (const SQLDiagnostic& d : all()) {
            if (d.severity == SQLDiagnostic::Severity::error) ++errors;
            if (d.severity == SQLDiagnostic::Severity::warning) ++warnings;
        }
        m_state.counter->update(errors, warnings);
    }
    m_client.problemsChanged();
}

// ---- Local checks and code analysis ----

QThreadPool* EditorProblems::checkThreads() const {
    QThreadPool* pool = m_client.checkPool();
    return pool ? pool : QThreadPool::globalInstance();
}

void EditorProblems::setLocalEnabled(bool on) {
    m_state.localEnabled = on;
    if (on) {
        scheduleLocal(0);
    } else {
        // Makes a check that is waiting or running out of date; otherwise its result would put
        // problems back after they are cleared here.
        ++m_state.localRequest;
        m_state.set({}, SQLDiagnostic::Source::local);
    }
}

// Starts both delayed passes over, the analysis under a number of its own. Each call outdates the
// one before: with a delay of 300 ms and edits at 0, 100 and 200 ms, the timers fire at 300, 400
// and 500 ms and only the last still holds the current number.
void EditorProblems::scheduleLocal(int delayMs) {
    scheduleAnalysis(delayMs);
    const quint64 request = ++m_state.localRequest;
    // A text of exactly maxCheckedLength units is still checked. Past that, or with the check off,
    // the old list is cleared at once instead of staying beside a text nobody checks. The analysis
    // was scheduled above, so switching the local check off does not stop it.
    if (!m_client.runsSQL() || !m_state.localEnabled || m_client.text().size() > maxCheckedLength) {
        m_state.set({}, SQLDiagnostic::Source::local);
        return;
    }
    const quint64 generation = m_state.generation;
    QPointer<EditorProblems> self(this);
    // The text is read when the check starts, not kept shared while the delay runs: every keystroke
    // meanwhile would copy it whole. A newer edit makes a newer request, so it is the same text.
    QTimer::singleShot(delayMs, this, [self, request, generation] {
        if (!self || self->m_state.localRequest != request) return;
        // A check still running for an older text is let end first; this one then reads the text.
        self->m_localFlight.start([self, request, generation] {
            // Asked again, since the slot may come free long after the timer fired. Nothing is
            // started on this path, so no finished() follows; returning true below goes with
            // exactly one finished() when the result arrives.
            if (self->m_state.localRequest != request) return false;
            auto schema = self->m_client.completionContext().schema;
            // The list comes back held, so that handing it over moves it instead of copying every problem.
            auto check = [text = self->m_client.text(), schema = std::move(schema)]() mutable {
                // Done inside the job, so the cost of unsharing the text falls on the pool thread.
                EditorDocument::unshare(text);
                return std::make_shared<std::vector<SQLDiagnostic>>(
                    SQLDiagnostics::local(text, std::move(schema)));
            };
            whenReady(self.data(), QtConcurrent::run(self->checkThreads(), std::move(check)),
                      [self, request, generation](const std::shared_ptr<std::vector<SQLDiagnostic>>& found) {
                          // Comes before the tests, so that a dropped result frees the slot too;
                          // otherwise the checks after it would wait for good.
                          self->m_localFlight.finished();
                          // Ranges found in an older text would mark the wrong places in this one,
                          // so a late result is dropped whole and the newer request brings its
                          // own.
                          if (self->m_state.localRequest != request ||
                              self->m_state.generation != generation || !self->m_client.runsSQL())
                              return;
                          self->m_state.set(std::move(*found), SQLDiagnostic::Source::local);
                      });
            return true;
        });
    });
}

// An empty function turns the analysis off: scheduleAnalysis then clears its problems, and the
// raised request number discards a run still under way.
void EditorProblems::setCodeAnalysis(EditorDiagnosticsState::Analyze analyze) {
    m_state.analyze = std::move(analyze);
    scheduleAnalysis(0);
}

// The same path as the local check, with its own request number and slot, so neither pass waits
// for the other's slot.
void EditorProblems::scheduleAnalysis(int delayMs) {
    const quint64 request = ++m_state.analysisRequest;
    if (!m_client.runsSQL() || !m_state.analyze || m_client.text().size() > maxCheckedLength) {
        m_state.set({}, SQLDiagnostic::Source::analysis);
        return;
    }
    const quint64 generation = m_state.generation;
    QPointer<EditorProblems> self(this);
    QTimer::singleShot(delayMs, this, [self, request, generation, analyze = m_state.analyze] {
        if (!self || self->m_state.analysisRequest != request) return;
        // As the local check: one run at a time, the newest request next.
        self->m_analysisFlight.start([self, request, generation, analyze] {
            if (self->m_state.analysisRequest != request) return false;
            auto schema = self->m_client.completionContext().schema;
            auto run = [analyze, text = self->m_client.text(), schema = std::move(schema)]() mutable {
                EditorDocument::unshare(text);
                // Called on a pool thread: a function given to setCodeAnalysis must work from its
                // arguments and leave the views alone.
                return std::make_shared<std::vector<SQLDiagnostic>>(analyze(text, std::move(schema)));
            };
            whenReady(self.data(), QtConcurrent::run(self->checkThreads(), std::move(run)),
                      [self, request, generation](const std::shared_ptr<std::vector<SQLDiagnostic>>& found) {
                          self->m_analysisFlight.finished();
                          if (self->m_state.analysisRequest != request ||
                              self->m_state.generation != generation || !self->m_client.runsSQL() ||
                              !self->m_state.analyze)
                              return;
                          self->m_state.set(std::move(*found), SQLDiagnostic::Source::analysis);
                      });
            return true;
        });
    });
}

// ---- Navigation ----

bool EditorProblems::goTo(bool forward) {
    const qsizetype caret = m_client.selection().start;
    const auto found = SQLDiagnostics::next(caret, all(), forward);
    if (!found) {
        Modal::beep();
        return false;
    }
    // The caret ends at the problem's start, which is where the next call begins its search.
    m_client.setSelection({found->range.start, found->range.start});
    // An empty problem gets one unit to flash, cut off at the end of the text: in a text of 50
    // units, one at 20 flashes 20 to 21, while one at 50 has nothing to show.
    const qsizetype length = qMax<qsizetype>(1, found->range.length());
    const TextRange flash{found->range.start, qMin(found->range.start + length, m_client.text().size())};
    // Show the whole problem: its end first, then its start, so a long one shows from its start.
    if (!m_client.longLineView())
        sci(&m_view, Sci::SCI_SCROLLRANGE, m_positions.position(flash.start),
            m_positions.position(flash.end));
    if (m_view.window()) m_view.setFocus();
    m_flash = flash;
    // Moving on before the flash ends starts a second timer; the number lets only the newest one
    // clear the range, so the later flash keeps its full time.
    const quint64 request = ++m_flashRequest;
    m_view.viewport()->update();
    QPointer<EditorProblems> self(this);
    QTimer::singleShot(m_client.delays().flashMs, this, [self, request] {
        if (!self || self->m_flashRequest != request) return;
        self->m_flash.reset();
        self->m_view.viewport()->update();
    });
    return true;
}

// ---- Strip and counter ----

void EditorProblems::installViews() {
    if (m_state.viewsInstalled) return;
    m_state.viewsInstalled = true;
    m_state.marks = new DiagnosticsStrip(this, &m_view);
    auto* counter = new ProblemCounterView(&m_view);
    connect(counter, &ProblemCounterView::moveRequested, this, [this](bool forward) { goTo(forward); });
    m_state.counter = counter;
    layoutViews();
    m_state.marks->show();
    // The tool tip areas are rectangles in the viewport, so scrolling either way leaves them in
    // the wrong place until they are made again.
    connect(m_view.verticalScrollBar(), &QScrollBar::valueChanged, this,
            [this] { m_client.scheduleTooltipRefresh(); });
    connect(m_view.horizontalScrollBar(), &QScrollBar::valueChanged, this,
            [this] { m_client.scheduleTooltipRefresh(); });
}

DiagnosticsStrip* EditorProblems::strip() const {
    return m_state.marks;
}

ProblemCounterView* EditorProblems::counter() const {
    return m_state.counter;
}

void EditorProblems::layoutViews() {
    if (!m_state.marks) return;
    const QRect area = m_view.viewport()->geometry();
    const QScrollBar* bar = m_view.verticalScrollBar();
    const int barWidth = bar && bar->isVisible() ? bar->width() : 0;
    const int w = qMax(barWidth, int(DiagnosticsStrip::minimumWidth));
    // With the bar shown the strip lies on it, at the view's outer edge; without it the strip
    // stays inside the frame. For a view 800 wide, a bar of 12 and a smaller minimum width, the
    // strip spans 788 to 800.
    const int right = m_view.width() - (barWidth ? 0 : m_view.frameWidth());
    // The long-line note spans the top of the text with its Edit Anyway button at its right end:
    // the marks and the counter stand below it.
    const LongLineView* cover = m_client.longLineView();
    const int below = cover ? cover->noteHeight(area.width()) : 0;
    m_state.marks->setGeometry(right - w, area.top() + below, w, std::max(0, area.height() - below));
    m_state.marks->raise();
    if (ProblemCounterView* counter = m_state.counter) {
        const QSize fit = counter->sizeHint();
        // The find bar floats in the same corner: while it is open the counter stands below it, so
        // neither covers the other's buttons.
        int top = area.top() + below + 4;
        // isHidden() tells whether the find bar itself was hidden, so an open bar counts even
        // before its window is on screen. QRect::bottom() is the last row inside, hence the 1
        // before the gap of 4: a bar at 0 of height 30 puts the counter at 34 or lower.
        if (const auto* bar = m_view.findChild<FindBar*>(QString(), Qt::FindDirectChildrenOnly);
            bar && !bar->isHidden())
            top = std::max(top, bar->geometry().bottom() + 1 + 4);
        counter->setGeometry(right - w - fit.width() - 6, top, fit.width(), fit.height());
        counter->raise();
    }
    m_client.scheduleTooltipRefresh();
}

} // namespace orvek

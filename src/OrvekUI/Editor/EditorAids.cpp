#include "OrvekUI/Editor/EditorAids.h"

#include "OrvekUI/Editor/EditorDocument.h"
#include "OrvekUI/Editor/EditorProblems.h"
#include "OrvekUI/Editor/SQLTextView.h"
#include "OrvekUI/Editor/SQLTheme.h"
#include "OrvekUI/Editor/ScintillaCall.h"
#include "OrvekUI/Editor/Utf16Positions.h"
#include "OrvekUI/Editor/WhenReady.h"
#include "SQLKit/Analysis/CodeAnalyzer.h"
#include "SQLKit/Completion/InsertHints.h"
#include "SQLKit/Diagnostics/QuickFixes.h"
#include "SQLKit/Editing/Occurrences.h"
#include "SQLKit/Lexing/LineLexCache.h"
#include "SQLKit/Scope/TableAliasing.h"

#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <vector>

using namespace Qt::Literals::StringLiterals;

namespace orvek {

using Sci = QsciScintillaBase;

namespace {

int indentColumns(QStringView line) {
    int columns = 0;
    for (const QChar c : line) {
        if (c == u'\t')
            columns += 4;
        else if (c == u' ')
            columns += 1;
        else
            break;
    }
    return columns;
}

bool isBlank(QStringView line) {
    for (const QChar c : line)
        if (c != u' ' && c != u'\t' && c != u'\r' && c != u'\n') return false;
    return true;
}

int chipWidth(const QString& name) {
    return int(std::ceil(QFontMetricsF(SQLTheme::hintFont()).horizontalAdvance(name))) + 12;
}

} // namespace

EditorAids::EditorAids(Client& client, SQLTextView& view, const Utf16Positions& positions,
                       const EditorProblems& problems)
    : m_client(client)
    , m_view(view)
    , m_positions(positions)
    , m_problems(problems) {}

EditorAids::~EditorAids() = default;

QString EditorAids::timingLabel(qint64 ms) {
    char buffer[48];
    if (ms > 999) {
        const auto r =
            std::to_chars(buffer, buffer + sizeof buffer, double(ms) / 1000.0, std::chars_format::fixed, 2);
        return QString::fromLatin1(buffer, r.ptr - buffer) + u" s"_s;
    }
    const auto r = std::to_chars(buffer, buffer + sizeof buffer, ms);
    return QString::fromLatin1(buffer, r.ptr - buffer) + u" ms"_s;
}

// ---- The assists pass ----

namespace {

TextRange movedBy(TextRange r, qsizetype by) {
    return {r.start + by, r.end + by};
}

// The problems wholly inside the window, in its own offsets.
std::vector<SQLDiagnostic> diagnosticsIn(const std::vector<SQLDiagnostic>& all, TextRange window) {
    std::vector<SQLDiagnostic> out;
    for (const SQLDiagnostic& d : all) {
        if (d.range.start < window.start || d.range.end > window.end) continue;
        bool inside = true;
        if (d.fix)
            for (const AnalysisEdit& e : d.fix->edits)
                inside = inside && e.range.start >= window.start && e.range.end <= window.end;
        if (!inside) continue;
        SQLDiagnostic moved = d;
        moved.range = movedBy(d.range, -window.start);
        if (moved.fix)
            for (AnalysisEdit& e : moved.fix->edits)
                e.range = movedBy(e.range, -window.start);
        out.push_back(std::move(moved));
    }
    return out;
}

} // namespace

EditorAssists EditorAids::find(const Request& r) {
    EditorAssists result;
    // A long text is looked at around the caret only: every fix is about the caret's statement,
    // its batch or the problems there, and the whole of a script of tens of megabytes lexed and
    // analysed again after each key cost seconds of work and hundreds of megabytes.
    const qsizetype base = r.base;
    const TextRange window{base, base + r.text.size()};
    std::vector<SQLDiagnostic> near;
    if (!r.wholeText) near = diagnosticsIn(*r.diagnostics, window);
    const std::vector<SQLDiagnostic>& diagnostics = r.wholeText ? *r.diagnostics : near;
    const TextRange selection = movedBy(r.selection, -base);
    const qsizetype caret = selection.start;
    if (selection.isEmpty()) result.occurrences = Occurrences::ranges(r.text, caret);
    const bool selected = !selection.isEmpty() && !r.selectionLeftOut;
    auto service = QuickFixes::available(r.text, caret, selected ? std::optional(selection) : std::nullopt,
                                         r.schema, diagnostics, TableAliasing::current());
    // Without the selection the wrap is of the caret's statement, which is not what is selected.
    if (r.selectionLeftOut)
        std::erase_if(service, [](const QuickFix& f) { return f.title == QuickFixes::wrapTitle(); });
    // Fixing all of a rule's findings "in the script" needs the whole script.
    std::vector<QuickFix> analysis =
        CodeAnalyzer::quickFixes(r.text, caret, diagnostics, r.schema, r.wholeText);
    for (QuickFix& fix : analysis) {
        const bool shadowed = std::any_of(service.begin(), service.end(),
                                          [&](const QuickFix& f) { return f.title == fix.title; });
        if (!shadowed) result.fixes.push_back(std::move(fix));
    }
    result.fixes.insert(result.fixes.end(), service.begin(), service.end());
    if (base != 0) {
        for (TextRange& o : result.occurrences)
            o = movedBy(o, base);
        for (QuickFix& f : result.fixes) {
            if (!f.disabledReason) f.edit.range = movedBy(f.edit.range, base);
            if (f.caret) *f.caret += base;
        }
    }
    return result;
}

const std::vector<TextRange>& EditorAids::occurrences() const {
    m_client.takeInPendingEdit();
    return m_occurrences;
}

const std::vector<QuickFix>& EditorAids::quickFixes() const {
    m_client.takeInPendingEdit();
    return m_quickFixes;
}

bool EditorAids::lightsBulb() const {
    return std::any_of(m_quickFixes.begin(), m_quickFixes.end(),
                       [](const QuickFix& f) { return f.lightsBulb; });
}

void EditorAids::update() {
    if (!m_client.runsSQL()) return;
    const quint64 pass = ++m_assistPass;
    // The text and the caret are read when the run starts: a request that waited for the run before
    // it asks about what the pane shows then.
    m_assistFlight.start([this, pass] {
        if (pass != m_assistPass || !m_client.runsSQL()) return false;
        Request asking = m_client.assistRequest();
        const quint64 generation = m_client.editCount();
        const TextRange asked = asking.selection;
        auto work = [asking = std::move(asking)]() mutable {
            EditorDocument::unshare(asking.text);
            return find(asking);
        };
        whenReady(this, QtConcurrent::run(std::move(work)),
                  [this, generation, asked, pass](EditorAssists found) {
                      m_assistFlight.finished();
                      show(std::move(found), generation, asked, pass);
                  });
        return true;
    });
}

void EditorAids::show(EditorAssists found, quint64 generation, TextRange asked, quint64 pass) {
    if (pass != m_assistPass || generation != m_client.editCount() || m_client.selection() != asked) return;
    // A name used once gets no marks.
    showOccurrences(found.occurrences.size() >= 2 ? std::move(found.occurrences) : std::vector<TextRange>{});
    m_quickFixes = std::move(found.fixes);
    m_view.viewport()->update();
}

void EditorAids::showOccurrences(std::vector<TextRange> ranges) {
    // The old marks go in one stretch: cleared one by one, each costs Scintilla a pass over the
    // marks after it, so a name used thousands of times in a large script held the keystroke that
    // clears them for seconds. The indicator is this pane's and holds nothing else.
    if (!m_occurrences.empty()) {
        sci(&m_view, Sci::SCI_SETINDICATORCURRENT, m_client.occurrenceIndicator());
        sci(&m_view, Sci::SCI_INDICATORCLEARRANGE, 0, m_positions.byteLength());
    }
    m_occurrences = std::move(ranges);
    for (const TextRange& r : m_occurrences)
        m_client.fillIndicator(m_client.occurrenceIndicator(), r, true);
}

void EditorAids::dropFound() {
    if (m_occurrences.empty() && m_quickFixes.empty()) return;
    showOccurrences({});
    m_quickFixes.clear();
    m_view.viewport()->update();
}

void EditorAids::clear() {
    showOccurrences({});
    m_quickFixes.clear();
    m_timings.clear();
    applyHints({});
    m_view.viewport()->update();
}

// ---- Timings ----

const std::vector<EditorStatementTiming>& EditorAids::timings() const {
    m_client.takeInPendingEdit();
    return m_timings;
}

void EditorAids::setTimings(std::vector<EditorStatementTiming> timings) {
    std::stable_sort(
        timings.begin(), timings.end(),
        [](const EditorStatementTiming& a, const EditorStatementTiming& b) { return a.line < b.line; });
    m_timings = std::move(timings);
    m_view.viewport()->update();
}

void EditorAids::adjustTimings(qsizetype first, qsizetype last, qsizetype delta) {
    if (m_timings.empty()) return;
    const LineLexCache& cache = m_client.lexCache();
    const QString& t = m_client.text();
    std::vector<EditorStatementTiming> kept;
    for (size_t i = 0; i < m_timings.size(); ++i) {
        EditorStatementTiming entry = m_timings[i];
        if (entry.line >= first && entry.line <= last) continue; // its statement was edited
        if (entry.line > last) {
            entry.line += delta;
            kept.push_back(entry);
            continue;
        }
        const bool nextBefore = i + 1 < m_timings.size() && m_timings[i + 1].line <= first;
        if (!nextBefore) {
            // The statement may run into the edited lines unless a blank line ends it before them.
            bool blank = false;
            for (qsizetype line = entry.line + 1; line < first && line < cache.lineCount(); ++line) {
                const TextRange r = cache.lineRange(line, t.size());
                if (isBlank(QStringView(t).mid(r.start, r.length()))) {
                    blank = true;
                    break;
                }
            }
            if (!blank) continue;
        }
        kept.push_back(entry);
    }
    const bool redraw = kept.size() != m_timings.size() || delta != 0;
    m_timings = std::move(kept);
    if (redraw) m_view.viewport()->update();
}

// ---- Insert hints ----

const std::map<qsizetype, QString>& EditorAids::insertHints() const {
    m_client.takeInPendingEdit();
    return m_hints;
}

void EditorAids::scheduleHints() {
    const quint64 request = ++m_hintRequest;
    QPointer<EditorAids> self(this);
    QTimer::singleShot(m_client.delays().hintMs, this, [self, request] {
        if (self && self->m_hintRequest == request) self->refreshHints();
    });
}

void EditorAids::refreshHints() {
    if (!m_client.runsSQL()) {
        applyHints({});
        return;
    }
    // Read when the run starts, as the assists are.
    m_hintFlight.start([this] {
        if (!m_client.runsSQL()) return false;
        const quint64 generation = m_client.editCount();
        // A long text is looked at around the lines in view, where the chips show: lexing all of a
        // script of tens of megabytes after each key cost a copy of it and seconds of work.
        const QString& whole = m_client.text();
        const TextRange window = m_client.contextWindow(m_client.visibleRange().start);
        const bool all = window.start == 0 && window.end == whole.size();
        m_hintWindow = all ? std::nullopt : std::optional(window);
        const qsizetype base = all ? 0 : window.start;
        auto find = [text = all ? whole : whole.mid(window.start, window.length()), base]() mutable {
            EditorDocument::unshare(text);
            std::vector<InsertHint> found = InsertHints::hints(text);
            // Only the first are shown: a pasted script of inserts has hundreds of thousands, and
            // copying all of them to the window's thread held it for 40 ms.
            if (found.size() > size_t(maxHints)) found.resize(maxHints);
            for (InsertHint& h : found)
                h.offset += base;
            return found;
        };
        whenReady(this, QtConcurrent::run(std::move(find)),
                  [this, generation](std::vector<InsertHint> found) {
                      m_hintFlight.finished();
                      if (generation != m_client.editCount() || !m_client.runsSQL()) return;
                      std::vector<std::pair<qsizetype, QString>> hints;
                      hints.reserve(found.size());
                      for (InsertHint& h : found)
                          hints.emplace_back(h.offset, std::move(h.column));
                      applyHints(hints);
                  });
        return true;
    });
}

void EditorAids::applyHints(const std::vector<std::pair<qsizetype, QString>>& hints) {
    const QString& t = m_client.text();
    std::map<qsizetype, QString> wanted;
    const size_t count = qMin(hints.size(), size_t(maxHints));
    for (size_t i = 0; i < count; ++i) {
        const qsizetype o = hints[i].first;
        if (o <= 0 || o >= t.size()) continue;
        const QChar before = t.at(o - 1);
        if (before == u'\r' || before == u'\n') continue;
        wanted[o - 1] = hints[i].second;
    }
    if (wanted == m_hints) return; // nothing to redraw
    m_hints = std::move(wanted);
    m_view.viewport()->update();
}

void EditorAids::moveHints(TextRange edited, qsizetype delta) {
    // Those before the edit stay as they are: an undo of a paste taken in by stretches is hundreds
    // of edits, each of which copied every hint.
    if (m_hints.empty() || delta == 0) return;
    const qsizetype oldEnd = edited.end - delta;
    const auto first = m_hints.lower_bound(edited.start);
    std::vector<std::pair<qsizetype, QString>> moved;
    for (auto it = first; it != m_hints.end(); ++it)
        if (it->first >= oldEnd) moved.emplace_back(it->first + delta, std::move(it->second));
    m_hints.erase(first, m_hints.end());
    for (auto& [at, column] : moved)
        m_hints.emplace_hint(m_hints.end(), at, std::move(column));
}

void EditorAids::followScroll() {
    if (!m_hintWindow) return;
    const TextRange visible = m_client.visibleRange();
    if (visible.start < m_hintWindow->start || visible.end > m_hintWindow->end) scheduleHints();
}

std::optional<QString> EditorAids::hintAt(qsizetype at) const {
    for (const qsizetype character : {at - 1, at - 2}) {
        const auto found = m_hints.find(character);
        if (found == m_hints.end()) continue;
        return found->second;
    }
    return std::nullopt;
}

// ---- Drawing ----

void EditorAids::paint(QPainter& painter, const QRect& dirty) const {
    const QString& t = m_client.text();
    if (t.isEmpty()) return;
    const QPalette& palette = m_view.palette();
    const int h = int(sci(&m_view, Sci::SCI_TEXTHEIGHT, 0));
    const double space = m_view.SendScintilla(Sci::SCI_TEXTWIDTH, Sci::STYLE_DEFAULT, " ");
    const int left = m_client.gutterWidth();
    const int textLeft =
        left + int(sci(&m_view, Sci::SCI_GETMARGINLEFT)) - int(sci(&m_view, Sci::SCI_GETXOFFSET));
    painter.save();
    painter.setClipRect(QRect(left, 0, m_view.viewport()->width() - left, m_view.viewport()->height()) &
                        dirty);

    // Indent guides, one per four columns of leading blank; a blank line takes the smaller of
    // the indentations around it.
    const qint64 firstVisible = sci(&m_view, Sci::SCI_GETFIRSTVISIBLELINE);
    const qint64 onScreen = sci(&m_view, Sci::SCI_LINESONSCREEN) + 1;
    const qint64 lines = sci(&m_view, Sci::SCI_GETLINECOUNT);
    auto lineText = [&](qint64 line) {
        const TextRange r = m_positions.lineOffsets(line);
        return QStringView(t).mid(r.start, r.end - r.start);
    };
    const QColor guide = SQLTheme::indentGuide(palette);
    for (qint64 v = firstVisible; v <= firstVisible + onScreen; ++v) {
        const qint64 line = sci(&m_view, Sci::SCI_DOCLINEFROMVISIBLE, v);
        if (line >= lines) break;
        const QStringView here = lineText(line);
        int indent = 0;
        if (!isBlank(here)) {
            indent = indentColumns(here);
        } else {
            int up = 0;
            for (qint64 l = line - 1; l >= 0 && l >= line - 50; --l)
                if (!isBlank(lineText(l))) {
                    up = indentColumns(lineText(l));
                    break;
                }
            std::optional<int> down;
            for (qint64 l = line + 1; l < lines && l <= line + 50; ++l)
                if (!isBlank(lineText(l))) {
                    down = indentColumns(lineText(l));
                    break;
                }
            if (!down) continue;
            indent = qMin(up, *down);
        }
        if (indent < 4) continue; // no guide: its place is not asked for
        const int y =
            int(sci(&m_view, Sci::SCI_POINTYFROMPOSITION, 0, sci(&m_view, Sci::SCI_POSITIONFROMLINE, line)));
        const int rows = int(sci(&m_view, Sci::SCI_WRAPCOUNT, line));
        for (int c = 0; c < indent; c += 4)
            painter.fillRect(QRectF(std::floor(textLeft + space * c) + 0.5, y, 1, h * qMax(1, rows)), guide);
    }

    // Insert-hint chips, where the blank before a value is wide enough to hold one; Scintilla
    // cannot open a gap inside a line, so other values name their column in their tool tip.
    if (m_client.runsSQL() && !m_hints.empty()) {
        const TextRange visible = m_client.visibleRange();
        QColor chipFill = palette.color(QPalette::Text);
        chipFill.setAlphaF(0.07f);
        painter.setFont(SQLTheme::hintFont());
        painter.setRenderHint(QPainter::Antialiasing);
        for (auto it = m_hints.lower_bound(visible.start); it != m_hints.end() && it->first <= visible.end;
             ++it) {
            const qsizetype i = it->first;
            if (i + 1 >= t.size()) continue;
            qsizetype blankStart = i + 1;
            while (blankStart > 0 && (t.at(blankStart - 1) == u' ' || t.at(blankStart - 1) == u'\t'))
                --blankStart;
            const qint64 pBlank = m_positions.position(blankStart);
            const qint64 pValue = m_positions.position(i + 1);
            const int y = int(sci(&m_view, Sci::SCI_POINTYFROMPOSITION, 0, pValue));
            if (int(sci(&m_view, Sci::SCI_POINTYFROMPOSITION, 0, pBlank)) != y) continue; // not on one row
            const int xValue = int(sci(&m_view, Sci::SCI_POINTXFROMPOSITION, 0, pValue));
            const int xBlank = int(sci(&m_view, Sci::SCI_POINTXFROMPOSITION, 0, pBlank)) +
                               (blankStart > 0 && t.at(blankStart - 1) == u',' ? 2 : 0);
            const int w = chipWidth(it->second);
            if (xValue - xBlank < w - 3) continue;
            const QRectF chip(xValue - w + 2, y + 2, w - 5, qMax(0, h - 4));
            QPainterPath path;
            path.addRoundedRect(chip, 3, 3);
            painter.fillPath(path, chipFill);
            painter.setPen(palette.color(QPalette::PlaceholderText));
            painter.drawText(chip, Qt::AlignCenter, it->second);
        }
        painter.setRenderHint(QPainter::Antialiasing, false);
    }

    // Statement timings after the end of each statement's first line.
    if (m_client.runsSQL() && !m_timings.empty()) {
        const LineLexCache& cache = m_client.lexCache();
        const TextRange visible = m_client.visibleRange();
        QColor labelColor = palette.color(QPalette::Text);
        labelColor.setAlphaF(0.3f);
        painter.setFont(SQLTheme::timingFont());
        painter.setPen(labelColor);
        const QFontMetrics metrics(painter.font());
        for (const EditorStatementTiming& timing : m_timings) {
            if (timing.line >= cache.lineCount()) continue;
            const TextRange r = cache.lineRange(timing.line, t.size());
            if (r.start > visible.end || r.end < visible.start) continue;
            qsizetype last = r.end - 1;
            while (last >= r.start && (t.at(last) == u'\n' || t.at(last) == u'\r'))
                --last;
            const qint64 anchor = m_positions.position(last >= r.start ? last + 1 : r.start);
            const int x = int(sci(&m_view, Sci::SCI_POINTXFROMPOSITION, 0, anchor));
            const int y = int(sci(&m_view, Sci::SCI_POINTYFROMPOSITION, 0, anchor));
            painter.drawText(QPoint(x + 16, y + (h - metrics.height()) / 2 + metrics.ascent()),
                             timingLabel(timing.ms));
        }
    }
    painter.restore();
}

} // namespace orvek

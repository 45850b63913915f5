/*
 * Draws over one editor pane what Scintilla does not: squiggles, the flash after going to a
 * problem, and the gutter with its numbers and icons. It also sets the pane's colours, indicators,
 * margin widths and tool tip areas. Ranges come in as UTF-16 offsets, become byte positions
 * through Utf16Positions, and Scintilla then says where those bytes stand in the viewport. The
 * gutter's width is held in Scintilla's margins and read back from there, so painting, clicks and
 * tool tips agree on where the text begins. Tool tip areas are made ahead of time by a deferred
 * refresh, which must be asked for again whenever text, layout or scrolling moves them.
 */
#include "OrvekUI/Editor/EditorRenderer.h"

#include "OrvekUI/Editor/EditorAids.h"
#include "OrvekUI/Editor/EditorDocument.h"
#include "OrvekUI/Editor/EditorIcons.h"
#include "OrvekUI/Editor/EditorProblems.h"
#include "OrvekUI/Editor/GutterLayout.h"
#include "OrvekUI/Editor/SQLTextView.h"
#include "OrvekUI/Editor/SQLTheme.h"
#include "OrvekUI/Editor/ScintillaCall.h"
#include "OrvekUI/Editor/Utf16Positions.h"
#include "SQLKit/Analysis/CodeAnalyzer.h"
#include "SQLKit/Lexing/EditorText.h"
#include "SQLKit/Lexing/LineLexCache.h"

#include <QFont>
#include <QPainter>
#include <QPainterPath>
#include <QPalette>
#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>
#include <unordered_map>

using namespace Qt::Literals::StringLiterals;

namespace orvek {

using Sci = QsciScintillaBase;

namespace {

int lineHeight(const QsciScintillaBase* view) {
    return int(sci(view, Sci::SCI_TEXTHEIGHT, 0));
}

// Where a shown line's bytes land on screen, a rect per screen row, for the squiggles placed on
// every paint of a tab: the digit's width, a text measurement, is asked for only for a wrapped row,
// which most scripts never have.
class RowRects {
public:
    explicit RowRects(const QsciScintillaBase* view)
        : m_view(view)
        , m_h(lineHeight(view))
        , m_viewHeight(view->viewport()->height()) {}

    int xAt(qint64 p) const { return int(sci(m_view, Sci::SCI_POINTXFROMPOSITION, 0, p)); }
    int yAt(qint64 p) const { return int(sci(m_view, Sci::SCI_POINTYFROMPOSITION, 0, p)); }

    // Bytes [s, e) of one shown line, added to `rects`; false once the line lies below the view,
    // where no later line shows either. `endY` is e's row; `rowY` gives a position's row.
    template <class RowY>
    bool add(qint64 s, qint64 e, int endY, RowY rowY, std::vector<QRect>& rects) {
        // The walk below makes one rectangle per screen row, with p at the start of the row in
        // hand and q at the start of the next. A line of one row is done in a single step, as e is
        // on p's row.
        const int endX = xAt(e);
        qint64 p = s;
        while (p < e) {
            const int y = rowY(p);
            if (y > m_viewHeight + m_h && endY > m_viewHeight + m_h) return false;
            qint64 q = e;
            int right = endX;
            if (endY != y) {
                // A wrapped line: find where the next row starts.
                qint64 lo2 = p, hi2 = e; // y(lo2) == y, y(hi2) != y
                // Rows only go down along a line, so halving finds the break. With p at 100, e at
                // 180 and the next row starting at 140, it ends with lo2 at 139 and hi2 at 140.
                // Byte 140 already stands at the left of the next row, so the right edge is taken
                // from byte 139 plus a character's width.
                while (hi2 - lo2 > 1) {
                    const qint64 mid = lo2 + (hi2 - lo2) / 2;
                    if (rowY(mid) == y)
                        lo2 = mid;
                    else
                        hi2 = mid;
                }
                q = hi2;
                right = xAt(lo2) + wrappedCharWidth();
            }
            // Rows above the view get no rectangle but are still walked through, since the rows
            // after them may show.
            if (y + m_h >= 0 && y <= m_viewHeight) {
                const int left = xAt(p);
                // At least one pixel wide, so a stretch whose two ends fall on the same x can
                // still be seen.
                rects.emplace_back(left, y, qMax(1, right - left), m_h);
            }
            p = q;
        }
        return true;
    }

private:
    // Zero means not measured yet. At least 1 is stored, so the text is measured once for each
    // RowRects.
    int wrappedCharWidth() {
        if (m_charWidth == 0)
            m_charWidth = qMax(1, int(m_view->SendScintilla(Sci::SCI_TEXTWIDTH, Sci::STYLE_DEFAULT, "0")));
        return m_charWidth;
    }

    const QsciScintillaBase* m_view;
    int m_h;
    int m_viewHeight;
    int m_charWidth = 0;
};

} // namespace

EditorRenderer::EditorRenderer(Client& client, SQLTextView& view, const Utf16Positions& positions,
                               EditorProblems& problems, const EditorAids& aids)
    : m_client(client)
    , m_view(view)
    , m_positions(positions)
    , m_problems(problems)
    , m_aids(aids) {}

EditorRenderer::~EditorRenderer() = default;

// Passed to tipText as its way to look up a rule's title; an ID the analyzer does not know gives
// no value, not an empty title.
std::optional<QString> EditorRenderer::ruleTitle(const QString& ruleID) {
    if (const AnalysisRule* rule = CodeAnalyzer::rule(ruleID)) return rule->title();
    return std::nullopt;
}

// Scintilla counts screen rows and document lines apart, as a wrapped line takes several rows, so
// rows are turned into lines first. Whole lines are returned: a wrapped line scrolled halfway off
// the top counts from its start. The extra row takes in one that is only partly shown at the
// bottom.
TextRange EditorRenderer::visibleRange() const {
    const qint64 firstVisible = sci(&m_view, Sci::SCI_GETFIRSTVISIBLELINE);
    const qint64 onScreen = sci(&m_view, Sci::SCI_LINESONSCREEN) + 1;
    const qint64 firstLine = sci(&m_view, Sci::SCI_DOCLINEFROMVISIBLE, firstVisible);
    const qint64 lastLine = sci(&m_view, Sci::SCI_DOCLINEFROMVISIBLE, firstVisible + onScreen);
    const qint64 a = sci(&m_view, Sci::SCI_POSITIONFROMLINE, firstLine);
    const qint64 b = sci(&m_view, Sci::SCI_GETLINEENDPOSITION, lastLine);
    return {m_positions.offset(a), m_positions.offset(b)};
}

// Like visibleRange, but for the rows a rectangle covers. With rows 20 high, the first visible row
// 100 and a rectangle from y 45 to 99, it takes rows 102 to 104. A y above the viewport counts as
// 0, and the height is at least 1 because it is divided by.
TextRange EditorRenderer::textShownIn(const QRect& rect) const {
    const int h = qMax(1, lineHeight(&m_view));
    const qint64 firstVisible = sci(&m_view, Sci::SCI_GETFIRSTVISIBLELINE);
    const qint64 top = sci(&m_view, Sci::SCI_DOCLINEFROMVISIBLE, firstVisible + qMax(0, rect.top()) / h);
    const qint64 bottom =
        sci(&m_view, Sci::SCI_DOCLINEFROMVISIBLE, firstVisible + qMax(0, rect.bottom()) / h);
    return {m_positions.offset(sci(&m_view, Sci::SCI_POSITIONFROMLINE, top)),
            m_positions.offset(sci(&m_view, Sci::SCI_GETLINEENDPOSITION, bottom))};
}

// Both tests let a problem through that only touches the shown text, so an empty one right at its
// edge is kept.
std::vector<SQLDiagnostic> EditorRenderer::diagnostics(const QRect& rect) const {
    std::vector<SQLDiagnostic> result;
    const auto& all = m_problems.all();
    if (all.empty()) return result;
    const TextRange shown = textShownIn(rect);
    for (const SQLDiagnostic& d : all)
        if (d.range.end >= shown.start && d.range.start <= shown.end) result.push_back(d);
    return result;
}

// Works line by line, so hidden lines and the line breaks themselves get no rectangle. A range
// reaching past the text is cut to its end, and one that is empty or wholly past it gives nothing.
// The batch form below must give the same rectangles for each range.
std::vector<QRect> EditorRenderer::diagnosticRects(TextRange range) const {
    std::vector<QRect> rects;
    const qsizetype n = m_client.text().size();
    const qsizetype lo = qMin(n, range.start);
    const qsizetype hi = qMin(n, qMax(range.end, lo));
    if (lo >= hi) return rects;
    const qint64 a = m_positions.position(lo);
    const qint64 b = m_positions.position(hi);
    const qint64 firstLine = sci(&m_view, Sci::SCI_LINEFROMPOSITION, a);
    const qint64 lastLine = sci(&m_view, Sci::SCI_LINEFROMPOSITION, b);
    RowRects rows(&m_view);
    const auto rowY = [&](qint64 p) { return rows.yAt(p); };
    for (qint64 line = firstLine; line <= lastLine; ++line) {
        if (!sci(&m_view, Sci::SCI_GETLINEVISIBLE, line)) continue;
        const qint64 s = qMax(a, sci(&m_view, Sci::SCI_POSITIONFROMLINE, line));
        const qint64 e = qMin(b, sci(&m_view, Sci::SCI_GETLINEENDPOSITION, line));
        if (s >= e) continue;
        // The line is already below the view, and the lines after it are lower still.
        if (!rows.add(s, e, rowY(e), rowY, rects)) return rects;
    }
    return rects;
}

namespace {

// The lines one paint's ranges touch, each read from Scintilla once: where it starts and ends, in
// bytes and in UTF-16 units, whether it shows, and once asked, its top and row count.
class PaintedLines {
public:
    struct Line {
        qint64 number = 0;
        qint64 start = 0; // bytes
        qint64 end = 0;   // before the line break
        qint64 startUnits = 0;
        qint64 units = 0; // before the line break
        bool visible = false;
        std::optional<std::pair<int, int>> place; // top and rows
    };

    PaintedLines(const QsciScintillaBase* view, const Utf16Positions& positions)
        : m_view(view)
        , m_positions(positions) {}

    Line& line(qint64 number) {
        const auto found = m_lines.find(number);
        if (found != m_lines.end()) return found->second;
        Line& l = m_lines[number];
        l.number = number;
        l.start = sci(m_view, Sci::SCI_POSITIONFROMLINE, number);
        l.end = sci(m_view, Sci::SCI_GETLINEENDPOSITION, number);
        // From the line index, without counting the line's units one by one.
        const TextRange units = m_positions.lineOffsets(number);
        l.startUnits = units.start;
        l.units = units.end - units.start;
        l.visible = sci(m_view, Sci::SCI_GETLINEVISIBLE, number) != 0;
        return l;
    }

    // Read on first request, so a line that is hidden or has nothing to mark costs neither
    // question. The top is that of the line's first row.
    std::pair<int, int> place(Line& l) {
        if (!l.place)
            l.place = {int(sci(m_view, Sci::SCI_POINTYFROMPOSITION, 0, l.start)),
                       int(sci(m_view, Sci::SCI_WRAPCOUNT, l.number))};
        return *l.place;
    }

    // Utf16Positions::position, and the line the byte position falls on (Scintilla's
    // SCI_LINEFROMPOSITION of it).
    std::pair<qint64, qint64> position(qsizetype offset) {
        if (offset <= 0) return {0, 0};
        // Neighbouring ranges often fall on the same line, so the line of the last position is
        // tried before Scintilla is asked.
        if (m_last)
            if (const auto p = onAsciiLine(*m_last, offset)) return {*p, m_last->number};
        // Scintilla can answer this only while the document keeps its UTF-16 line index, which has
        // to be allocated first.
        m_last = &line(sci(m_view, Sci::SCI_LINEFROMINDEXPOSITION, offset, Sci::SC_LINECHARACTERINDEX_UTF16));
        if (const auto p = onAsciiLine(*m_last, offset)) return {*p, m_last->number};
        // Reached for a line with characters outside ASCII, or an offset inside a line break, past
        // the line's counted units.
        const qint64 p = m_positions.position(offset);
        return {p, sci(m_view, Sci::SCI_LINEFROMPOSITION, p)};
    }

private:
    // On an ASCII line each unit is a byte, so an offset on it up to its end needs no reading.
    static std::optional<qint64> onAsciiLine(const Line& l, qsizetype offset) {
        // A character outside ASCII takes more UTF-8 bytes than UTF-16 units, so equal counts mean
        // the line is all ASCII. The line's own start still differs when earlier lines are not:
        // with a start of 1000 bytes and 990 units, offset 1000 is byte 1010.
        if (l.end - l.start != l.units || offset < l.startUnits || offset > l.startUnits + l.units)
            return std::nullopt;
        return l.start + (offset - l.startUnits);
    }

    const QsciScintillaBase* m_view;
    const Utf16Positions& m_positions;
    std::unordered_map<qint64, Line> m_lines; // its lines stay put as it grows
    const Line* m_last = nullptr;             // the line the last position fell on
};

} // namespace

// Entry i of the result belongs to range i, and a range with nothing to show keeps an empty entry;
// paintSquiggles pairs rows with problems by that index.
std::vector<std::vector<QRect>> EditorRenderer::diagnosticRects(const std::vector<TextRange>& ranges) const {
    std::vector<std::vector<QRect>> all(ranges.size());
    if (ranges.empty()) return all;
    // Made anew for each call: what it has read holds only until the text changes or scrolls.
    PaintedLines lines(&m_view, m_positions);
    const qsizetype n = m_client.text().size();
    RowRects rowRects(&m_view);
    for (size_t i = 0; i < ranges.size(); ++i) {
        // As diagnosticRects(range), step for step; a line's own reads come from `lines`, and on a
        // line of one row every position has the line's top.
        std::vector<QRect>& rects = all[i];
        const qsizetype lo = qMin(n, ranges[i].start);
        const qsizetype hi = qMin(n, qMax(ranges[i].end, lo));
        if (lo >= hi) continue;
        const auto [a, firstLine] = lines.position(lo);
        const auto [b, lastLine] = lines.position(hi);
        for (qint64 number = firstLine; number <= lastLine; ++number) {
            PaintedLines::Line& line = lines.line(number);
            if (!line.visible) continue;
            const qint64 s = qMax(a, line.start);
            const qint64 e = qMin(b, line.end);
            if (s >= e) continue;
            const auto [top, rows] = lines.place(line);
            const bool oneRow = rows == 1;
            auto rowY = [&](qint64 p) { return oneRow ? top : rowRects.yAt(p); };
            // Leaves this range alone, where the single form returns: the ranges after it still
            // need their own entries.
            if (!rowRects.add(s, e, rowY(e), rowY, rects)) break;
        }
    }
    return all;
}

// The order matters. The flash goes over the squiggles, and the gutter comes last because it fills
// its area with the background, covering whatever ran under it from text scrolled to the left.
void EditorRenderer::paint(QPainter& painter, const QRect& dirty) {
    painter.save();
    painter.setClipRect(dirty);
    m_aids.paint(painter, dirty);
    paintSquiggles(painter, dirty);
    if (const std::optional<TextRange> flashed = m_problems.flashedRange()) {
        QColor flash = SQLTheme::colors(m_view.palette()).yellow;
        flash.setAlphaF(0.45f);
        painter.setRenderHint(QPainter::Antialiasing);
        for (QRect r : diagnosticRects(*flashed)) {
            QPainterPath path;
            path.addRoundedRect(QRectF(r).adjusted(-1.5, 0.5, 1.5, -0.5), 3, 3);
            painter.fillPath(path, flash);
        }
        painter.setRenderHint(QPainter::Antialiasing, false);
    }
    paintGutter(painter, dirty);
    painter.restore();
}

void EditorRenderer::paintSquiggles(QPainter& painter, const QRect& dirty) {
    // This call does more than test for problems: all() takes in a pending edit and answers empty
    // for a language other than T-SQL. sharedAll() does neither, so it must come after.
    if (m_problems.all().empty()) return;
    // Read in place rather than copied out problem by problem; held, so the list stays whole
    // through the paint whatever merges meanwhile.
    const std::shared_ptr<const std::vector<SQLDiagnostic>> all = m_problems.sharedAll();
    const TextRange shown = textShownIn(dirty);
    const EditorColors colors = SQLTheme::colors(m_view.palette());
    // Three pixels of slack above and below, so a row just outside the dirty area is still drawn
    // and a stroke at its edge is not left cut off.
    const QRect near = dirty.adjusted(0, -3, 0, 3);
    const int left = gutterWidth();
    painter.save();
    // Takes the place of the clip set in paint, so `dirty` has to be brought in again. The gutter
    // is left out, as a rectangle scrolled to the left can begin under it.
    painter.setClipRect(QRect(left, 0, m_view.viewport()->width() - left, m_view.viewport()->height()) &
                        dirty);
    painter.setRenderHint(QPainter::Antialiasing);
    // The rows of every problem drawn, placed together: the lines they share are read once.
    std::vector<const SQLDiagnostic*> drawn;
    std::vector<TextRange> ranges;
    for (const SQLDiagnostic& d : *all) {
        if (d.range.end < shown.start || d.range.start > shown.end) continue;
        if (d.source == SQLDiagnostic::Source::run) continue; // filled by its indicator
        drawn.push_back(&d);
        ranges.push_back(d.range);
    }
    const std::vector<std::vector<QRect>> rows = diagnosticRects(ranges);
    std::vector<QPointF> zigzag;
    for (size_t i = 0; i < drawn.size(); ++i) {
        const SQLDiagnostic& d = *drawn[i];
        for (const QRect& r : rows[i]) {
            if (!r.intersects(near)) continue;
            // The edge just below the row; QRect::bottom() would be one less.
            const double bottom = r.top() + r.height();
            if (d.severity == SQLDiagnostic::Severity::info) {
                QPen pen(SQLTheme::infoColor(), 1.5, Qt::CustomDashLine, Qt::RoundCap);
                // Qt measures dashes in pen widths: with a pen of 1.5 the pattern is a dash of 1.5
                // pixels and a gap of 2.
                pen.setDashPattern({1.0, 2.0 / 1.5});
                painter.setPen(pen);
                painter.drawLine(QPointF(r.left(), bottom - 1), QPointF(r.left() + r.width(), bottom - 1));
                continue;
            }
            const QColor color = d.severity == SQLDiagnostic::Severity::error ? colors.red : colors.yellow;
            painter.setPen(QPen(color, 1));
            const double base = bottom - 1.5;
            const double end = r.left() + r.width();
            // One open polyline: the same segments, stroked the same way, as a path through these
            // points, without building the path.
            zigzag.clear();
            zigzag.emplace_back(r.left(), base);
            double x = r.left();
            bool up = true;
            // Steps of 2 pixels, above and below the base in turn, with the last one cut at the
            // end. From x 10 to 15 on a base of 100 the points are (10, 100), (12, 98.5), (14,
            // 101.5) and (15, 98.5).
            while (x < end) {
                x = qMin(x + 2, end);
                zigzag.emplace_back(x, base + (up ? -1.5 : 1.5));
                up = !up;
            }
            painter.drawPolyline(zigzag.data(), int(zigzag.size()));
        }
    }
    painter.restore();
}

// Gives one label for each numbered line whose first row is on screen, with y counted from the top
// of the viewport. Painting, clicks on the lightbulb and the gutter's tool tips all use these
// labels, so they agree on the rows. Numbers start at 1, while the lines of problems and of the
// caret start at 0.
std::vector<LineLabel> EditorRenderer::lineLabels() const {
    std::vector<LineLabel> labels;
    const QString& t = m_client.text();
    const int h = lineHeight(&m_view);
    const qint64 firstVisible = sci(&m_view, Sci::SCI_GETFIRSTVISIBLELINE);
    const qint64 onScreen = sci(&m_view, Sci::SCI_LINESONSCREEN) + 1;
    const qint64 lines = sci(&m_view, Sci::SCI_GETLINECOUNT);
    std::optional<qsizetype> number;
    for (qint64 v = firstVisible; v <= firstVisible + onScreen; ++v) {
        const qint64 line = sci(&m_view, Sci::SCI_DOCLINEFROMVISIBLE, v);
        if (line >= lines) break;
        // A line's number stands on its first row only. If a line takes rows 10 to 12, rows 11 and
        // 12 lead back to row 10 and are skipped; scrolled so that row 11 is on top, the line
        // shows no number.
        if (sci(&m_view, Sci::SCI_VISIBLEFROMDOCLINE, line) != v) continue; // a wrapped row
        const qsizetype start = m_positions.offset(sci(&m_view, Sci::SCI_POSITIONFROMLINE, line));
        // Lines break where the editor breaks them, at CR LF, a lone CR or LF, as Go to Line and a
        // run's error lines count them: a row that starts after none is a wrapped one. The empty
        // row after a final line break gets no number.
        if (start > 0 && t.at(start - 1) != u'\n' && t.at(start - 1) != u'\r') continue;
        if (start > 0 && start == t.size()) continue;
        // Only the first label costs a line lookup, and the rest are counted on from it: after 120
        // come 121 and 122. The lex cache serves T-SQL; for other languages the line is counted
        // from the text.
        if (!number)
            number = m_client.runsSQL() ? m_client.lexCache().lineContaining(start) + 1
                                        : EditorText::line(start, t) + 1;
        else
            ++*number;
        labels.push_back({*number, int((v - firstVisible) * h), h});
    }
    return labels;
}

// A 0-based line, or none when there is a selection, the language is not T-SQL or the aids have
// nothing to offer. Painting and clicking both ask here, so a bulb that is not drawn cannot be
// clicked.
std::optional<qsizetype> EditorRenderer::lightbulbLine() const {
    if (!m_client.runsSQL()) return std::nullopt;
    if (!m_aids.lightsBulb()) return std::nullopt;
    return caretLine();
}

std::optional<qsizetype> EditorRenderer::caretLine() const {
    const TextRange sel = m_client.selection();
    if (!sel.isEmpty()) return std::nullopt;
    if (m_client.runsSQL()) return m_client.lexCache().lineContaining(sel.start);
    return EditorText::line(sel.start, m_client.text());
}

// The bulb moves over when the run-error icon already stands on its line. That icon is 12 wide
// from x 2 and ends at 14, so the bulb at 15 clears it by a pixel.
int EditorRenderer::lightbulbX() const {
    const auto line = lightbulbLine();
    if (!line) return 2;
    for (const SQLDiagnostic& d : m_problems.all())
        if (d.source == SQLDiagnostic::Source::run &&
            m_client.lexCache().lineContaining(d.range.start) == *line)
            return 15;
    return 2;
}

bool EditorRenderer::gutterClick(QPoint point) {
    const auto line = lightbulbLine();
    if (!line || !m_showLineNumbers) return false;
    const int x = lightbulbX();
    // Takes in two pixels on each side of the 12-pixel icon: x 0 to 15 for a bulb at 2, and 13 to
    // 28 for one at 15.
    if (point.x() < x - 2 || point.x() >= x + 14) return false;
    for (const LineLabel& label : lineLabels()) {
        if (label.number != *line + 1) continue;
        // The bulb has only one row, so a click at the right x but on another row is not taken,
        // and false tells the caller so.
        if (point.y() < label.y || point.y() > label.y + label.height) return false;
        m_client.openQuickFixes();
        return true;
    }
    return false;
}

void EditorRenderer::paintGutter(QPainter& painter, const QRect& dirty) {
    const int width = gutterWidth();
    // A repaint wholly to the right of the gutter has nothing to do here; with line numbers off
    // the width is 0.
    if (width <= 0 || dirty.left() >= width) return;
    const QPalette& palette = m_view.palette();
    painter.fillRect(QRect(0, 0, width, m_view.viewport()->height()) & dirty, palette.color(QPalette::Base));
    const auto labels = lineLabels();
    QColor numberColor = palette.color(QPalette::Text);
    numberColor.setAlphaF(0.3f);
    painter.setFont(SQLTheme::gutterFont());
    painter.setPen(numberColor);
    const QFontMetrics metrics(painter.font());
    for (const LineLabel& label : labels) {
        const QString number = QString::number(label.number);
        const int w = metrics.horizontalAdvance(number);
        // Numbers are set to the right, 8 pixels short of the text, and drawText wants the
        // baseline. A label at y 40 and 20 high, in a font 14 high with an ascent of 11, is drawn
        // at 40 + 3 + 11 = 54.
        painter.drawText(
            QPoint(width - w - 8, label.y + (label.height - metrics.height()) / 2 + metrics.ascent()),
            number);
    }
    // The test for no labels also protects front() and back() below, which need at least one.
    if (!m_client.runsSQL() || labels.empty()) return;
    const std::vector<qsizetype> runLines =
        m_problems.runErrorLines(labels.front().number - 1, labels.back().number - 1);
    const auto bulb = lightbulbLine();
    const int bulbX = lightbulbX();
    for (const LineLabel& label : labels) {
        const int iconY = label.y + (label.height - 12) / 2;
        if (std::binary_search(runLines.begin(), runLines.end(), label.number - 1))
            EditorIcons::runError().paint(&painter, QRect(2, iconY, 12, 12));
        if (bulb && label.number == *bulb + 1)
            EditorIcons::lightbulb().paint(&painter, QRect(bulbX, iconY, 12, 12));
    }
}

// ---- Indicators and colours ----

int EditorRenderer::statementIndicator() const {
    // The panes' pairs follow each other: slot 0 has the first two container indicators, slot 1
    // the next two. applyTheme works out the same numbers for every slot, so the two places must
    // change together.
    return Sci::INDIC_CONTAINER + 2 * m_client.paneSlot();
}
int EditorRenderer::bracketIndicator() const {
    return Sci::INDIC_CONTAINER + 2 * m_client.paneSlot() + 1;
}
int EditorRenderer::runIndicator() const {
    // The second block of pairs starts after the first pairs of all panes. If maxPanes were 2,
    // slot 0 would have its run indicator at container + 4 and its occurrences at + 5, and slot 1
    // at + 6 and + 7.
    return Sci::INDIC_CONTAINER + 2 * EditorDocument::maxPanes + 2 * m_client.paneSlot();
}
int EditorRenderer::occurrenceIndicator() const {
    return runIndicator() + 1;
}

// Clears the whole text before filling again, as the fills of problems now gone would otherwise
// remain. For a language other than T-SQL all() is empty, so the call only clears.
void EditorRenderer::fillRunIndicators() {
    sci(&m_view, Sci::SCI_SETINDICATORCURRENT, runIndicator());
    sci(&m_view, Sci::SCI_INDICATORCLEARRANGE, 0, m_positions.byteLength());
    for (const SQLDiagnostic& d : m_problems.all())
        if (d.source == SQLDiagnostic::Source::run) fillIndicator(runIndicator(), d.range, true);
}

void EditorRenderer::applyTheme() {
    const EditorColors colors = SQLTheme::colors(m_view.palette());
    const QFont font = SQLTheme::font();
    m_view.setFont(font);
    m_view.setPaper(colors.background);
    m_view.setColor(colors.label);
    // Copies the default style over all the others, so it comes after the font and base colours
    // are set and before the loop, whose colours it would wipe out.
    sci(&m_view, Sci::SCI_STYLECLEARALL);
    for (int s = 0; s < editorStyleCount; ++s) {
        m_view.SendScintilla(Sci::SCI_STYLESETFORE, static_cast<unsigned long>(s),
                             SQLTheme::color(EditorStyle(s), colors));
        m_view.SendScintilla(Sci::SCI_STYLESETBACK, static_cast<unsigned long>(s), colors.background);
    }
    for (int margin = 0; margin < 3; ++margin)
        m_view.SendScintilla(Sci::SCI_SETMARGINBACKN, static_cast<unsigned long>(margin), colors.background);
    m_view.SendScintilla(Sci::SCI_SETCARETLINEBACK, colors.label);
    sci(&m_view, Sci::SCI_SETCARETLINEBACKALPHA, 11); // the label colour at alpha 0.045
    m_view.setCaretForegroundColor(colors.label);
    m_view.setSelectionBackgroundColor(m_view.palette().color(QPalette::Highlight));
    m_view.resetSelectionForegroundColor();
    // Each pane shows only its own pair of shading indicators: the values live in the shared
    // document, the styles here.
    const int own = m_client.paneSlot();
    for (int slot = 0; slot < EditorDocument::maxPanes; ++slot) {
        const int statement = Sci::INDIC_CONTAINER + 2 * slot;
        const int bracket = statement + 1;
        const int run = Sci::INDIC_CONTAINER + 2 * EditorDocument::maxPanes + 2 * slot;
        const int occurrence = run + 1;
        if (slot != own) {
            for (const int indicator : {statement, bracket, run, occurrence})
                sci(&m_view, Sci::SCI_INDICSETSTYLE, indicator, Sci::INDIC_HIDDEN);
            continue;
        }
        // Run errors: a red fill at alpha 0.1 under the text; occurrences: accent boxes.
        sci(&m_view, Sci::SCI_INDICSETSTYLE, run, Sci::INDIC_FULLBOX);
        m_view.SendScintilla(Sci::SCI_INDICSETFORE, static_cast<unsigned long>(run), colors.red);
        // Scintilla's alphas run to 255, so 0.1 gives 25.5, rounded to 26. With the outline's
        // alpha at 0 only the fill is seen.
        sci(&m_view, Sci::SCI_INDICSETALPHA, run, 26);
        sci(&m_view, Sci::SCI_INDICSETOUTLINEALPHA, run, 0);
        sci(&m_view, Sci::SCI_INDICSETUNDER, run, 1);
        sci(&m_view, Sci::SCI_INDICSETSTYLE, occurrence, Sci::INDIC_ROUNDBOX);
        m_view.SendScintilla(Sci::SCI_INDICSETFORE, static_cast<unsigned long>(occurrence), colors.accent);
        sci(&m_view, Sci::SCI_INDICSETALPHA, occurrence, 31);
        sci(&m_view, Sci::SCI_INDICSETOUTLINEALPHA, occurrence, 140);
        sci(&m_view, Sci::SCI_INDICSETUNDER, occurrence, 1);
        sci(&m_view, Sci::SCI_INDICSETSTYLE, statement, Sci::INDIC_FULLBOX);
        m_view.SendScintilla(Sci::SCI_INDICSETFORE, static_cast<unsigned long>(statement), colors.accent);
        sci(&m_view, Sci::SCI_INDICSETALPHA, statement, SQLTheme::currentStatementAlpha);
        sci(&m_view, Sci::SCI_INDICSETOUTLINEALPHA, statement, 0);
        sci(&m_view, Sci::SCI_INDICSETUNDER, statement, 1);
        sci(&m_view, Sci::SCI_INDICSETSTYLE, bracket, Sci::INDIC_FULLBOX);
        m_view.SendScintilla(Sci::SCI_INDICSETFORE, static_cast<unsigned long>(bracket), colors.yellow);
        sci(&m_view, Sci::SCI_INDICSETALPHA, bracket, SQLTheme::bracketAlpha);
        sci(&m_view, Sci::SCI_INDICSETOUTLINEALPHA, bracket, 0);
        sci(&m_view, Sci::SCI_INDICSETUNDER, bracket, 1);
    }
    m_view.viewport()->update();
}

// A range that does not lie wholly in the text is skipped, not cut to fit. Scintilla takes a start
// and a length in bytes, so both ends are converted and subtracted. The call leaves `indicator` as
// the current one, so code that sets the current indicator itself must do so again afterwards.
void EditorRenderer::fillIndicator(int indicator, TextRange range, bool on) {
    const qsizetype length = m_client.text().size();
    if (range.start < 0 || range.end > length || range.isEmpty()) return;
    const qint64 a = m_positions.position(range.start);
    const qint64 b = m_positions.position(range.end);
    sci(&m_view, Sci::SCI_SETINDICATORCURRENT, indicator);
    sci(&m_view, on ? Sci::SCI_INDICATORFILLRANGE : Sci::SCI_INDICATORCLEARRANGE, a, b - a);
}

// Reads the fills back from Scintilla, stepping from one change of the indicator to the next. In a
// text of 100 bytes filled from 20 to 30 the steps end at 20, 30 and 100, and only the middle one
// has a value. Fills that touch or overlap come back as one range.
std::vector<TextRange> EditorRenderer::runErrorFills() const {
    std::vector<TextRange> fills;
    const int indicator = runIndicator();
    const qint64 length = m_positions.byteLength();
    for (qint64 at = 0; at < length;) {
        const qint64 end = sci(&m_view, Sci::SCI_INDICATOREND, indicator, at);
        if (sci(&m_view, Sci::SCI_INDICATORVALUEAT, indicator, at) != 0)
            fills.push_back({m_positions.offset(at), m_positions.offset(end)});
        // An answer that does not move past `at` would keep the loop going for ever.
        if (end <= at) break;
        at = end;
    }
    return fills;
}

// ---- Gutter width ----

void EditorRenderer::setShowLineNumbers(bool on) {
    if (on == m_showLineNumbers) return;
    m_showLineNumbers = on;
    // No real width is -1, so updateGutterWidth cannot take the new width for the old one and
    // return early.
    m_gutterWidth = -1;
    updateGutterWidth();
}

// Sums the same three margins that updateGutterWidth sets, so it gives the width Scintilla is
// laying the text out with now.
int EditorRenderer::gutterWidth() const {
    if (!m_showLineNumbers) return 0;
    int width = 0;
    for (int margin = 0; margin < 3; ++margin)
        width += int(sci(&m_view, Sci::SCI_GETMARGINWIDTHN, margin));
    return width;
}

void EditorRenderer::updateGutterWidth() {
    const bool icons = m_client.runsSQL();
    // A text coming in by wrapped stretches has its numbers' width from the start: each change of
    // it narrows the text and has Scintilla wrap every line again.
    const GutterLayout layout(icons ? qMax(m_client.lexCache().lineCount(), m_client.gutterLinesComing()) : 1,
                              icons);
    const int width = m_showLineNumbers ? layout.width : 0;
    if (width == m_gutterWidth) return;
    m_gutterWidth = width;
    // Two symbol margins (the run-error icon, then the lightbulb's second place) and the numbers.
    const int first = m_showLineNumbers && icons ? 15 : 0;
    // The three margins always add up to `width`. With a width of 60 and icons taking 30 they are
    // 15, 15 and 30; without icons the numbers get all of it. The 15 matches the bulb's second
    // place in lightbulbX.
    const int second = m_showLineNumbers && icons ? layout.iconsWidth - 15 : 0;
    sci(&m_view, Sci::SCI_SETMARGINWIDTHN, 0, first);
    sci(&m_view, Sci::SCI_SETMARGINWIDTHN, 1, second);
    sci(&m_view, Sci::SCI_SETMARGINWIDTHN, 2, width - first - second);
    m_view.viewport()->update();
}

// ---- Tool tips ----

void EditorRenderer::scheduleTooltipRefresh() {
    // Scrolling and layout can ask many times in one turn of the event loop; they share one
    // refresh, which measures each problem in view.
    if (m_tipRefreshPending) return;
    m_tipRefreshPending = true;
    QPointer<EditorRenderer> self(this);
    QTimer::singleShot(0, this, [self] {
        if (self) self->refreshTooltips();
    });
}

void EditorRenderer::refreshTooltips() {
    // Cleared before the work, so a request made while it runs schedules another refresh and is
    // not lost.
    m_tipRefreshPending = false;
    std::vector<TipArea> textAreas;
    for (const SQLDiagnostic& d : diagnostics(m_view.viewport()->rect())) {
        const QString tip = EditorDiagnosticsState::tipText(d, &EditorRenderer::ruleTitle);
        for (const QRect& r : diagnosticRects(d.range))
            textAreas.push_back({r, tip});
    }
    std::vector<TipArea> rulerAreas;
    if (m_showLineNumbers && m_client.runsSQL()) {
        std::map<qsizetype, QString> byLine;
        const std::vector<qsizetype>& numbers = m_problems.lineNumbers();
        const auto& all = m_problems.all();
        for (size_t i = 0; i < numbers.size(); ++i) {
            const SQLDiagnostic& d = all[i];
            if (d.source != SQLDiagnostic::Source::run) continue;
            // Several run errors on one line share one tip, a line of text each, in the order of
            // the problems.
            QString& tip = byLine[numbers[i]];
            tip += (tip.isEmpty() ? QString() : u"\n"_s) +
                   EditorDiagnosticsState::tipText(d, &EditorRenderer::ruleTitle);
        }
        for (const LineLabel& label : lineLabels()) {
            const auto found = byLine.find(label.number - 1);
            // From the gutter's left edge to x 16, which covers the run-error icon at 2 to 14 but
            // not the numbers.
            if (found != byLine.end())
                rulerAreas.push_back({QRect(0, label.y, 16, label.height), found->second});
        }
    }
    // Both lists are finished before either is put in place, so toolTipAt answers from the old
    // areas until then.
    m_textTips = std::move(textAreas);
    m_rulerTips = std::move(rulerAreas);
}

// Chooses the areas by which side of the gutter's edge the point is on. A problem's tip goes
// before a column's name, which is looked up only over T-SQL text that has no problem at the
// point.
QString EditorRenderer::toolTipAt(QPoint p) const {
    const bool inGutter = p.x() < gutterWidth();
    QString tip = EditorDiagnosticsState::tipAt(inGutter ? m_rulerTips : m_textTips, p);
    if (!tip.isEmpty() || inGutter || !m_client.runsSQL()) return tip;
    // A value whose chip found no room names its column here.
    const qint64 position = sci(&m_view, Sci::SCI_POSITIONFROMPOINTCLOSE, p.x(), p.y());
    // This form of the question answers -1 for a point not close to a character, so the blank
    // space after a line's end names no column.
    if (position < 0) return tip;
    const qsizetype at = m_positions.offset(position);
    if (std::optional<QString> column = m_aids.hintAt(at)) return *column;
    return tip;
}

} // namespace orvek

/*
 * Shows two texts side by side in read-only Scintilla views, tints the lines and characters a diff
 * marks, and keeps both sides scrolled to matching lines. CompareEditorsController::show splits
 * the diff into kinds, character ranges and gaps for each side, and DiffPane::show loads them into
 * its view. Callers count in UTF-16 offsets and LF lines, Scintilla in UTF-8 bytes and its own
 * lines; position, sciLine and line convert between them. A user's scroll goes from SCN_UPDATEUI
 * through scrolled to syncScroll, while m_ownScroll and m_syncing keep it from echoing back.
 */
#include "OrvekUI/Editor/CompareEditors.h"

#include "OrvekUI/Editor/GutterLayout.h"
#include "OrvekUI/Editor/SQLTheme.h"
#include "OrvekUI/Editor/ScintillaCall.h"
#include "SQLKit/Lexing/Lexer.h"

#include <QPaintEvent>
#include <QPainter>
#include <QSplitter>

#include <algorithm>
#include <string>

namespace orvek {

using Sci = QsciScintillaBase;

namespace {

// Markers and indicator of the compare panes.
constexpr int removedMarker = 1, addedMarker = 2, changedMarker = 3;
// Scintilla leaves indicator numbers from INDIC_CONTAINER up to the application; lower ones are
// for lexers.
constexpr int changedIndicator = Sci::INDIC_CONTAINER;

QColor withOpacity(QColor c, double alpha) {
    c.setAlphaF(float(alpha));
    return c;
}

} // namespace

DiffTextView::DiffTextView(QWidget* parent)
    : QsciScintilla(parent) {}

// The base class paints first, so the gap bars and line numbers land on top of the text and the
// margin.
void DiffTextView::paintEvent(QPaintEvent* event) {
    QsciScintilla::paintEvent(event);
    if (!pane) return;
    QPainter painter(viewport());
    pane->paintOver(painter, event->rect());
}

// Scintilla holds copies of the colours, so a palette change has to send them again.
void DiffTextView::changeEvent(QEvent* event) {
    QsciScintilla::changeEvent(event);
    if (pane && (event->type() == QEvent::PaletteChange || event->type() == QEvent::ApplicationPaletteChange))
        pane->applyColors();
}

DiffPane::DiffPane()
    : m_view(new DiffTextView) {
    m_view->pane = this;
    m_view->setUtf8(true);
    m_view->setReadOnly(true);
    m_view->setWrapMode(QsciScintilla::WrapNone);
    // With the container as lexer, Scintilla styles nothing itself; the styles are those that
    // show() hands over.
    sci(m_view, Sci::SCI_SETLEXER, Sci::SCLEX_CONTAINER);
    sci(m_view, Sci::SCI_SETMARGINTYPEN, 0, Sci::SC_MARGIN_COLOUR);
    // No marker symbols appear in margin 0: it only reserves the space where paintOver draws the
    // numbers.
    sci(m_view, Sci::SCI_SETMARGINMASKN, 0, 0);
    sci(m_view, Sci::SCI_SETMARGINWIDTHN, 1, 0);
    sci(m_view, Sci::SCI_SETMARGINWIDTHN, 2, 0);
    sci(m_view, Sci::SCI_SETMARGINLEFT, 0, 4);
    sci(m_view, Sci::SCI_SETSCROLLWIDTHTRACKING, 1);
    // Tracking only widens the scroll width, so it starts at 1 and grows to the widest line drawn.
    // syncScroll relies on it for the furthest horizontal position.
    sci(m_view, Sci::SCI_SETSCROLLWIDTH, 1);
    // The UTF-16 line index behind SCI_LINEFROMINDEXPOSITION and SCI_INDEXPOSITIONFROMLINE has to
    // be allocated before position, topLine and paintOver use those calls.
    sci(m_view, Sci::SCI_ALLOCATELINECHARACTERINDEX, Sci::SC_LINECHARACTERINDEX_UTF16);
    for (const int marker : {removedMarker, addedMarker, changedMarker})
        sci(m_view, Sci::SCI_MARKERDEFINE, marker, Sci::SC_MARK_BACKGROUND);
    sci(m_view, Sci::SCI_INDICSETSTYLE, changedIndicator, Sci::INDIC_FULLBOX);
    sci(m_view, Sci::SCI_INDICSETUNDER, changedIndicator, 1);
    sci(m_view, Sci::SCI_INDICSETOUTLINEALPHA, changedIndicator, 0);
    applyColors();
    m_view->resize(400, 400);
    setShowLineNumbers(true);
    connect(m_view, &Sci::SCN_UPDATEUI, this, [this](int updated) {
        if (!(updated & (Sci::SC_UPDATE_V_SCROLL | Sci::SC_UPDATE_H_SCROLL))) return;
        const std::pair<qint64, qint64> now{sci(m_view, Sci::SCI_GETFIRSTVISIBLELINE),
                                            sci(m_view, Sci::SCI_GETXOFFSET)};
        // Scintilla may report a scroll after the call that caused it has returned, when m_syncing
        // is already false again. The remembered position recognises that late report; it is used
        // up once, so a later scroll by the user to the same place is still emitted.
        if (m_ownScroll && *m_ownScroll == now) {
            m_ownScroll.reset();
            return;
        }
        m_ownScroll.reset();
        Q_EMIT scrolled();
    });
}

// Reads the position back from the view instead of taking the requested one, since Scintilla may
// have limited it. Call it after each scroll made by code.
void DiffPane::rememberOwnScroll() {
    m_ownScroll = {sci(m_view, Sci::SCI_GETFIRSTVISIBLELINE), sci(m_view, Sci::SCI_GETXOFFSET)};
}

DiffPane::~DiffPane() {
    delete m_view;
}

void DiffPane::applyColors() {
    const EditorColors colors = SQLTheme::colors(m_view->palette());
    m_view->setFont(SQLTheme::font());
    m_view->setPaper(colors.background);
    m_view->setColor(colors.label);
    // Copies the default style over all the others, so it has to run before the loop that gives
    // each style its own colour.
    sci(m_view, Sci::SCI_STYLECLEARALL);
    // The style numbers are the EditorStyle values, the same ones show() writes as style bytes.
    for (int s = 0; s < editorStyleCount; ++s) {
        m_view->SendScintilla(Sci::SCI_STYLESETFORE, static_cast<unsigned long>(s),
                              SQLTheme::color(EditorStyle(s), colors));
        m_view->SendScintilla(Sci::SCI_STYLESETBACK, static_cast<unsigned long>(s), colors.background);
    }
    m_view->SendScintilla(Sci::SCI_SETMARGINBACKN, 0ul, colors.background);
    // Line shading as translucent background markers; changed characters as a stronger fill.
    const std::pair<int, std::pair<QColor, int>> markers[] = {{removedMarker, {colors.red, 36}},
                                                              {addedMarker, {colors.green, 36}},
                                                              {changedMarker, {colors.orange, 33}}};
    for (const auto& [marker, look] : markers) {
        m_view->SendScintilla(Sci::SCI_MARKERSETBACK, static_cast<unsigned long>(marker), look.first);
        sci(m_view, Sci::SCI_MARKERSETALPHA, marker, look.second);
    }
    m_view->SendScintilla(Sci::SCI_INDICSETFORE, static_cast<unsigned long>(changedIndicator), colors.orange);
    sci(m_view, Sci::SCI_INDICSETALPHA, changedIndicator, 97);
    m_view->viewport()->update();
}

// Only LF ends a line here. The result is never empty, and a trailing LF opens one more empty
// line: "a\nb\n" gives 0, 2, 4.
std::vector<qsizetype> DiffPane::lineStarts(QStringView text) {
    std::vector<qsizetype> starts{0};
    for (qsizetype i = 0; i < text.size(); ++i)
        if (text[i] == u'\n') starts.push_back(i + 1);
    return starts;
}

qint64 DiffPane::position(qsizetype offset) const {
    offset = qBound<qsizetype>(0, offset, m_text.size());
    const qint64 line = sci(m_view, Sci::SCI_LINEFROMINDEXPOSITION, offset, Sci::SC_LINECHARACTERINDEX_UTF16);
    const qint64 lineStart =
        sci(m_view, Sci::SCI_INDEXPOSITIONFROMLINE, line, Sci::SC_LINECHARACTERINDEX_UTF16);
    return sci(m_view, Sci::SCI_POSITIONRELATIVECODEUNITS, sci(m_view, Sci::SCI_POSITIONFROMLINE, line),
               offset - lineStart);
}

qint64 DiffPane::sciLine(qsizetype line) const {
    line = qBound<qsizetype>(0, line, qsizetype(m_lineStarts.size()) - 1);
    return sci(m_view, Sci::SCI_LINEFROMPOSITION, position(m_lineStarts[size_t(line)]));
}

void DiffPane::show(const QString& text, EditorLanguage language, std::vector<TextDiff::Kind> kinds,
                    std::vector<TextRange> characters, std::vector<qsizetype> gaps) {
    m_text = text;
    // Scintilla ignores text changes while the document is read-only, so the flag is lifted just
    // for SCI_SETTEXT.
    m_view->setReadOnly(false);
    const QByteArray bytes = text.toUtf8();
    m_view->SendScintilla(Sci::SCI_SETTEXT, bytes.constData());
    m_view->setReadOnly(true);
    // The whole text's styles go over in one call: a call per token costs Scintilla a change
    // notification each, which on a long script is most of the time a comparison takes to show.
    std::string styles(std::size_t(bytes.size()), char(EditorStyle::plain));
    if (language == EditorLanguage::sql) {
        // Tokens come in text order, so their UTF-8 offsets are counted along in one walk; a text
        // with a lone surrogate asks the editor instead, as its encoding of one is its own.
        const bool plainUTF16 = QStringView(text).isValidUtf16();
        // unit and byte move forward together and never back, so bytesAt has to be asked for
        // rising offsets.
        qsizetype unit = 0;
        qint64 byte = 0;
        const auto bytesAt = [&](qsizetype offset) -> qint64 {
            if (!plainUTF16) return position(offset);
            for (; unit < offset && unit < text.size(); ++unit) {
                const char16_t c = text[unit].unicode();
                if (c < 0x80)
                    byte += 1;
                else if (c < 0x800)
                    byte += 2;
                else if (QChar::isHighSurrogate(c) && unit + 1 < text.size() &&
                         text[unit + 1].isLowSurrogate()) {
                    // A surrogate pair is two units and four bytes; the extra step skips its low
                    // half. In "é😀", offset 1 is byte 2 and offset 3 is byte 6.
                    byte += 4;
                    ++unit;
                } else
                    byte += 3;
            }
            return byte;
        };
        for (const Token& t : Lexer::tokenize(text)) {
            const EditorStyle style =
                SQLTheme::style(t.kind, QStringView(text).mid(t.range.start, t.range.length()));
            // The bounds keep the fill inside styles, which has exactly one entry per byte of the
            // text.
            const qint64 a = qBound<qint64>(0, bytesAt(t.range.start), bytes.size());
            if (style == EditorStyle::plain) continue;
            const qint64 b = qBound<qint64>(a, bytesAt(t.range.end), bytes.size());
            std::fill(styles.begin() + a, styles.begin() + b, char(style));
        }
    }
    sci(m_view, Sci::SCI_STARTSTYLING, 0, 0);
    m_view->SendScintilla(Sci::SCI_SETSTYLINGEX, static_cast<unsigned long>(styles.size()), styles.data());
    // The marker loop below goes through sciLine, which reads m_lineStarts, so the new starts have
    // to be in place first.
    m_lineStarts = lineStarts(text);
    m_kinds = std::move(kinds);
    m_characters = std::move(characters);
    m_gaps = std::move(gaps);
    // -1 removes the markers of every number, so no shading from the previous text is left.
    sci(m_view, Sci::SCI_MARKERDELETEALL, -1);
    for (size_t i = 0; i < m_kinds.size() && i < m_lineStarts.size(); ++i) {
        const int marker = m_kinds[i] == TextDiff::Kind::removed   ? removedMarker
                           : m_kinds[i] == TextDiff::Kind::added   ? addedMarker
                           : m_kinds[i] == TextDiff::Kind::changed ? changedMarker
                                                                   : 0;
        if (!marker) continue;
        // A lone CR splits a diff line into several Scintilla lines: shade them all.
        const qsizetype end = i + 1 < m_lineStarts.size() ? m_lineStarts[i + 1] - 1 : m_text.size();
        const qint64 first = sciLine(qsizetype(i));
        const qint64 last = sci(m_view, Sci::SCI_LINEFROMPOSITION, position(qMax(m_lineStarts[i], end)));
        for (qint64 l = first; l <= last; ++l)
            sci(m_view, Sci::SCI_MARKERADD, l, marker);
    }
    sci(m_view, Sci::SCI_SETINDICATORCURRENT, changedIndicator);
    sci(m_view, Sci::SCI_INDICATORCLEARRANGE, 0, bytes.size());
    for (const TextRange& r : m_characters) {
        // position() clamps offsets, so a range outside the text would tint the wrong characters
        // instead of none.
        if (r.start < 0 || r.end > m_text.size() || r.isEmpty()) continue;
        const qint64 a = position(r.start), b = position(r.end);
        sci(m_view, Sci::SCI_INDICATORFILLRANGE, a, b - a);
    }
    // The gutter width depends on the number of lines, which has just changed.
    setShowLineNumbers(m_showLineNumbers);
    m_view->viewport()->update();
}

qsizetype DiffPane::line(qsizetype offset) const {
    if (m_lineStarts.size() < 2) return 0;
    const auto it = std::upper_bound(m_lineStarts.begin(), m_lineStarts.end(), offset);
    return qMax<qsizetype>(0, qsizetype(it - m_lineStarts.begin()) - 1);
}

// Returns an LF line. If the view starts on a row that follows a lone CR, the result is the LF
// line containing that row.
qsizetype DiffPane::topLine() const {
    const qint64 first = sci(m_view, Sci::SCI_DOCLINEFROMVISIBLE, sci(m_view, Sci::SCI_GETFIRSTVISIBLELINE));
    const qint64 p = sci(m_view, Sci::SCI_POSITIONFROMLINE, first);
    const qint64 index = sci(m_view, Sci::SCI_INDEXPOSITIONFROMLINE, first, Sci::SC_LINECHARACTERINDEX_UTF16);
    const qint64 within =
        sci(m_view, Sci::SCI_COUNTCODEUNITS, sci(m_view, Sci::SCI_POSITIONFROMLINE, first), p);
    return line(index + within);
}

// The line is put at the top unless that would leave empty space below: with 100 lines and 30 on
// screen, the furthest top line is 70. The new position is remembered so that this scroll isn't
// emitted as the user's.
void DiffPane::scroll(qsizetype line) {
    const qint64 target = sciLine(line);
    const qint64 lines = sci(m_view, Sci::SCI_GETLINECOUNT);
    const qint64 onScreen = sci(m_view, Sci::SCI_LINESONSCREEN);
    // Never past the end of the document.
    sci(m_view, Sci::SCI_SETFIRSTVISIBLELINE, qBound<qint64>(0, target, qMax<qint64>(0, lines - onScreen)));
    rememberOwnScroll();
}

// Covers one row of text, the first of the line, in viewport coordinates; a line scrolled out of
// view gives a rectangle above or below the viewport.
QRect DiffPane::lineRect(qsizetype line) const {
    const qint64 p = sci(m_view, Sci::SCI_POSITIONFROMLINE, sciLine(line));
    const int y = int(sci(m_view, Sci::SCI_POINTYFROMPOSITION, 0, p));
    return QRect(0, y, m_view->viewport()->width(), int(sci(m_view, Sci::SCI_TEXTHEIGHT, 0)));
}

// The same tints as the markers in applyColors, given as fractions: 0.14 × 255 is about 36 and
// 0.13 × 255 about 33. Change both together to keep them matching.
std::optional<QColor> DiffPane::lineColor(qsizetype line) const {
    if (line < 0 || line >= qsizetype(m_kinds.size())) return std::nullopt;
    const EditorColors colors = SQLTheme::colors(m_view->palette());
    switch (m_kinds[size_t(line)]) {
    case TextDiff::Kind::same:
        return std::nullopt;
    case TextDiff::Kind::removed:
        return withOpacity(colors.red, 0.14);
    case TextDiff::Kind::added:
        return withOpacity(colors.green, 0.14);
    case TextDiff::Kind::changed:
        return withOpacity(colors.orange, 0.13);
    }
    return std::nullopt;
}

// A width of 0 hides the numbers, as paintOver then returns before drawing them.
void DiffPane::setShowLineNumbers(bool on) {
    m_showLineNumbers = on;
    sci(m_view, Sci::SCI_SETMARGINWIDTHN, 0,
        on ? GutterLayout(qsizetype(m_lineStarts.size()), false).width : 0);
}

int DiffPane::gutterWidth() const {
    return int(sci(m_view, Sci::SCI_GETMARGINWIDTHN, 0));
}

void DiffPane::paintOver(QPainter& painter, const QRect& dirty) {
    // Gap bars: 2 pixels centred on the top edge of the line, or the bottom of the last line.
    if (!m_kinds.empty()) {
        QColor bar = m_view->palette().color(QPalette::PlaceholderText);
        bar.setAlphaF(0.5f);
        const int width = qMax(m_view->viewport()->width(), dirty.right());
        for (const qsizetype g : m_gaps) {
            const bool inside = g < qsizetype(m_lineStarts.size()) && g < qsizetype(m_kinds.size());
            const QRect r = lineRect(inside ? g : qsizetype(m_kinds.size()) - 1);
            const int y = inside ? r.top() : r.top() + r.height();
            painter.fillRect(QRect(0, y - 1, width, 2), bar);
        }
    }
    // Gutter numbers: one per LF line, on its first row.
    const int gutter = gutterWidth();
    // Repaints that lie wholly to the right of the gutter skip the numbers.
    if (gutter <= 0 || dirty.left() >= gutter) return;
    QColor numberColor = m_view->palette().color(QPalette::Text);
    numberColor.setAlphaF(0.3f);
    painter.setFont(SQLTheme::gutterFont());
    painter.setPen(numberColor);
    const QFontMetrics metrics(painter.font());
    const int h = int(sci(m_view, Sci::SCI_TEXTHEIGHT, 0));
    const qint64 first = sci(m_view, Sci::SCI_GETFIRSTVISIBLELINE);
    const qint64 onScreen = sci(m_view, Sci::SCI_LINESONSCREEN) + 1;
    const qint64 lines = sci(m_view, Sci::SCI_GETLINECOUNT);
    for (qint64 l = first; l <= first + onScreen && l < lines; ++l) {
        const qint64 p = sci(m_view, Sci::SCI_POSITIONFROMLINE, l);
        const qsizetype offset =
            sci(m_view, Sci::SCI_INDEXPOSITIONFROMLINE, l, Sci::SC_LINECHARACTERINDEX_UTF16);
        Q_UNUSED(p);
        // A row that follows a lone CR continues its LF line and gets no number: "a\rb\nc" shows
        // 1, a blank, then 2.
        if (offset > 0 && m_text.at(offset - 1) != u'\n') continue;
        // The empty line after a trailing LF isn't numbered, but an empty text still shows 1,
        // because its only offset is 0.
        if (offset > 0 && offset == m_text.size()) continue;
        const QString number = QString::number(line(offset) + 1);
        const int y = int((l - first) * h);
        // Numbers are right-aligned 8 pixels before the gutter's edge; drawText takes the
        // baseline, hence the ascent.
        painter.drawText(QPoint(gutter - metrics.horizontalAdvance(number) - 8,
                                y + (h - metrics.height()) / 2 + metrics.ascent()),
                         number);
    }
}

// ---- The controller ----

CompareEditorsController::CompareEditorsController()
    : m_split(new QSplitter(Qt::Horizontal))
    , m_left(new DiffPane)
    , m_right(new DiffPane) {
    m_split->setHandleWidth(1);
    m_split->addWidget(m_left->textView());
    m_split->addWidget(m_right->textView());
    connect(m_left, &DiffPane::scrolled, this, [this] { syncScroll(*m_left); });
    connect(m_right, &DiffPane::scrolled, this, [this] { syncScroll(*m_right); });
}

CompareEditorsController::~CompareEditorsController() {
    // The panes own their views; take them out of the splitter first.
    m_left->textView()->setParent(nullptr);
    m_right->textView()->setParent(nullptr);
    // Each pane deletes its own view. A view still in the splitter would be drawn into the
    // splitter's deletion as its child.
    delete m_left;
    delete m_right;
    delete m_split;
}

void CompareEditorsController::setShowLineNumbers(bool on) {
    m_left->setShowLineNumbers(on);
    m_right->setShowLineNumbers(on);
}

void CompareEditorsController::show(const QString& left, const QString& right, const TextDiff& diff,
                                    EditorLanguage language, TextDiff::Options options) {
    m_diff = diff;
    const auto leftLines = TextDiff::lines(left);
    const auto rightLines = TextDiff::lines(right);
    const auto leftStarts = DiffPane::lineStarts(left);
    const auto rightStarts = DiffPane::lineStarts(right);
    std::vector<TextRange> leftRanges, rightRanges;
    for (const TextDiff::Row& row : diff.rows()) {
        if (row.kind != TextDiff::Kind::changed || !row.left || !row.right) continue;
        // A diff of other texts names lines these texts lack: skipped, never indexed.
        if (*row.left >= qsizetype(leftLines.size()) || *row.right >= qsizetype(rightLines.size())) continue;
        // The changes are relative to their line, so they are moved by its start: units 2 to 4 of
        // a line starting at 10 become 12 to 14.
        const auto changes =
            TextDiff::characterChanges(leftLines[size_t(*row.left)], rightLines[size_t(*row.right)], options);
        for (const TextRange& r : changes.left)
            leftRanges.push_back(r.shifted(leftStarts[size_t(*row.left)]));
        for (const TextRange& r : changes.right)
            rightRanges.push_back(r.shifted(rightStarts[size_t(*row.right)]));
    }
    std::vector<qsizetype> leftGaps, rightGaps;
    for (const TextDiff::Hunk& hunk : diff.hunks()) {
        // An empty range means the hunk has lines on the other side only, so this side gets a bar
        // where they would be.
        if (hunk.left.start == hunk.left.end) leftGaps.push_back(hunk.left.start);
        if (hunk.right.start == hunk.right.end) rightGaps.push_back(hunk.right.start);
    }
    auto fit = [](std::vector<TextDiff::Kind> kinds, size_t lines) {
        if (kinds.size() > lines) kinds.resize(lines);
        return kinds;
    };
    // Taken before the texts are replaced, so that the left pane can go back to the line it
    // showed.
    const qsizetype top = m_left->topLine();
    // Keeps scrolls from being matched while one pane still has its old text.
    m_syncing = true;
    m_left->show(left, language, fit(diff.leftKinds(), leftLines.size()), std::move(leftRanges),
                 std::move(leftGaps));
    m_right->show(right, language, fit(diff.rightKinds(), rightLines.size()), std::move(rightRanges),
                  std::move(rightGaps));
    m_left->scroll(top);
    m_syncing = false;
    // Has to follow the reset of m_syncing, or it would return at once and leave the right pane
    // where it was.
    syncScroll(*m_left);
}

// Makes the other pane follow `from`, with the diff translating the top line. It does nothing
// before the first show(), when there is no diff.
void CompareEditorsController::syncScroll(DiffPane& from) {
    if (m_syncing || !m_diff) return;
    m_syncing = true;
    DiffPane& other = &from == m_left ? *m_right : *m_left;
    const qsizetype top = from.topLine();
    const qsizetype target = &from == m_left ? m_diff->rightLine(top) : m_diff->leftLine(top);
    other.scroll(target);
    // Horizontal: copied, never beyond the other pane's own widest position.
    const qint64 x = sci(from.textView(), Sci::SCI_GETXOFFSET);
    // The viewport includes the gutter, so its width is added back: a scroll width of 900, a
    // viewport of 600 and a gutter of 40 allow 340. A pane at 500 then moves the other only to
    // 340.
    const qint64 widest = qMax<qint64>(0, sci(other.textView(), Sci::SCI_GETSCROLLWIDTH) -
                                              other.textView()->viewport()->width() + other.gutterWidth());
    const qint64 to = qMin(widest, x);
    if (sci(other.textView(), Sci::SCI_GETXOFFSET) != to) {
        sci(other.textView(), Sci::SCI_SETXOFFSET, to);
        // scroll() remembered the old horizontal offset; without this update the late report
        // wouldn't match and would count as the user's scroll.
        other.rememberOwnScroll();
    }
    m_syncing = false;
}

// Each pane goes to its own side of the hunk, with up to three lines of context above, and
// m_syncing keeps either from moving the other.
void CompareEditorsController::reveal(const TextDiff::Hunk& hunk) {
    m_syncing = true;
    m_left->scroll(qMax<qsizetype>(hunk.left.start - 3, 0));
    m_right->scroll(qMax<qsizetype>(hunk.right.start - 3, 0));
    m_syncing = false;
}

void CompareEditorsController::equalizeSides() {
    const int width = m_split->width();
    // The right side takes the odd pixel: 401 becomes 200 and 201.
    m_split->setSizes({width / 2, width - width / 2});
}

} // namespace orvek

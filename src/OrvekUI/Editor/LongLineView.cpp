#include "OrvekUI/Editor/LongLineView.h"

#include "OrvekUI/Editor/SQLTheme.h"

#include <QApplication>
#include <QClipboard>
#include <QHBoxLayout>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>

#include <algorithm>
#include <limits>
#include <ranges>

using namespace Qt::Literals::StringLiterals;

namespace orvek {

namespace {

constexpr int textMargin = 6; // between the gutter and the text

bool isWordUnit(QChar c) {
    return c.isLetterOrNumber() || c == u'_' || c == u'@' || c == u'#' || c == u'$';
}

} // namespace

LongLineView::LongLineView(QWidget* parent)
    : QAbstractScrollArea(parent) {
    setFrameShape(QFrame::NoFrame);
    setFocusPolicy(Qt::StrongFocus);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    viewport()->setCursor(Qt::IBeamCursor);
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    setFont(SQLTheme::font());

    m_banner = new QWidget(this);
    m_banner->setObjectName(u"longLineNote"_s);
    m_banner->setAutoFillBackground(true);
    m_banner->setFont(QApplication::font());
    auto* layout = new QHBoxLayout(m_banner);
    layout->setContentsMargins(10, 6, 10, 6);
    m_note = new QLabel(m_banner);
    m_note->setWordWrap(true);
    // The note takes the width the button leaves and wraps in it: a wrapped label's own minimum is
    // some eighty characters wide, which pushed the button past the view's right edge.
    QSizePolicy wraps(QSizePolicy::Ignored, QSizePolicy::Preferred);
    wraps.setHeightForWidth(true);
    m_note->setSizePolicy(wraps);
    m_editAnyway = new QPushButton(u"Edit Anyway"_s, m_banner);
    m_editAnyway->setToolTip(u"Lets you type, cut, paste and undo in the rows: the text stays uncoloured"_s);
    layout->addWidget(m_note, 1);
    layout->addWidget(m_editAnyway, 0, Qt::AlignVCenter);
    connect(m_editAnyway, &QPushButton::clicked, this, [this] { Q_EMIT editAnywayRequested(); });
    // The rows' scroll bar runs the view's full height and lies over whatever is under it: the note
    // ends where the bar begins, so the bar never covers the button, and the bar itself starts below
    // a piece of the note's background.
    m_noteSpace = new QWidget(this);
    m_noteSpace->setAutoFillBackground(true);
    m_noteSpace->installEventFilter(this);
    addScrollBarWidget(m_noteSpace, Qt::AlignTop);
    verticalScrollBar()->setSingleStep(1);
}

void LongLineView::setText(const QString& text) {
    m_text = text;
    m_releasedTop = -1;
    m_anchor = m_caret = 0;
    m_rowsStale = true;
    relayout();
    updateNote();
    verticalScrollBar()->setValue(0);
    viewport()->update();
}

void LongLineView::takeText(const QString& text, qsizetype anchor, qsizetype caret) {
    const qsizetype top = m_releasedTop >= 0 ? m_releasedTop : topOffset();
    m_releasedTop = -1;
    m_text = text;
    m_anchor = boundary(anchor);
    m_caret = boundary(caret);
    const qsizetype n = m_text.size();
    // Cut afresh: finding the breaks is a vector pass, and the character boundaries are found
    // only where rows end.
    m_rows = LongLineRows::of(m_text, m_rows.columns);
    m_rowsStale = false;
    updateNote();
    verticalScrollBar()->setValue(int(m_rows.rowOf(std::min(top, n))));
    viewport()->update();
}

void LongLineView::releaseText() {
    if (m_releasedTop < 0) m_releasedTop = topOffset();
    // The rows view the text: they go with it.
    const qsizetype columns = m_rows.columns;
    m_rows = LongLineRows{};
    m_rows.columns = columns;
    m_text = QString();
}

void LongLineView::setEditing(Editing* editing) {
    m_editing = editing;
    setAttribute(Qt::WA_InputMethodEnabled, editing != nullptr);
    m_editAnyway->setVisible(!editing);
    updateNote();
}

TextRange LongLineView::selection() const {
    return {std::min(m_anchor, m_caret), std::max(m_anchor, m_caret)};
}

void LongLineView::setSelection(qsizetype anchor, qsizetype caret) {
    m_anchor = boundary(anchor);
    m_caret = boundary(caret);
    viewport()->update();
}

qsizetype LongLineView::topOffset() const {
    return m_rows.rowCount() > 0 ? m_rows.row(firstVisibleRow()).start : 0;
}

bool LongLineView::joinedAt(qsizetype first) const {
    if (first < 0 || first + 1 >= m_text.size()) return false;
    const QChar a = m_text.at(first), b = m_text.at(first + 1);
    return (a.isHighSurrogate() && b.isLowSurrogate()) || (a == u'\r' && b == u'\n');
}

qsizetype LongLineView::boundary(qsizetype offset) const {
    // Never between the halves of a pair or of a CR LF: the editor holds neither apart, and text
    // put in there would part them.
    offset = std::clamp<qsizetype>(offset, 0, m_text.size());
    return joinedAt(offset - 1) ? offset - 1 : offset;
}

void LongLineView::reveal(qsizetype offset) {
    const qsizetype row = m_rows.rowOf(offset);
    const qsizetype first = firstVisibleRow();
    const int shown = std::max(1, visibleRows());
    if (row < first)
        verticalScrollBar()->setValue(int(row));
    else if (row >= first + shown)
        verticalScrollBar()->setValue(int(row - shown + 1));
    viewport()->update();
}

qsizetype LongLineView::firstVisibleRow() const {
    return verticalScrollBar()->value();
}

int LongLineView::visibleRows() const {
    return std::max(1, viewport()->height() / rowHeight());
}

int LongLineView::charWidth() const {
    return std::max(1, fontMetrics().horizontalAdvance(u'0'));
}

int LongLineView::rowHeight() const {
    return std::max(1, fontMetrics().height());
}

int LongLineView::gutterWidth() const {
    return m_gutterWidth;
}

int LongLineView::xOf(TextRange row, qsizetype offset) const {
    const qsizetype within = std::clamp<qsizetype>(offset, row.start, row.end) - row.start;
    return gutterWidth() + textMargin +
           fontMetrics().horizontalAdvance(QStringView(m_text).sliced(row.start, within).toString());
}

qsizetype LongLineView::offsetAt(QPoint p) const {
    if (m_rows.rowCount() == 0) return 0;
    const qsizetype row =
        std::clamp<qsizetype>(firstVisibleRow() + p.y() / rowHeight(), 0, m_rows.rowCount() - 1);
    const TextRange r = m_rows.row(row);
    const int x = p.x() - gutterWidth() - textMargin;
    if (x <= 0) return r.start;
    // Rows are short (a screen's width): the nearest boundary by measuring each prefix.
    const QFontMetrics metrics = fontMetrics();
    int before = 0;
    for (qsizetype i = r.start; i < r.end; ++i) {
        const int after = before + metrics.horizontalAdvance(m_text.at(i));
        if (x < (before + after) / 2) return std::max(r.start, m_rows.characterStart(i));
        before = after;
    }
    return r.end;
}

void LongLineView::relayout() {
    const bool fresh = m_rowsStale;
    if (fresh) {
        m_rows = LongLineRows::of(m_text, m_rows.columns);
        m_rowsStale = false;
    }
    // The gutter holds the last line's number: its width comes with the lines.
    const int digits = int(QString::number(std::max<qsizetype>(1, m_rows.lineCount())).size());
    m_gutterWidth = fontMetrics().horizontalAdvance(QString(digits, u'9')) + 2 * textMargin;
    const int textWidth = viewport()->width() - m_gutterWidth - 2 * textMargin;
    const qsizetype columns = std::max<qsizetype>(16, textWidth / charWidth());
    if (fresh || columns != m_rows.columns) {
        const bool had = !fresh && m_rows.rowCount() > 0;
        const qsizetype caretRow = had ? m_rows.rowOf(m_caret) : 0;
        const bool caretShown =
            had && caretRow >= firstVisibleRow() && caretRow < firstVisibleRow() + visibleRows();
        const qsizetype top = had ? topOffset() : 0;
        m_rows = m_rows.withColumns(columns);
        updateScrollRange();
        // The text at the top stays at the top; the caret stays in view if it was.
        verticalScrollBar()->setValue(int(m_rows.rowOf(top)));
        if (caretShown) reveal(m_caret);
    } else {
        updateScrollRange();
    }
}

void LongLineView::updateScrollRange() {
    verticalScrollBar()->setRange(
        0, int(std::clamp<qsizetype>(m_rows.rowCount() - visibleRows(), 0, std::numeric_limits<int>::max())));
    verticalScrollBar()->setPageStep(visibleRows());
}

void LongLineView::updateNote() {
    qsizetype longest = 0, line = 0;
    for (qsizetype i = 0; i < m_rows.lineCount(); ++i) {
        const qsizetype length = m_rows.lineEnds[size_t(i)] - m_rows.lineStarts[size_t(i)];
        if (length > longest) {
            longest = length;
            line = i;
        }
    }
    const QLocale locale;
    const QString shown = m_editing
                              ? u"The text is shown in rows, without colours: type, cut, paste and undo "
                                u"here; running, finding and saving work as usual, and formatting "
                                u"breaks the line up."_s
                              : u"The text is shown in rows, without colours, and read-only; running, "
                                u"finding and saving work as usual, and formatting breaks the line up."_s;
    m_note->setText(u"Line %1 is %2 characters long, more than the editor can lay out without holding the "
                    u"window. "_s.arg(locale.toString(line + 1), locale.toString(longest)) +
                    shown);
    m_banner->adjustSize();
    resizeEvent(nullptr);
}

int LongLineView::noteWidth(int width) const {
    // The bar's column, while it shows.
    const QWidget* column = m_noteSpace->parentWidget();
    const bool bar = m_noteSpace->isVisibleTo(this) && column;
    return std::max(0, width - (bar ? column->sizeHint().width() : 0));
}

int LongLineView::noteHeight(int width) const {
    const int wrapped = m_banner->heightForWidth(noteWidth(width));
    return wrapped > 0 ? wrapped : m_banner->sizeHint().height();
}

void LongLineView::resizeEvent(QResizeEvent* event) {
    const int bannerHeight = noteHeight(width());
    m_noteSpace->setFixedHeight(bannerHeight);
    m_banner->setGeometry(0, 0, noteWidth(width()), bannerHeight);
    setViewportMargins(0, bannerHeight, 0, 0);
    if (event) QAbstractScrollArea::resizeEvent(event);
    relayout();
}

bool LongLineView::eventFilter(QObject* watched, QEvent* event) {
    // The bar comes and goes with the rows: the note takes the width it leaves.
    if (watched == m_noteSpace && (event->type() == QEvent::Show || event->type() == QEvent::Hide)) {
        const int before = m_banner->height();
        resizeEvent(nullptr);
        if (m_banner->height() != before) Q_EMIT noteResized();
    }
    return QAbstractScrollArea::eventFilter(watched, event);
}

void LongLineView::changeEvent(QEvent* event) {
    QAbstractScrollArea::changeEvent(event);
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::FontChange) {
        if (event->type() == QEvent::FontChange) relayout();
        viewport()->update();
    }
}

void LongLineView::paintEvent(QPaintEvent*) {
    QPainter painter(viewport());
    const EditorColors colors = SQLTheme::colors(palette());
    const QRect area = viewport()->rect();
    painter.fillRect(area, colors.background);
    const int gutter = gutterWidth();
    // The numbers as the editor's gutter draws them.
    QColor numberColor = palette().color(QPalette::Text);
    numberColor.setAlphaF(0.3f);
    painter.setFont(font());
    const QFontMetrics metrics = fontMetrics();
    const int height = rowHeight();
    const TextRange selected = selection();
    const qsizetype first = firstVisibleRow();
    const qsizetype last = std::min(m_rows.rowCount(), first + area.height() / height + 1);
    const qsizetype caretRow = m_rows.rowOf(m_caret);
    const QColor highlight = palette().color(QPalette::Highlight);
    QColor selectionColor = highlight;
    selectionColor.setAlpha(90);
    for (qsizetype row = first; row < last; ++row) {
        const int y = int(row - first) * height;
        const TextRange r = m_rows.row(row);
        if (m_rows.isFirstRowOfLine(row)) {
            painter.setPen(numberColor);
            painter.drawText(QRect(0, y, gutter - textMargin, height), Qt::AlignRight | Qt::AlignVCenter,
                             QString::number(m_rows.lineOfRow(row) + 1));
        }
        if (!selected.isEmpty() && selected.start < r.end && selected.end > r.start) {
            const int x0 = xOf(r, selected.start);
            const int x1 = selected.end > r.end ? area.width() : xOf(r, selected.end);
            painter.fillRect(QRect(x0, y, std::max(1, x1 - x0), height), selectionColor);
        }
        // Rows are cut between characters: each is drawn whole, on one row.
        painter.setPen(colors.label);
        painter.drawText(QPoint(xOf(r, r.start), y + metrics.ascent()),
                         QStringView(m_text).sliced(r.start, r.length()).toString());
        if (row == caretRow && hasFocus()) {
            painter.fillRect(QRect(xOf(r, m_caret), y, 2, height), colors.label);
        }
    }
}

void LongLineView::moveCaret(qsizetype to, bool extend) {
    m_caret = std::clamp<qsizetype>(to, 0, m_text.size());
    if (!extend) m_anchor = m_caret;
    reveal(m_caret);
    Q_EMIT selectionChanged(selection());
}

void LongLineView::copySelection() const {
    const TextRange s = selection();
    if (!s.isEmpty()) QApplication::clipboard()->setText(m_text.mid(s.start, s.length()));
}

void LongLineView::selectAll() {
    m_anchor = 0;
    m_caret = m_text.size();
    viewport()->update();
    Q_EMIT selectionChanged(selection());
}

bool LongLineView::performEdit(EditCommand command) {
    switch (command) {
    case EditCommand::copy:
        copySelection();
        return true;
    case EditCommand::selectAll:
        selectAll();
        return true;
    case EditCommand::undo:
    case EditCommand::redo:
        if (!m_editing) return false;
        m_editing->stepShown(command == EditCommand::redo);
        return true;
    case EditCommand::cut:
        if (!m_editing) return false;
        cutSelection();
        return true;
    case EditCommand::paste:
        if (!m_editing) return false;
        pasteClipboard();
        return true;
    }
    return false;
}

void LongLineView::edit(TextRange range, const QString& with, TextHistory::Kind kind) {
    if (!m_editing || (range.isEmpty() && with.isEmpty())) return;
    // The editor makes the edit and gives the text back.
    m_editing->editShown(range, with, kind);
}

TextRange LongLineView::characterBeside(bool back) const {
    const qsizetype n = m_text.size();
    const qsizetype c = std::clamp<qsizetype>(m_caret, 0, n);
    if (back) {
        if (c == 0) return {0, 0};
        return {joinedAt(c - 2) ? c - 2 : c - 1, c};
    }
    if (c >= n) return {n, n};
    return {c, joinedAt(c) ? c + 2 : c + 1};
}

TextRange LongLineView::wordBeside(bool back) const {
    // As the editor's Ctrl+Backspace and Ctrl+Delete: the blanks next to the caret and the word
    // beyond them, within the line; a character when there is neither.
    const qsizetype n = m_text.size();
    const auto blank = [](QChar c) { return c == u' ' || c == u'\t'; };
    qsizetype i = std::clamp<qsizetype>(m_caret, 0, n);
    if (back) {
        while (i > 0 && blank(m_text.at(i - 1)))
            --i;
        while (i > 0 && isWordUnit(m_text.at(i - 1)))
            --i;
        return i == m_caret ? characterBeside(true) : TextRange{i, m_caret};
    }
    while (i < n && blank(m_text.at(i)))
        ++i;
    while (i < n && isWordUnit(m_text.at(i)))
        ++i;
    return i == m_caret ? characterBeside(false) : TextRange{m_caret, i};
}

void LongLineView::cutSelection() {
    const TextRange s = selection();
    if (s.isEmpty()) return;
    copySelection();
    edit(s, {}, TextHistory::Kind::other);
}

void LongLineView::pasteClipboard() {
    const QString pasted = QApplication::clipboard()->text();
    if (pasted.isEmpty()) return;
    edit(selection(), pasted, TextHistory::Kind::other);
}

bool LongLineView::editKey(QKeyEvent* event) {
    using Kind = TextHistory::Kind;
    if (event->matches(QKeySequence::Cut)) {
        cutSelection();
        return true;
    }
    if (event->matches(QKeySequence::Paste)) {
        pasteClipboard();
        return true;
    }
    if (event->matches(QKeySequence::Undo) || event->matches(QKeySequence::Redo)) {
        m_editing->stepShown(event->matches(QKeySequence::Redo));
        return true;
    }
    const TextRange s = selection();
    if (event->matches(QKeySequence::DeleteStartOfWord) || event->matches(QKeySequence::DeleteEndOfWord)) {
        edit(s.isEmpty() ? wordBeside(event->matches(QKeySequence::DeleteStartOfWord)) : s, {}, Kind::other);
        return true;
    }
    const Qt::KeyboardModifiers chord = event->modifiers() & ~(Qt::KeypadModifier | Qt::ShiftModifier);
    switch (event->key()) {
    case Qt::Key_Backspace:
    case Qt::Key_Delete: {
        if (chord != Qt::NoModifier) return false;
        const bool back = event->key() == Qt::Key_Backspace;
        if (!s.isEmpty())
            edit(s, {}, Kind::other);
        else
            edit(characterBeside(back), {}, back ? Kind::deletingBack : Kind::deletingForward);
        return true;
    }
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (chord != Qt::NoModifier) return false;
        edit(s, m_editing->shownLineBreak(), Kind::typing);
        return true;
    case Qt::Key_Tab:
        if (event->modifiers() != Qt::NoModifier) return false;
        edit(s, m_editing->shownTab(), Kind::typing);
        return true;
    default:
        break;
    }
    const QString typed = event->text();
    if (typed.isEmpty() || (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)))
        return false;
    if (std::ranges::any_of(typed, [](QChar c) { return c.category() == QChar::Other_Control; }))
        return false;
    edit(s, typed, Kind::typing);
    return true;
}

bool LongLineView::event(QEvent* event) {
    // While editable, the keys that type or delete are the rows' own, whatever shortcut the window
    // gives them; the chords (cut, paste, undo) go to the window's Edit menu, which asks the rows.
    if (event->type() == QEvent::ShortcutOverride && m_editing) {
        const auto* key = static_cast<QKeyEvent*>(event);
        const bool chord = key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
        const bool editing = key->key() == Qt::Key_Backspace || key->key() == Qt::Key_Delete ||
                             key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter ||
                             key->key() == Qt::Key_Tab ||
                             (!key->text().isEmpty() && key->text().at(0).isPrint());
        if (editing && !chord) {
            event->accept();
            return true;
        }
    }
    return QAbstractScrollArea::event(event);
}

void LongLineView::inputMethodEvent(QInputMethodEvent* event) {
    if (!m_editing) return QAbstractScrollArea::inputMethodEvent(event);
    if (!event->commitString().isEmpty()) edit(selection(), event->commitString(), TextHistory::Kind::typing);
    event->accept();
}

QVariant LongLineView::inputMethodQuery(Qt::InputMethodQuery query) const {
    switch (query) {
    case Qt::ImEnabled:
        return m_editing != nullptr;
    case Qt::ImCursorRectangle: {
        const qsizetype row = m_rows.rowOf(m_caret);
        const QRect caret(xOf(m_rows.row(row), m_caret), int(row - firstVisibleRow()) * rowHeight(), 2,
                          rowHeight());
        return caret.translated(viewport()->pos());
    }
    default:
        return QAbstractScrollArea::inputMethodQuery(query);
    }
}

void LongLineView::keyPressEvent(QKeyEvent* event) {
    if (event->matches(QKeySequence::Copy)) {
        copySelection();
        return;
    }
    if (event->matches(QKeySequence::SelectAll)) {
        selectAll();
        return;
    }
    if (m_editing && editKey(event)) {
        event->accept();
        return;
    }
    const bool extend = event->modifiers() & Qt::ShiftModifier;
    const bool control = event->modifiers() & Qt::ControlModifier;
    const qsizetype row = m_rows.rowOf(m_caret);
    const TextRange r = m_rows.row(row);
    const qsizetype column = m_caret - r.start;
    auto toRow = [&](qsizetype target) {
        target = std::clamp<qsizetype>(target, 0, std::max<qsizetype>(0, m_rows.rowCount() - 1));
        const TextRange t = m_rows.row(target);
        // The same column, moved back to its character's start: never between a letter and its accent.
        return std::max(t.start, m_rows.characterStart(std::min(t.start + column, t.end)));
    };
    switch (event->key()) {
    case Qt::Key_Left:
        // Over a pair or a CR LF at once, as the editor steps.
        moveCaret(characterBeside(true).start, extend);
        break;
    case Qt::Key_Right:
        moveCaret(characterBeside(false).end, extend);
        break;
    case Qt::Key_Up:
        moveCaret(toRow(row - 1), extend);
        break;
    case Qt::Key_Down:
        moveCaret(toRow(row + 1), extend);
        break;
    case Qt::Key_PageUp:
        moveCaret(toRow(row - visibleRows()), extend);
        break;
    case Qt::Key_PageDown:
        moveCaret(toRow(row + visibleRows()), extend);
        break;
    case Qt::Key_Home:
        moveCaret(control ? 0 : r.start, extend);
        break;
    case Qt::Key_End:
        moveCaret(control ? m_text.size() : r.end, extend);
        break;
    default:
        // Read-only, typing changes nothing; chords go on to the editor, whose commands and find keys
        // still work over the text.
        if (!event->text().isEmpty() && !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) &&
            event->key() != Qt::Key_Escape && event->key() != Qt::Key_Tab)
            event->accept();
        else
            event->ignore();
        return;
    }
    event->accept();
}

void LongLineView::contextMenuEvent(QContextMenuEvent* event) {
    // The editor's own menu would place itself by Scintilla's layout of the line under the pointer.
    auto* menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    const bool selected = !selection().isEmpty();
    if (m_editing) {
        menu->addAction(u"Undo"_s, this, [this] { m_editing->stepShown(false); })
            ->setEnabled(m_editing->canStepShown(false));
        menu->addAction(u"Redo"_s, this, [this] { m_editing->stepShown(true); })
            ->setEnabled(m_editing->canStepShown(true));
        menu->addSeparator();
        menu->addAction(u"Cut"_s, this, &LongLineView::cutSelection)->setEnabled(selected);
    }
    menu->addAction(u"Copy"_s, this, &LongLineView::copySelection)->setEnabled(selected);
    if (m_editing) {
        // Enabled without a look at the clipboard, which another program may take its time to give.
        menu->addAction(u"Paste"_s, this, &LongLineView::pasteClipboard);
        menu->addAction(u"Delete"_s, this, [this] { edit(selection(), {}, TextHistory::Kind::other); })
            ->setEnabled(selected);
        menu->addSeparator();
    }
    menu->addAction(u"Select All"_s, this, &LongLineView::selectAll);
    menu->popup(event->globalPos());
    event->accept();
}

void LongLineView::focusInEvent(QFocusEvent* event) {
    QAbstractScrollArea::focusInEvent(event);
    viewport()->update();
    Q_EMIT focused();
}

void LongLineView::focusOutEvent(QFocusEvent* event) {
    QAbstractScrollArea::focusOutEvent(event);
    viewport()->update();
}

void LongLineView::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QAbstractScrollArea::mousePressEvent(event);
    setFocus(Qt::MouseFocusReason);
    const qsizetype at = offsetAt(event->position().toPoint());
    m_caret = at;
    if (!(event->modifiers() & Qt::ShiftModifier)) m_anchor = at;
    viewport()->update();
    Q_EMIT selectionChanged(selection());
}

void LongLineView::mouseMoveEvent(QMouseEvent* event) {
    if (!(event->buttons() & Qt::LeftButton)) return;
    QPoint p = event->position().toPoint();
    // Dragging above or below the view scrolls it a row at a time.
    if (p.y() < 0)
        verticalScrollBar()->setValue(verticalScrollBar()->value() - 1);
    else if (p.y() >= viewport()->height())
        verticalScrollBar()->setValue(verticalScrollBar()->value() + 1);
    p.setY(std::clamp(p.y(), 0, viewport()->height() - 1));
    m_caret = offsetAt(p);
    viewport()->update();
    Q_EMIT selectionChanged(selection());
}

void LongLineView::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    const qsizetype at = offsetAt(event->position().toPoint());
    qsizetype start = at, end = at;
    while (start > 0 && isWordUnit(m_text.at(start - 1)))
        --start;
    while (end < m_text.size() && isWordUnit(m_text.at(end)))
        ++end;
    m_anchor = start;
    m_caret = end;
    viewport()->update();
    Q_EMIT selectionChanged(selection());
}

} // namespace orvek

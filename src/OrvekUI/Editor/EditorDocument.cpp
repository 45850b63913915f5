#include "OrvekUI/Editor/EditorDocument.h"

#include "OrvekUI/Editor/EditorPane.h"
#include "OrvekUI/Editor/SQLTheme.h"
#include "OrvekUI/Editor/ScintillaCall.h"
#include "OrvekUI/Editor/Utf16Positions.h"
#include "SQLKit/Text/TextInPlace.h"

#include <QApplication>
#include <QThread>

#include <vector>

namespace orvek {

using Sci = QsciScintillaBase;

namespace {

// The UTF-8 length of one UTF-16 unit as Scintilla holds it: a surrogate pair is four bytes, two
// counted for each unit; a lone surrogate was stored as U+FFFD.
int utf8Length(const QString& text, qsizetype i) {
    const char16_t c = text.at(i).unicode();
    if (c < 0x80) return 1;
    if (c < 0x800) return 2;
    if (QChar::isHighSurrogate(c) && i + 1 < text.size() && QChar::isLowSurrogate(text.at(i + 1).unicode()))
        return 2;
    if (QChar::isLowSurrogate(c) && i > 0 && QChar::isHighSurrogate(text.at(i - 1).unicode())) return 2;
    return 3;
}

} // namespace

EditorDocument::EditorDocument() = default;

int EditorDocument::add(EditorPane* pane) {
    for (qsizetype i = m_panes.size() - 1; i >= 0; --i) {
        if (!m_panes[i].live()) {
            m_panes.removeAt(i);
            m_slots.removeAt(i);
        }
    }
    int slot = 0;
    while (m_slots.contains(slot))
        ++slot;
    m_panes.append(Joined{pane, pane->lifetime()});
    m_slots.append(slot);
    return slot % maxPanes;
}

QList<EditorPane*> EditorDocument::panes() const {
    QList<EditorPane*> live;
    for (const Joined& joined : m_panes)
        if (EditorPane* pane = joined.live()) live.append(pane);
    return live;
}

bool EditorDocument::setLanguage(EditorLanguage language) {
    if (language == m_language) return false;
    applyPendingInsert();
    m_language = language;
    m_lexCache = language == EditorLanguage::sql ? LineLexCache(m_text) : LineLexCache();
    if (const auto markup = markupLanguage(language))
        m_markupCache.emplace(m_text, *markup);
    else
        m_markupCache.reset();
    return true;
}

void EditorDocument::beginInput(EditorPane* editor) {
    if (m_history) m_history->open(TextHistory::Kind::other);
    if (m_inputDepth++ == 0) m_editor = Joined{editor, editor ? editor->lifetime() : nullptr};
}

void EditorDocument::endInput() {
    // Taken in at every level: the code that made an edit goes on from the text as edited.
    applyPendingInsert();
    if (m_history) m_history->close();
    if (--m_inputDepth > 0) return;
    m_inputDepth = 0;
    if (!m_changed) return;
    m_changed = false;
    if (EditorPane* editor = m_editor.live()) editor->textDidChange();
}

void EditorDocument::settle() {
    m_settleQueued = false;
    applyPendingInsert();
    if (!m_changed || m_inputDepth > 0) return;
    m_changed = false;
    const auto live = panes();
    if (live.isEmpty()) return;
    EditorPane* editor = live.front();
    for (EditorPane* c : live)
        if (c->paneView() && c->paneView()->hasFocus()) editor = c;
    editor->textDidChange();
}

void EditorDocument::modified(EditorPane* from, qint64 position, int type, const char*, qint64 length) {
    if (!(type & (Sci::SC_MOD_BEFOREINSERT | Sci::SC_MOD_BEFOREDELETE))) return;
    const auto live = panes();
    if (live.isEmpty() || live.front() != from) return;
    Q_ASSERT(QThread::currentThread() == qApp->thread());
    // Each notice comes once the change before it is made.
    applyPendingInsert();

    if (type & Sci::SC_MOD_BEFOREINSERT) {
        // QScintilla passes no bytes with this notice: they are read once they are in the text.
        m_pendingInsert = PendingInsert{position, length};
        queueSettle();
        return;
    }
    // Still the text before the deletion, here and in Scintilla.
    const qsizetype at = from->positions().offset(position);
    qsizetype units = 0;
    qint64 counted = 0;
    while (counted < length && at + units < m_text.size()) {
        counted += utf8Length(m_text, at + units);
        ++units;
    }
    if (m_history) m_history->record({at, m_text.mid(at, units), {}});
    TextInPlace::remove(m_text, at, units);
    apply(live, {at, at}, -units);
}

void EditorDocument::applyPendingInsert() {
    if (!m_pendingInsert) return;
    const PendingInsert pending = *m_pendingInsert;
    m_pendingInsert.reset();
    const auto live = panes();
    if (live.isEmpty()) return; // no view left to read it from, nor to show it
    // The panes share Scintilla's document: any of them reads the insertion.
    EditorPane* reader = live.front();
    // The text before the insertion is unchanged, so its start maps as it did.
    const qsizetype at = reader->positions().offset(pending.position);
    // An expected insertion is taken as given, not read back and decoded: a whole text set into an
    // empty document, or a slice appended at the end.
    const bool expected =
        m_expected && pending.position == m_expected->position && pending.length == m_expected->bytes &&
        (m_expected->at < 0 ? at == m_text.size() && (pending.position == 0) == m_text.isEmpty()
                            : at == m_expected->at && at <= m_text.size());
    // A viewed stretch is copied only into the text; read back, the insertion is one copy more.
    const bool viewed = expected && m_expected->at >= 0;
    QString whole;
    if (expected && !viewed) {
        whole = m_expected->text;
    } else if (!expected) {
        QByteArray bytes(pending.length + 1, Qt::Uninitialized);
        const long got =
            reader->paneView()->SendScintilla(Sci::SCI_GETTEXTRANGE, long(pending.position),
                                              long(pending.position + pending.length), bytes.data());
        whole = QString::fromUtf8(bytes.constData(), got);
    }
    const QStringView inserted = viewed ? m_expected->view : QStringView(whole);
    if (m_text.isEmpty() && !viewed)
        m_text = whole; // a whole text set: no second copy
    else if (at == m_text.size())
        m_text.append(inserted); // grows by steps, where an insertion would copy the whole text each time
    else
        TextInPlace::insert(m_text, at, inserted);
    if (m_history) m_history->record({at, {}, inserted.toString()});
    m_expected.reset();
    apply(live, {at, at + inserted.size()}, inserted.size());
}

void EditorDocument::takeLoadedText(QString whole, LineLexCache lexCache,
                                    std::optional<MarkupLineCache> markupCache, EditorLanguage builtFor) {
    applyPendingInsert();
    m_expected.reset();
    const qsizetype at = qMin(m_text.size(), whole.size());
    m_text = std::move(whole);
    m_changes.reset(); // not an edit the trail follows
    if (builtFor == m_language) {
        m_lexCache = std::move(lexCache);
        m_markupCache = std::move(markupCache);
    } else {
        m_lexCache = m_language == EditorLanguage::sql ? LineLexCache(m_text) : LineLexCache();
        if (const auto markup = markupLanguage(m_language))
            m_markupCache.emplace(m_text, *markup);
        else
            m_markupCache.reset();
    }
    // Nothing of the new document is styled yet: Scintilla asks for it from the start.
    m_unstyled.clear();
    const TextRange edited{at, m_text.size()};
    for (EditorPane* c : panes())
        c->storageDidEdit(edited, edited.length(), edited);
}

void EditorDocument::apply(const QList<EditorPane*>& live, TextRange edited, qsizetype delta) {
    TextRange recolour = edited;
    if (m_language == EditorLanguage::sql)
        recolour = m_lexCache.update(m_text, edited, delta);
    else if (m_markupCache)
        recolour = m_markupCache->update(m_text, edited, delta);

    shiftUnstyled(edited, delta);
    if (m_changes) m_changes = m_changes->edited(edited.start, edited.length() - delta, edited.length());
    for (EditorPane* c : live)
        c->storageDidEdit(edited, delta, recolour);

    m_changed = true;
    queueSettle();
}

void EditorDocument::queueSettle() {
    if (m_inputDepth == 0 && !m_settleQueued) {
        m_settleQueued = true;
        QMetaObject::invokeMethod(this, &EditorDocument::settle, Qt::QueuedConnection);
    }
}

bool EditorDocument::isPlain(const QsciScintillaBase* view) {
    return (sci(view, Sci::SCI_GETDOCUMENTOPTIONS) & Sci::SC_DOCUMENTOPTION_STYLES_NONE) != 0;
}

void EditorDocument::style(QsciScintillaBase* view, TextRange range) {
    applyPendingInsert();
    if (isPlain(view)) return;
    const qsizetype length = m_text.size();
    range.start = qBound<qsizetype>(0, range.start, length);
    range.end = qBound<qsizetype>(range.start, range.end, length);
    if (length == 0) return;

    // Whole lines, so that a token is never cut.
    TextRange lines = range;
    if (m_language == EditorLanguage::sql) {
        const qsizetype first = m_lexCache.lineContaining(range.start);
        const qsizetype last = m_lexCache.lineContaining(qMax(range.start, range.end - 1));
        lines = {m_lexCache.lineRange(first, length).start, m_lexCache.lineRange(last, length).end};
    } else if (m_markupCache) {
        const qsizetype first = m_markupCache->lineContaining(range.start);
        const qsizetype last = m_markupCache->lineContaining(qMax(range.start, range.end - 1));
        lines = {m_markupCache->lineRange(first, length).start, m_markupCache->lineRange(last, length).end};
    }
    if (lines.isEmpty()) return;

    std::vector<char> unitStyles(std::size_t(lines.length()), char(EditorStyle::plain));
    auto paint = [&](TextRange r, EditorStyle s) {
        const qsizetype a = qMax(r.start, lines.start), b = qMin(r.end, lines.end);
        for (qsizetype i = a; i < b; ++i)
            unitStyles[std::size_t(i - lines.start)] = char(s);
    };
    if (m_language == EditorLanguage::sql) {
        for (const Token& t : m_lexCache.tokens(lines, m_text))
            paint(t.range, SQLTheme::style(t.kind, t.text(m_text)));
    } else if (m_markupCache) {
        for (const MarkupToken& t : m_markupCache->tokens(lines, m_text))
            paint(t.range, SQLTheme::style(t.kind));
    }

    std::vector<char> byteStyles;
    byteStyles.reserve(unitStyles.size() + unitStyles.size() / 4);
    for (qsizetype i = lines.start; i < lines.end; ++i) {
        const int n = utf8Length(m_text, i);
        byteStyles.insert(byteStyles.end(), std::size_t(n), unitStyles[std::size_t(i - lines.start)]);
    }
    const Utf16Positions positions(view);
    const qint64 start = positions.position(lines.start);
    const qint64 end = positions.position(lines.end);
    const qint64 count = qMin<qint64>(end - start, qint64(byteStyles.size()));
    if (count <= 0) return;
    sci(view, Sci::SCI_STARTSTYLING, start, 0);
    view->SendScintilla(Sci::SCI_SETSTYLINGEX, static_cast<unsigned long>(count), byteStyles.data());
}

void EditorDocument::restyle(QsciScintillaBase* view, TextRange range) {
    applyPendingInsert();
    if (isPlain(view)) return;
    if (range.length() <= maxStyleGap) {
        style(view, range);
        return;
    }
    const qsizetype at = qBound<qsizetype>(0, range.start, m_text.size());
    const qint64 lineStart = sci(view, Sci::SCI_POSITIONFROMLINE,
                                 sci(view, Sci::SCI_LINEFROMPOSITION, Utf16Positions(view).position(at)));
    if (lineStart < sci(view, Sci::SCI_GETENDSTYLED)) sci(view, Sci::SCI_STARTSTYLING, lineStart, 0);
}

void EditorDocument::styleNeeded(EditorPane* from, qint64 position) {
    applyPendingInsert();
    QsciScintillaBase* view = from->paneView();
    if (isPlain(view)) {
        // Nothing to colour: Scintilla is told the text is styled, so that it stops asking.
        sci(view, Sci::SCI_STARTSTYLING, position, 0);
        return;
    }
    if (m_text.isEmpty()) return;
    const qint64 endStyled = sci(view, Sci::SCI_GETENDSTYLED);
    qsizetype start = from->positions().offset(endStyled);
    const qsizetype end = from->positions().offset(position);
    // Scintilla styles contiguously from its end-styled position. A jump far into a large text
    // would colour everything in between at once: that stretch is left for later instead, and
    // coloured when it comes into view.
    const qint64 firstVisible =
        sci(view, Sci::SCI_POSITIONFROMLINE,
            sci(view, Sci::SCI_DOCLINEFROMVISIBLE, sci(view, Sci::SCI_GETFIRSTVISIBLELINE)));
    const qsizetype visibleStart = from->positions().offset(firstVisible);
    if (visibleStart - start > maxStyleGap && visibleStart < end) {
        m_unstyled.push_back({start, visibleStart});
        start = visibleStart;
    }
    style(view, {start, qMax(end, start + 1)});
}

void EditorDocument::styleVisible(EditorPane* from) {
    applyPendingInsert();
    if (m_unstyled.empty()) return;
    QsciScintillaBase* view = from->paneView();
    const qint64 firstLine = sci(view, Sci::SCI_DOCLINEFROMVISIBLE, sci(view, Sci::SCI_GETFIRSTVISIBLELINE));
    const qint64 lastLine = firstLine + sci(view, Sci::SCI_LINESONSCREEN) + 1;
    const TextRange visible{from->positions().offset(sci(view, Sci::SCI_POSITIONFROMLINE, firstLine)),
                            from->positions().offset(sci(view, Sci::SCI_GETLINEENDPOSITION, lastLine))};
    std::vector<TextRange> left;
    bool painted = false;
    for (const TextRange& gap : m_unstyled) {
        const TextRange overlap{qMax(gap.start, visible.start), qMin(gap.end, visible.end)};
        if (overlap.isEmpty()) {
            left.push_back(gap);
            continue;
        }
        // Style() works in whole lines, so the overlap's lines leave the gap.
        const qsizetype lineStart = m_text.lastIndexOf(u'\n', overlap.start - 1) + 1;
        qsizetype lineEnd = m_text.indexOf(u'\n', qMax(overlap.start, overlap.end - 1));
        lineEnd = lineEnd < 0 ? m_text.size() : lineEnd + 1;
        const qint64 endStyled = sci(view, Sci::SCI_GETENDSTYLED);
        style(view, {lineStart, lineEnd});
        // Styling moved Scintilla's end-styled mark; put it back where it was.
        sci(view, Sci::SCI_STARTSTYLING, endStyled, 0);
        if (gap.start < lineStart) left.push_back({gap.start, lineStart});
        if (lineEnd < gap.end) left.push_back({lineEnd, gap.end});
        painted = true;
    }
    m_unstyled = std::move(left);
    if (painted) view->viewport()->update();
}

void EditorDocument::shiftUnstyled(TextRange edited, qsizetype delta) {
    for (TextRange& gap : m_unstyled) {
        if (gap.start >= edited.start) gap.start = qMax(edited.start, gap.start + delta);
        if (gap.end > edited.start) gap.end = qMax(gap.start, gap.end + delta);
    }
    std::erase_if(m_unstyled, [](const TextRange& r) { return r.isEmpty(); });
}

} // namespace orvek

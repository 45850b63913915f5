/*
 * Turns typing and explicit requests into a ranked list at the caret, worked out on another
 * thread, and puts the accepted item into the text. A request takes a new number from a counter,
 * may wait on the timer, and hands a worker what it needs; the answer is shown only if neither
 * that counter nor the client's edit count has moved since. Whatever makes a pending list unwanted
 * raises the counter: the worker runs on, and its answer is ignored. Accepting checks the item's
 * range against the caret once more before the edit.
 */
#include "OrvekUI/Editor/EditorCompletion.h"

#include "OrvekUI/Editor/CompletionPopup.h"
#include "OrvekUI/Editor/SQLTextView.h"
#include "OrvekUI/Editor/ScintillaCall.h"
#include "OrvekUI/Editor/Utf16Positions.h"
#include "OrvekUI/Editor/WhenReady.h"
#include "SQLKit/Completion/CompletionEngine.h"
#include "SQLKit/Lexing/CompletionSession.h"
#include "SQLKit/Scope/TableAliasing.h"

#include <QKeyEvent>
#include <QtConcurrent/QtConcurrentRun>

namespace orvek {

using Sci = QsciScintillaBase;

namespace {

// What an automatic request shows of the ranked proposals: no more than the pop-up lists, taken
// from the list without making the rest (a long statement offers tens of thousands of columns).
std::vector<CompletionItem> keptForTrigger(const CompletionList& items, bool automatic,
                                           std::optional<QChar> trigger) {
    const std::size_t shown = std::size_t(CompletionPopup::maxItems);
    // Without a trigger, or when the user asked outright, the list is only cut to length and every
    // kind stays in.
    if (!automatic || !trigger) return items.first(shown);
    return items.first(shown, [&](CompletionKind k) {
        // A space keeps only the kinds named here, and a star only expansions. If nothing passes,
        // the result is empty and request() closes the list.
        return *trigger == u' '   ? (k == CompletionKind::table || k == CompletionKind::view ||
                                   k == CompletionKind::join || k == CompletionKind::procedure ||
                                   k == CompletionKind::expansion || k == CompletionKind::schema)
               : *trigger == u'*' ? k == CompletionKind::expansion
                                  : true;
    });
}

// A window of the text: read afresh on each request.
std::vector<CompletionItem> computeItems(const QString& text, qsizetype caret,
                                         const EditorCompletionContext& context, bool automatic,
                                         std::optional<QChar> trigger) {
    // `caret` counts from the start of the window here, and so do the ranges that come back;
    // request() shifts them into the whole text.
    return keptForTrigger(
        CompletionEngine::list(text, caret, context.schema, context.snippets, TableAliasing::current()),
        automatic, trigger);
}

// The whole text, through what the editor keeps of it.
std::vector<CompletionItem> computeKeptItems(CompletionScope::Request request, qsizetype caret,
                                             const EditorCompletionContext& context, bool automatic,
                                             std::optional<QChar> trigger) {
    return keptForTrigger(CompletionScope::items(std::move(request), caret, context.schema, context.snippets,
                                                 TableAliasing::current()),
                          automatic, trigger);
}

} // namespace

EditorCompletion::EditorCompletion(Client& client, SQLTextView& view, const Utf16Positions& positions)
    : m_client(client)
    , m_view(view)
    , m_positions(positions)
    , m_popup(new CompletionPopup(&view)) {
    // The item sent with the signal is ignored: accept() reads the selection again and tests it
    // against the caret.
    connect(m_popup, &CompletionPopup::accepted, this, [this](const CompletionItem&) { accept(); });
    m_timer.setSingleShot(true);
}

EditorCompletion::~EditorCompletion() {
    // The pop-up's parent is the view, which lives longer than this object, so without the delete
    // it would stay behind as a child of the view.
    delete m_popup;
}

void EditorCompletion::afterTyping(QChar typed) {
    if ((typed.isLetterOrNumber() || typed == u'_' || typed == u'.' || typed == u'@' || typed == u' ' ||
         typed == u'*') &&
        autoCompletionWanted()) {
        // The typed character goes along as the trigger that filters the list. A digit inside a
        // number, or a space after ";", fails the test above and ends below, like a character that
        // cannot go on a name.
        request(true, typed);
        return;
    }
    // Any other character ends the word a pending request was made for.
    dropPending();
    hide();
}

bool EditorCompletion::autoCompletionWanted() const {
    const QString& t = m_client.text();
    const qsizetype caret = qMin(m_client.selection().start, t.size());
    // Inside a number ("1", "12.5", "0x1F", "1e3") nothing is to be completed: identifiers never
    // start with a digit.
    qsizetype start = caret;
    // The dot belongs to the run, so from the end of "12.5" the scan reaches the "1" and the
    // answer is no, while "t1" starts with a letter and passes.
    while (start > 0) {
        const QChar c = t.at(start - 1);
        if (c.isSurrogate() || !(c.isLetterOrNumber() || c == u'_' || c == u'.')) break;
        --start;
    }
    if (start < caret && t.at(start).isDigit()) return false;
    // Right after a statement's end (";", then perhaps blanks) the next statement has not begun.
    qsizetype before = caret;
    // Only blanks and tabs are skipped: after ";  " no list opens, but at the start of the next
    // line the character before the caret is the line break, and one may.
    while (before > 0 && (t.at(before - 1) == u' ' || t.at(before - 1) == u'\t'))
        --before;
    return before == 0 || t.at(before - 1) != u';';
}

void EditorCompletion::dropPending() {
    // The new number makes both checks in request() fail, the one when the timer fires and the one
    // when the answer arrives. A list already showing stays.
    ++m_request;
    m_timer.stop();
}

void EditorCompletion::noteKey(const QKeyEvent& event) {
    // A printable character typed without a command modifier edits the text, and the edit asks
    // again by itself; every other key means the user went on to something else.
    const QString typed = event.text();
    const bool commandHeld = event.modifiers() & (Qt::ControlModifier | Qt::MetaModifier);
    if (typed.size() == 1 && !commandHeld && typed.at(0).isPrint()) return;
    // A modifier pressed alone may be the start of a typed capital, so it leaves the pending
    // request in place.
    if (event.key() == Qt::Key_Shift || event.key() == Qt::Key_Control || event.key() == Qt::Key_Alt ||
        event.key() == Qt::Key_Meta || event.key() == Qt::Key_AltGr)
        return;
    dropPending();
}

bool EditorCompletion::moveByKey(const QKeyEvent& event) {
    if (!m_popup->isVisible()) return false;
    switch (event.key()) {
    case Qt::Key_Up:
        m_popup->move(-1);
        return true;
    case Qt::Key_Down:
        m_popup->move(1);
        return true;
    case Qt::Key_PageUp:
        m_popup->move(-8);
        return true;
    case Qt::Key_PageDown:
        m_popup->move(8);
        return true;
    default:
        return false;
    }
}

void EditorCompletion::followSelection(TextRange now) {
    // Makes the same test as accept(), against the range of the first item shown. The anchor is
    // not cleared when the list closes, hence the look at visibility first.
    if (m_popup->isVisible() && m_anchor &&
        !CompletionSession::replaceRange(*m_anchor, now.start, now.length(), m_client.text()))
        hide();
}

void EditorCompletion::noteEdit(TextRange edited, qsizetype delta) {
    m_scope.noteEdit(edited, delta);
}

void EditorCompletion::request(bool automatic, std::optional<QChar> trigger) {
    const quint64 request = ++m_request;
    m_timer.stop();
    // Each automatic request connects its own lambda to the timer. Left connected, the earlier
    // ones would all run at the next timeout, only to fail the number check.
    m_timer.disconnect();
    // The text as it was asked about: an answer for an older text opens nothing.
    const quint64 asked = m_client.editCount();
    auto start = [this, request, automatic, trigger, asked] {
        // The edit count was taken when the request was made, so an edit during the delay drops it
        // before any work starts.
        if (request != m_request || asked != m_client.editCount()) return;
        // Completion reads the caret's batch through what is kept of the text between requests;
        // in a text too large to keep a second copy of, a window of lines around the caret.
        const QString& text = m_client.text();
        const qsizetype caret = m_client.selection().start;
        const bool kept = text.size() <= maxKeptText;
        const TextRange window = kept ? TextRange{0, text.size()} : m_client.contextWindow(caret);
        const quint64 generation = m_client.editCount();
        // The arguments are evaluated here, on the main thread, and QtConcurrent::run keeps its
        // own copies, so the worker does not reach back into the client or m_scope for them.
        QFuture<std::vector<CompletionItem>> future =
            kept ? QtConcurrent::run(computeKeptItems, m_scope.request(text), caret,
                                     m_client.completionContext(), automatic, trigger)
                 : QtConcurrent::run(computeItems, text.mid(window.start, window.length()),
                                     caret - window.start, m_client.completionContext(), automatic, trigger);
        whenReady(this, std::move(future),
                  [this, request, automatic, generation, window](std::vector<CompletionItem> items) {
                      if (request != m_request || generation != m_client.editCount()) return;
                      // With a window starting at 5000, an item replacing 10 to 13 now replaces
                      // 5010 to 5013. For a kept text the window starts at 0 and nothing moves.
                      for (CompletionItem& item : items)
                          item.replaces = item.replaces.shifted(window.start);
                      if (items.empty()) {
                          hide();
                          return;
                      }
                      // A lone proposal equal to the word already typed, case aside, has nothing
                      // to add. An explicit request still shows it.
                      if (items.size() == 1 && automatic &&
                          items.front().label.compare(wordBeforeCursor(), Qt::CaseInsensitive) == 0) {
                          hide();
                          return;
                      }
                      show(std::move(items));
                  });
    };
    if (automatic) {
        connect(&m_timer, &QTimer::timeout, this, start);
        m_timer.start(m_client.delays().completionMs);
    } else {
        // An explicit request skips the delay, and its worker is started before this call returns.
        start();
    }
}

QString EditorCompletion::wordBeforeCursor() const {
    const QString& t = m_client.text();
    const qsizetype caret = qMin(m_client.selection().start, t.size());
    qsizetype i = caret;
    while (i > 0) {
        const QChar c = t.at(i - 1);
        // Unlike the scan in autoCompletionWanted(), this one stops at a dot: "dbo.Us" gives "Us",
        // which can be compared with an item's label.
        if (c.isSurrogate() || !(c.isLetterOrNumber() || c == u'_')) break;
        --i;
    }
    return t.mid(i, caret - i);
}

void EditorCompletion::show(std::vector<CompletionItem> items) {
    // The view may have been hidden while the worker ran.
    if (!m_view.isVisible()) return;
    // Needs at least one item; request() has turned an empty list away by now.
    m_anchor = items.front().replaces;
    // Scintilla counts in bytes of its own text, so the UTF-16 offset is converted before its
    // pixel position is asked for.
    const qint64 position = m_positions.position(m_client.selection().start);
    const int x = int(sci(&m_view, Sci::SCI_POINTXFROMPOSITION, 0, position));
    const int y = int(sci(&m_view, Sci::SCI_POINTYFROMPOSITION, 0, position));
    const int lineHeight = int(sci(&m_view, Sci::SCI_TEXTHEIGHT, 0));
    const QPoint global = m_view.viewport()->mapToGlobal(QPoint(x, y + lineHeight + 2));
    m_popup->show(std::move(items), global);
}

bool EditorCompletion::isShown() const {
    return m_popup && m_popup->isVisible();
}

void EditorCompletion::hide() {
    // A request still pending is left alone and may open a list later; dismiss() drops that too.
    m_popup->dismiss();
}

bool EditorCompletion::dismiss() {
    dropPending();
    const bool visible = m_popup->isVisible();
    if (visible) m_popup->dismiss();
    return visible;
}

bool EditorCompletion::accept() {
    if (!m_popup->isVisible()) return false;
    const auto item = m_popup->selected();
    if (!item) return false;
    const TextRange sel = m_client.selection();
    // The caret may have moved since the list was made, so the range to replace is worked out from
    // where it is now.
    const auto range =
        CompletionSession::replaceRange(item->replaces, sel.start, sel.length(), m_client.text());
    if (!range) {
        hide();
        return false;
    }
    insert(*item, *range);
    return true;
}

void EditorCompletion::insert(const CompletionItem& item, TextRange replacing) {
    // Closed before the edit, so that the caret movement it causes finds no list showing in
    // followSelection().
    hide();
    if (item.isSnippet) {
        m_client.insertSnippet(Snippet{QString(), item.insertText, QString(), false}, replacing, QString());
        return;
    }
    const auto put = m_client.editLines(replacing, item.insertText);
    if (!put) return;
    // Line breaks may have been converted: a "\n" put in as "\r\n" makes the text longer than
    // insertText, so the caret's place is asked of `put` and not just added up.
    const qsizetype caret = put->offset(replacing.start + item.insertText.size());
    m_client.setSelection({caret, caret});
    // An item ending in a dot is only the first part of a name, so the next part is asked for at
    // once, with no delay and no filter by kind.
    if (item.insertText.endsWith(u'.')) request(false, std::nullopt);
}

} // namespace orvek

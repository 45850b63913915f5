// The controller's side of rows being edited: a text with a line too long for Scintilla to lay out
// stays in the rows of a LongLineView, and what the user types there goes into Scintilla's text by
// bytes (a replacement of a target lays nothing out). Scintilla's own undo would place the caret
// by laying the caret's line out, seconds on such a line, so undo and redo go by the document's
// history of the rows (TextHistory), each step put back by replacing text. Scintilla records all of
// it too, so that once no line is long and the editor shows the text again its history goes on.
#include "OrvekUI/Editor/LongLineRows.h"
#include "OrvekUI/Editor/LongLineView.h"
#include "OrvekUI/Editor/SQLEditorControllerPrivate.h"
#include "OrvekUI/Editor/SQLTextView.h"
#include "OrvekUI/Editor/ScintillaCall.h"
#include "OrvekUI/Modal/Modal.h"

namespace orvek {

using Sci = QsciScintillaBase;

void SQLEditorControllerPrivate::editLongLinesAnyway() {
    if (!m_longLines) return;
    // The history starts from the text as it is, saved or not.
    if (!m_document->history()) m_document->keepHistory(!sci(m_view, Sci::SCI_GETMODIFY));
    for (SQLEditorControllerPrivate* pane : panes()) {
        if (!pane->m_longLines) continue;
        pane->m_longLines->setEditing(pane);
        pane->layoutDiagnosticViews(); // the note's height follows its text
    }
    // The button that asked is gone: the keys go to the rows.
    m_longLines->setFocus(Qt::OtherFocusReason);
}

void SQLEditorControllerPrivate::editShown(TextRange range, const QString& with, TextHistory::Kind kind) {
    if (!m_longLines || m_view->isReadOnlyAsSet() || isLoading() || m_pasting || m_restoring || m_stepping) {
        Modal::beep();
        return;
    }
    const QString& t = text();
    range.start = qBound<qsizetype>(0, range.start, t.size());
    range.end = qBound<qsizetype>(range.start, range.end, t.size());
    // Pasted text takes the text's own line breaks, as in the editor.
    const QString put = LineEndedText(with, lineEnding(), range.start).text();
    if (!m_document->history()) m_document->keepHistory(!sci(m_view, Sci::SCI_GETMODIFY));
    TextHistory* history = m_document->history();
    const qsizetype caret = range.start + put.size();
    history->open(kind, m_longLines->selection());
    replaceUnderRows({TextChange{range.start, t.mid(range.start, range.length()), put}}, {caret, caret});
    history->close(TextRange{caret, caret});
    leaveRowsIfShort({caret, caret});
}

bool SQLEditorControllerPrivate::canStepShown(bool redo) const {
    if (const TextHistory* history = m_document->history(); history && !history->isEmpty())
        return redo ? history->canRedo() : history->canUndo();
    // Scintilla offers no undo while read-only, as it is under the rows.
    sci(m_view, Sci::SCI_SETREADONLY, 0);
    const bool can = sci(m_view, redo ? Sci::SCI_CANREDO : Sci::SCI_CANUNDO);
    sci(m_view, Sci::SCI_SETREADONLY, 1);
    return can;
}

void SQLEditorControllerPrivate::stepShown(bool redo) {
    if (!m_longLines || isLoading() || m_pasting || m_restoring || m_stepping) return;
    TextHistory* history = m_document->history();
    if (!history || history->isEmpty()) {
        // Nothing edited in the rows yet: Scintilla's own history, from the text as it is (its
        // undo lays the caret's line out; most often the step takes the long line away). The
        // rows' history starts again with the next edit.
        m_document->dropHistory();
        stepCoveredInScintilla(redo);
        return;
    }
    // Past the rows' first step Scintilla's history holds the steps taken back here as edits: going
    // on into it would put them back.
    const auto replay = redo ? history->redo() : history->undo();
    if (!replay) {
        Modal::beep();
        return;
    }
    sci(m_view, Sci::SCI_BEGINUNDOACTION);
    replaceUnderRows(replay->changes, replay->selection);
    sci(m_view, Sci::SCI_ENDUNDOACTION);
    history->replayed();
    leaveRowsIfShort(replay->selection);
}

QString SQLEditorControllerPrivate::shownLineBreak() const {
    return LineEndings::text(lineEnding()).toString();
}

void SQLEditorControllerPrivate::replaceUnderRows(const std::vector<TextChange>& changes, TextRange select) {
    const QList<SQLEditorControllerPrivate*> joined = panes();
    for (SQLEditorControllerPrivate* pane : joined)
        if (pane->m_longLines) pane->m_longLines->releaseText();
    m_document->beginInput(this);
    // Past the rows' read-only guard, not the owner's (editShown checks that).
    sci(m_view, Sci::SCI_SETREADONLY, 0);
    for (const TextChange& change : changes) {
        const qint64 from = m_positions.position(change.at);
        const qint64 to = m_positions.position(change.at + change.removed.size());
        const QByteArray bytes = change.inserted.toUtf8();
        sci(m_view, Sci::SCI_SETTARGETRANGE, from, to);
        m_view->SendScintilla(Sci::SCI_REPLACETARGET, static_cast<uintptr_t>(bytes.size()),
                              bytes.constData());
        // In the copy here before the next change is placed by it.
        m_document->applyPendingInsert();
    }
    sci(m_view, Sci::SCI_SETREADONLY, 1);
    m_document->endInput();
    showUnderRows(select);
}

void SQLEditorControllerPrivate::showUnderRows(TextRange select) {
    const QList<SQLEditorControllerPrivate*> joined = panes();
    const QString& t = text();
    for (SQLEditorControllerPrivate* pane : joined) {
        if (!pane->m_longLines) continue;
        LongLineView* rows = pane->m_longLines;
        if (pane == this)
            rows->takeText(t, select.start, select.end);
        else
            rows->takeText(t, rows->anchor(), rows->caret());
        pane->selectQuietly(rows->anchor(), rows->caret());
    }
    if (m_longLines) m_longLines->reveal(m_longLines->caret());
    selectionDidChange();
}

bool SQLEditorControllerPrivate::leaveRowsIfShort(TextRange select) {
    if (!m_longLines || LongLineRows::hasLineLongerThan(text(), longLineLimit)) return false;
    const bool focused = m_longLines->hasFocus();
    for (SQLEditorControllerPrivate* pane : panes())
        pane->uncoverLongLines();
    setSelection(select);
    if (focused) m_view->setFocus(Qt::OtherFocusReason);
    return true;
}

} // namespace orvek

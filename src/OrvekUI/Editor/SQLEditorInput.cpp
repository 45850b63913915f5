// The controller's side of the text view's input: keys, Tab, Shift-Tab, Return, dropped files and
// dropped text.
#include "OrvekUI/Editor/DroppedFiles.h"
#include "OrvekUI/Editor/SQLEditorControllerPrivate.h"
#include "OrvekUI/Editor/SQLTextView.h"
#include "OrvekUI/Editor/WhenReady.h"
#include "SQLKit/Lexing/Indenter.h"

#include <QKeyEvent>
#include <QtConcurrent/QtConcurrentRun>

namespace orvek {

namespace {

constexpr QStringView indentUnit = u"    ";

} // namespace

bool SQLEditorControllerPrivate::handleKey(QKeyEvent& event) {
    if (m_completion->moveByKey(event)) return true;
    if (handleKeymap(event)) return true;
    if (bool redo = false; undoKey(event, redo)) {
        undoStep(redo);
        return true;
    }
    if (!runsSQL()) return false;
    const QString typed = event.text();
    const bool commandHeld = event.modifiers() & (Qt::ControlModifier | Qt::MetaModifier);
    if (typed.size() == 1 && !commandHeld && typed.at(0).isPrint()) lastTypedCharacter = typed.at(0);
    return false;
}

QString SQLEditorControllerPrivate::shownTab() const {
    return indentUnit.toString();
}

bool SQLEditorControllerPrivate::handleTab() {
    if (!runsSQL()) return false;
    if (expandSnippetBeforeCursor()) {
        m_completion->hide();
        return true;
    }
    if (m_completion->accept()) return true;
    return nextTabStop();
}

void SQLEditorControllerPrivate::insertTab() {
    if (handleTab()) return;
    const TextRange sel = selection();
    if (!sel.isEmpty()) {
        const TextEdit edit = Indenter::indent(text(), sel, indentUnit);
        replaceRange(edit.range, edit.text, edit.selection);
        return;
    }
    if (editBytes(sel, indentUnit.toString())) {
        const qsizetype caret = sel.start + indentUnit.size();
        setSelection({caret, caret});
    }
}

void SQLEditorControllerPrivate::insertBacktab() {
    outdentSelection();
}

void SQLEditorControllerPrivate::indentSelection() {
    const TextEdit edit = Indenter::indent(text(), selection(), indentUnit);
    replaceRange(edit.range, edit.text, edit.selection);
}

void SQLEditorControllerPrivate::outdentSelection() {
    const TextEdit edit = Indenter::outdent(text(), selection(), indentUnit);
    replaceRange(edit.range, edit.text, edit.selection);
}

void SQLEditorControllerPrivate::insertNewline() {
    if (m_completion->accept()) return;
    const QString& t = text();
    const TextRange sel = selection();
    qsizetype lineStart = sel.start;
    while (lineStart > 0 && t.at(lineStart - 1) != u'\n' && t.at(lineStart - 1) != u'\r')
        --lineStart;
    qsizetype indentEnd = lineStart;
    while (indentEnd < t.size() && (t.at(indentEnd) == u' ' || t.at(indentEnd) == u'\t'))
        ++indentEnd;
    // The line break and the copied indentation are one undo step.
    const QString inserted =
        LineEndings::text(lineEnding()).toString() + t.mid(lineStart, indentEnd - lineStart);
    if (editBytes(sel, inserted)) {
        const qsizetype caret = sel.start + inserted.size();
        setSelection({caret, caret});
    }
}

void SQLEditorControllerPrivate::insertFiles(const QList<QUrl>& urls, qsizetype at) {
    m_pendingDrop = QtConcurrent::run(DroppedFiles::read, urls, DroppedFiles::maxFileSize);
    whenReady(this, m_pendingDrop, [this, at](const QStringList& texts) {
        if (texts.isEmpty()) return;
        const QString joined = texts.join(u'\n');
        // The text may have changed while the files were read.
        const qsizetype offset = qBound<qsizetype>(0, at, text().size());
        // Long lines into a wrapped view go in by wrapped stretches, as a paste of them does.
        finishPaste();
        const LineEndedText lines(joined, lineEnding(), offset);
        const qsizetype after = lines.offset(offset + joined.size());
        if (replaceByStretches({offset, offset}, lines.text(), {after, after})) return;
        const auto put = editLines({offset, offset}, joined);
        if (!put) return;
        const qsizetype end = put->offset(offset + joined.size());
        setSelection({end, end});
    });
}

bool SQLEditorControllerPrivate::dropText(const QString& dropped, qsizetype at,
                                          std::optional<TextRange> moved) {
    // As Scintilla's own drop does it: a text dragged from behind the drop's place moves that place
    // back by its length once it is taken out.
    const qsizetype offset = moved && at > moved->start ? at - moved->length() : at;
    const LineEndedText lines(dropped, lineEnding(), offset);
    const qsizetype end = lines.offset(offset + dropped.size());
    return replaceByStretches({offset, offset}, lines.text(), {offset, end}, moved);
}

} // namespace orvek

// The editing commands and the editor-scope key commands: each one undo step through the same
// pipeline as typing.
#include "OrvekUI/Editor/EditorKeyChord.h"
#include "OrvekUI/Editor/LongLineView.h"
#include "OrvekUI/Editor/SQLEditorControllerPrivate.h"
#include "OrvekUI/Editor/SQLTextView.h"
#include "OrvekUI/Editor/ScintillaCall.h"
#include "OrvekUI/Editor/WhenReady.h"
#include "OrvekUI/Modal/Modal.h"
#include "SQLKit/Editing/LineEdits.h"
#include "SQLKit/Format/SQLFormatter.h"
#include "SQLKit/Lexing/CaseChange.h"
#include "SQLKit/Lexing/CommentToggler.h"
#include "SQLKit/Lexing/EditorText.h"
#include "SQLKit/Lexing/Lexer.h"
#include "SQLKit/Markup/MarkupFormat.h"
#include "SQLKit/Structure/StatementSplitter.h"

#include <QFuture>
#include <QKeyEvent>
#include <QString>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <memory>

namespace orvek {

namespace {

// Where a caret at `caret` of `before` lands in `after`, the same text laid out anew: after as many
// characters other than white space as stood before it. A caret that stood on a word (or a sign)
// stays on it, before any white space the layout put in front of it; one that stood before white
// space stays at the end of what preceded it.
qsizetype caretThroughLayout(QStringView before, qsizetype caret, QStringView after) {
    qsizetype count = 0;
    for (qsizetype i = 0; i < caret; ++i)
        if (!before.at(i).isSpace()) ++count;
    qsizetype at = 0;
    for (; at < after.size() && count > 0; ++at)
        if (!after.at(at).isSpace()) --count;
    if (caret < before.size() && !before.at(caret).isSpace())
        while (at < after.size() && after.at(at).isSpace())
            ++at;
    return at;
}

// The formatter's layout with its line breaks made `ending`. The breaks inside a string, a quoted
// name or a comment are the script's own, copied through: in a text of mixed endings they stay as
// they were, a string's value along with them.
QString layoutWithEnding(const QString& out, LineEnding ending) {
    if (!LineEndings::hasOtherThan(out, ending)) return out;
    const QStringView wanted = LineEndings::text(ending);
    QString converted;
    converted.reserve(out.size() + out.size() / 16);
    for (const Token& token : Lexer::tokenize(out)) {
        if (token.kind == TokenKind::newline)
            converted += wanted;
        else
            converted += token.text(out);
    }
    return converted;
}

bool endsWithLineBreak(QStringView text) {
    return text.endsWith(u'\n') || text.endsWith(u'\r');
}

// The text from the first hit to the end of the last, every hit replaced, onto `out` (a string or
// pieces).
template <typename Out>
void putHitsReplaced(Out& out, QStringView text, const std::vector<TextRange>& hits, const QString& with) {
    qsizetype copied = hits.front().start;
    for (const TextRange& hit : hits) {
        out += text.mid(copied, hit.start - copied);
        out += with;
        copied = hit.end;
    }
}

// The same in pieces, for a text too large to be made again whole beside the editor's.
PiecedEdit hitsReplacedInPieces(const QString& text, const std::vector<TextRange>& hits, const QString& with,
                                TextRange select, qsizetype pieceUnits) {
    PiecedEdit edit{{hits.front().start, hits.back().end}, PiecedText(pieceUnits), select, false};
    putHitsReplaced(edit.text, text, hits, with);
    edit.text.finish();
    edit.changes = std::ranges::any_of(hits, [&](const TextRange& hit) {
        return QStringView(text).sliced(hit.start, hit.length()) != with;
    });
    return edit;
}

QString withHitsReplaced(const QString& text, const std::vector<TextRange>& hits, const QString& with) {
    QString changed;
    changed.reserve(text.size() + qsizetype(hits.size()) * (with.size() - hits.front().length()));
    changed += QStringView(text).first(hits.front().start);
    putHitsReplaced(changed, text, hits, with);
    changed += QStringView(text).sliced(hits.back().end);
    return changed;
}

} // namespace

void SQLEditorControllerPrivate::replaceAll(const QString& newText, TextRange select) {
    replaceRange({0, text().size()}, newText, select);
}

void SQLEditorControllerPrivate::replaceRange(TextRange range, const QString& newText, TextRange select) {
    const QStringView old = QStringView(text()).sliced(range.start, range.length());
    const qsizetype shorter = qMin(old.size(), newText.size());
    qsizetype prefix = 0;
    while (prefix < shorter && old.at(prefix) == newText.at(prefix))
        ++prefix;
    qsizetype suffix = 0;
    while (suffix < shorter - prefix &&
           old.at(old.size() - 1 - suffix) == newText.at(newText.size() - 1 - suffix))
        ++suffix;
    // Never cut a surrogate pair: the replaced middle starts and ends on whole characters.
    if (prefix > 0 && old.at(prefix - 1).isHighSurrogate()) --prefix;
    if (suffix > 0 && old.at(old.size() - suffix).isLowSurrogate()) --suffix;
    const TextRange middle{range.start + prefix, range.end - suffix};
    if (middle.isEmpty() && newText.size() == prefix + suffix) {
        setSelection(select);
        return;
    }
    if (replaceBySlices(middle, newText, prefix, newText.size() - suffix, select)) return;
    if (!editBytes(middle, newText.sliced(prefix, newText.size() - suffix - prefix))) return;
    setSelection(select);
}

void SQLEditorControllerPrivate::applyChange(const TextEdit& edit) {
    if (!edit.changes(text())) return;
    replaceRange(edit.range, edit.text, edit.selection);
}

void SQLEditorControllerPrivate::toggleComment() {
    // The toggle reads only the selected lines: one line of a large script is toggled at once.
    const TextRange selected = selection();
    if (selected.length() < editAsideFrom) {
        const TextEdit edit = CommentToggler::toggle(text(), selected);
        replaceRange(edit.range, edit.text, edit.selection);
        return;
    }
    editAside([selected, piece = pasteSlice](const QString& text) {
        return CommentToggler::toggleInPieces(text, selected, piece);
    });
}

void SQLEditorControllerPrivate::replaceHits(const std::vector<TextRange>& hits, const QString& with,
                                             TextRange select) {
    if (hits.empty()) return;
    if (text().size() < editAsideFrom) {
        replaceRange({0, text().size()}, withHitsReplaced(text(), hits, with), select);
        return;
    }
    editAside([hits, with, select, piece = pasteSlice](const QString& text) {
        return hitsReplacedInPieces(text, hits, with, select, piece);
    });
}

void SQLEditorControllerPrivate::editAside(std::function<PiecedEdit(const QString&)> make) {
    // A refused edit changes nothing: one that could not go in is not worked out.
    if (m_editingAside || m_view->isReadOnly()) return;
    m_editingAside = true;
    m_view->setLoading(true);
    const quint64 generation = textGeneration();
    // The worker lets go of its share of the text as soon as the edit is made: the first slice
    // would otherwise copy all of it.
    const QFuture<std::shared_ptr<PiecedEdit>> edit =
        QtConcurrent::run([text = text(), make = std::move(make)]() mutable {
            auto made = std::make_shared<PiecedEdit>(make(text));
            text = QString();
            return made;
        });
    whenReady(this, edit, [this, generation](const std::shared_ptr<PiecedEdit>& made) {
        m_editingAside = false;
        if (!isLoading() && !isPasting() && !isRestoring()) m_view->setLoading(false);
        // Worked out for a text that is no more (a file taken over meanwhile): nothing.
        if (textGeneration() != generation) return;
        putPieced(*made);
    });
}

void SQLEditorControllerPrivate::putPieced(PiecedEdit& edit) {
    if (!edit.changes) {
        setSelection(edit.selection);
        return;
    }
    const qsizetype units = edit.text.units();
    const bool large = units > pasteSlice || edit.range.length() > pasteSlice;
    // With wrap on, a text short enough to be wrapped may have to go in by wrapped stretches, which
    // the whole text decides.
    const bool wrapped = sci(m_view, QsciScintillaBase::SCI_GETWRAPMODE) != QsciScintillaBase::SC_WRAP_NONE &&
                         text().size() - edit.range.length() + units <= wrapLimit;
    if (!large || wrapped || m_pasting || m_restoring || m_loading || m_longLines || m_view->isReadOnly()) {
        replaceRange(edit.range, edit.text.toString(), edit.selection);
        return;
    }
    const qsizetype length = text().size();
    TextRange range{qBound<qsizetype>(0, edit.range.start, length), 0};
    range.end = qBound<qsizetype>(range.start, edit.range.end, length);
    replaceInSlices(range, QString(), 0, 0, edit.selection, std::nullopt, false, true, &edit.text);
}

std::expected<void, FormatError> SQLEditorControllerPrivate::format(const FormatOptions& options) {
    const QString& t = text();
    const TextRange chosen = selection();
    TextRange range = chosen;
    if (range.isEmpty()) {
        const auto tokens = Lexer::tokenize(t);
        const auto statement = StatementSplitter::statement(range.start, t, tokens);
        range = statement ? statement->range : TextRange{0, t.size()};
    }
    const QString piece = t.mid(range.start, range.length());
    auto formatted = SQLFormatter::format(piece, options);
    if (!formatted) return std::unexpected(formatted.error());
    QString out = std::move(*formatted);
    if (out.endsWith(u'\n') && !endsWithLineBreak(piece)) out.chop(1);
    out = layoutWithEnding(out, lineEnding());
    // A selection formatted stays selected. A caret keeps its place in the text, so that the next
    // key typed goes where it went before and doesn't replace the whole statement.
    TextRange select{range.start, range.start + out.size()};
    if (chosen.isEmpty()) {
        qsizetype caret = chosen.start;
        if (caret > range.end)
            caret += out.size() - range.length();
        else if (caret >= range.start)
            caret = range.start + caretThroughLayout(piece, caret - range.start, out);
        select = {caret, caret};
    }
    if (m_longLines) {
        formatUnderRows(range, out, select);
        return {};
    }
    if (replaceByStretches(range, out, select)) return {};
    if (!editBytes(range, out)) return {};
    setSelection(select);
    return {};
}

void SQLEditorControllerPrivate::formatUnderRows(TextRange range, const QString& out, TextRange select) {
    // Formatting is how a script written on one line is made readable, so it passes the rows'
    // read-only guard (not one the owner set); the rows go once no line is too long.
    if (m_view->isReadOnlyAsSet() || isLoading()) return;
    sci(m_view, QsciScintillaBase::SCI_SETREADONLY, 0);
    const bool edited = editBytes(range, out);
    sci(m_view, QsciScintillaBase::SCI_SETREADONLY, 1);
    if (!edited) return;
    const bool stillLong = LongLineRows::longestLine(text()) > longLineLimit;
    for (SQLEditorControllerPrivate* pane : panes()) {
        if (!pane->m_longLines) continue;
        if (stillLong)
            pane->m_longLines->setText(text());
        else
            pane->uncoverLongLines();
    }
    setSelection(select);
}

std::expected<void, MarkupIssue> SQLEditorControllerPrivate::formatMarkup() {
    if (language() != EditorLanguage::xml && language() != EditorLanguage::json) return {};
    auto pretty = language() == EditorLanguage::xml ? MarkupFormat::prettyXML(text())
                                                    : MarkupFormat::prettyJSON(text());
    if (!pretty) return std::unexpected(pretty.error());
    const QString laidOut = LineEndedText(*pretty, lineEnding()).text();
    if (laidOut != text()) {
        const qsizetype caret = qMin(selection().start, laidOut.size());
        replaceAll(laidOut, {caret, caret});
    }
    return {};
}

std::optional<MarkupIssue> SQLEditorControllerPrivate::validateMarkup() {
    const auto issue = MarkupFormat::validate(text(), language());
    if (!issue) return std::nullopt;
    const QString& t = text();
    const qsizetype lineStart = qMin(EditorText::offset(qMax<qint64>(0, issue->line - 1), t), t.size());
    const qsizetype lineEnd = EditorText::nextBreak(t, lineStart);
    const qsizetype caret = qMin(lineStart + qMax<qint64>(0, issue->column - 1), lineEnd);
    setSelection({caret, caret});
    m_view->setFocus();
    return issue;
}

void SQLEditorControllerPrivate::replaceExternally(const QString& newText) {
    if (isLoading() || m_longLines) {
        // No edit is possible (loading, or a long line covered), and none is needed: the new text
        // is taken in instead.
        setText(newText);
        return;
    }
    if (newText == text()) return;
    // A file rewritten elsewhere may have come back with other line endings: its own are the text's.
    takeLineEnding(newText);
    const qsizetype caret = qMin(selection().start, newText.size());
    replaceAll(newText, {caret, caret});
}

QString SQLEditorControllerPrivate::selectionOrWord() const {
    const TextRange sel = selection();
    if (!sel.isEmpty()) return text().mid(sel.start, sel.length());
    const TextRange word = CaseChange::word(sel.start, text());
    return text().mid(word.start, word.length());
}

void SQLEditorControllerPrivate::changeCase(bool upper) {
    applyChange(upper ? CaseChange::upper(text(), selection()) : CaseChange::lower(text(), selection()));
}

void SQLEditorControllerPrivate::applyEdit(const std::optional<TextEdit>& edit) {
    if (!edit) {
        Modal::beep();
        return;
    }
    if (!editBytes(edit->range, edit->text)) return;
    setSelection(edit->selection);
}

bool SQLEditorControllerPrivate::handleKeymap(const QKeyEvent& event) {
    const auto chord = EditorKeyChord::fromEvent(event);
    if (!chord) return false;
    const auto command = keymap().command(*chord, KeyCommandScope::editor);
    if (!command) return false;
    if (*command != KeyCommand::expandSelection && *command != KeyCommand::shrinkSelection)
        m_selectionHistory.clear();
    return perform(*command);
}

bool SQLEditorControllerPrivate::perform(KeyCommand command) {
    const TextRange sel = selection();
    const QString& t = text();
    using K = KeyCommand;
    // Under the rows of a long line nothing opens at the caret: Scintilla would lay the whole line
    // out to find where it is.
    if (m_longLines && (command == K::complete || command == K::quickFix ||
                        command == K::quickDocumentation || command == K::renameSymbol)) {
        Modal::beep();
        return true;
    }
    switch (command) {
    case K::toggleComment:
        if (!runsSQL()) return false;
        toggleComment();
        return true;
    case K::blockComment:
        applyEdit(LineEdits::blockComment(t, sel));
        return true;
    case K::toggleCase: {
        const QString judged = selectionOrWord();
        changeCase(judged != judged.toUpper());
        return true;
    }
    case K::duplicateLine:
        applyEdit(LineEdits::duplicate(t, sel, lineEnding()));
        return true;
    case K::deleteLine:
        applyEdit(LineEdits::deleteLines(t, sel));
        return true;
    case K::moveLineUp:
    case K::moveLineDown:
        applyEdit(LineEdits::moveLines(t, sel, command == K::moveLineUp));
        return true;
    case K::joinLines:
        applyEdit(LineEdits::joinLines(t, sel));
        return true;
    case K::expandSelection: {
        const TextRange grown = LineEdits::expanded(t, sel);
        if (grown != sel) m_selectionHistory.push_back(sel);
        setSelection(grown);
        return true;
    }
    case K::shrinkSelection:
        if (!m_selectionHistory.empty()) {
            const TextRange back = m_selectionHistory.back();
            m_selectionHistory.pop_back();
            setSelection(back);
        }
        return true;
    case K::complete:
        if (!runsSQL()) return false;
        m_completion->request(false, std::nullopt);
        return true;
    case K::quickFix:
        if (!runsSQL()) return false;
        m_menus->showQuickFixes();
        return true;
    case K::renameSymbol:
        if (!runsSQL()) return false;
        renameAliasOrVariable();
        return true;
    case K::goToDefinition:
    case K::quickDocumentation:
    case K::findUsages:
        if (!runsSQL() || !navigates()) return false;
        Q_EMIT navigationRequested(command == K::goToDefinition       ? EditorNavigation::goToDefinition
                                   : command == K::quickDocumentation ? EditorNavigation::quickDocumentation
                                                                      : EditorNavigation::findUsages,
                                   sel.start);
        return true;
    case K::nextProblem:
    case K::previousProblem:
        if (!runsSQL()) return false;
        m_problems->goTo(command == K::nextProblem);
        return true;
    default:
        return false;
    }
}

} // namespace orvek

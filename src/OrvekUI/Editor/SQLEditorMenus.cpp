// The commands that act on the name at the caret (apply a fix, declare a variable, rename an alias
// or variable, comment) and what the window asks of the view's geometry. The menus are EditorMenus'.
#include "OrvekUI/Editor/SQLEditorControllerPrivate.h"
#include "OrvekUI/Editor/SQLTextView.h"
#include "OrvekUI/Editor/ScintillaCall.h"
#include "OrvekUI/Editor/WhenReady.h"
#include "OrvekUI/Modal/Modal.h"
#include "SQLKit/Editing/DeclareVariableFix.h"
#include "SQLKit/Editing/LocalRename.h"
#include "SQLKit/Lexing/CommentToggler.h"
#include "SQLKit/Lexing/EditorText.h"

#include <QScrollBar>
#include <QtConcurrent/QtConcurrentRun>

using namespace Qt::Literals::StringLiterals;

namespace orvek {

using Sci = QsciScintillaBase;

// Puts a quick fix into the text and returns whether it went in. A disabled fix, a stale
// generation, a range outside the text or a failed edit each return false before the selection is
// touched.
bool SQLEditorControllerPrivate::apply(const QuickFix& fix, std::optional<quint64> generation) {
    if (fix.disabledReason) return false;
    // The fix's offsets hold only for the text they were computed from. Callers that build the fix
    // from the current text in the same call, as declareVariable does, can leave the generation
    // out.
    if (generation && *generation != m_textGeneration) return false;
    const TextRange range = fix.edit.range;
    if (range.start < 0 || range.end > text().size() || range.end < range.start) return false;
    // Without a caret of its own the fix leaves the caret behind the replacement: range 10 to 14
    // replaced by six characters gives 16. This counts the replacement as the fix wrote it, so
    // put->offset below translates it to the text as inserted.
    const qsizetype caret = fix.caret.value_or(range.start + fix.edit.replacement.size());
    const auto put = editLines(range, fix.edit.replacement);
    if (!put) return false;
    setSelection({put->offset(caret), put->offset(caret)});
    return true;
}

bool SQLEditorControllerPrivate::declareVariable(const QString& name, std::optional<qsizetype> nearLine) {
    // A given line takes precedence over the caret as the place the declaration is worked out for.
    const qsizetype anchor = nearLine ? EditorText::offset(*nearLine, text()) : selection().start;
    const auto fix = DeclareVariableFix::fix(QStringList{name}, text(), anchor, schemaContext());
    if (!fix) return false;
    if (!apply(*fix)) return false;
    m_view->setFocus();
    return true;
}

// Runs in two background steps with a dialog between them: find the target at the caret, ask for
// the new name, then compute the renamed text. Both steps use the same copy of the text, and each
// result is dropped if the generation has moved on or the controller is gone.
void SQLEditorControllerPrivate::renameAliasOrVariable() {
    if (!runsSQL()) return;
    const QString t = text();
    const qsizetype caret = selection().start;
    const quint64 generation = m_textGeneration;
    QPointer<SQLEditorControllerPrivate> self(this);
    whenReady(this, QtConcurrent::run(LocalRename::target, t, caret),
              [self, t, caret, generation](std::optional<LocalRename::Target> target) {
                  if (!self || self->m_textGeneration != generation) return;
                  if (!target) {
                      Modal::beep();
                      return;
                  }
                  ModalAlert alert;
                  alert.text = u"Rename "_s +
                               (target->kind == LocalRename::Kind::variable ? u"variable "_s : u"alias "_s) +
                               target->name;
                  alert.informativeText = u"Renames its "_s +
                                          QString::number(qsizetype(target->ranges.size())) +
                                          u" uses in this batch. Strings and comments are left alone."_s;
                  alert.buttons = {u"Rename"_s, u"Cancel"_s};
                  alert.style = ModalAlert::Style::informational;
                  alert.textField = target->name;
                  const ModalAnswer answer = Modal::run(alert, self->m_view->window());
                  // Checked again because events are handled while the dialog is open, so the
                  // controller may have been destroyed or the text changed. Button 0 is Rename,
                  // the first in alert.buttons.
                  if (!self || !answer.isButton(0) || self->m_textGeneration != generation) return;
                  const QString name = answer.text;
                  whenReady(self.data(), QtConcurrent::run(LocalRename::rename, t, caret, name),
                            [self, caret, generation](std::optional<QString> renamed) {
                                if (!self || self->m_textGeneration != generation) return;
                                if (!renamed) {
                                    Modal::beep();
                                    return;
                                }
                                // A shorter name can leave the text shorter than the old caret
                                // offset: caret 120 in a result of 100 characters becomes 100.
                                const qsizetype at = qMin(caret, renamed->size());
                                self->replaceAll(*renamed, {at, at});
                            });
              });
}

void SQLEditorControllerPrivate::comment(bool on) {
    applyChange(on ? CommentToggler::comment(text(), selection())
                   : CommentToggler::uncomment(text(), selection()));
}

// The point lies at the caret's x and one line height below the top of its line, in viewport
// coordinates; viewportToGlobal turns it into a screen position.
QPoint SQLEditorControllerPrivate::caretPoint() const {
    const qint64 p = sci(m_view, Sci::SCI_GETCURRENTPOS);
    const int x = int(sci(m_view, Sci::SCI_POINTXFROMPOSITION, 0, p));
    const int y =
        int(sci(m_view, Sci::SCI_POINTYFROMPOSITION, 0, p)) + int(sci(m_view, Sci::SCI_TEXTHEIGHT, 0));
    return {x, y};
}

QRect SQLEditorControllerPrivate::characterRect(qsizetype at) const {
    const qsizetype n = text().size();
    // An offset at or past the end falls back to the last character: with five characters, 5 gives
    // 4 to 5. Empty text gives 0 to 0, and so a rectangle one pixel wide.
    const qsizetype start = std::min(at, std::max<qsizetype>(n - 1, 0));
    const qsizetype end = n == 0 ? start : start + 1;
    // Scintilla counts bytes while the text is indexed in QString units, so both ends are
    // converted before any geometry call.
    const qint64 from = m_positions.position(start);
    const qint64 to = m_positions.position(end);
    const int x = int(sci(m_view, Sci::SCI_POINTXFROMPOSITION, 0, from));
    const int y = int(sci(m_view, Sci::SCI_POINTYFROMPOSITION, 0, from));
    const qint64 line = sci(m_view, Sci::SCI_LINEFROMPOSITION, from);
    const int height = int(sci(m_view, Sci::SCI_TEXTHEIGHT, line));
    int right = int(sci(m_view, Sci::SCI_POINTXFROMPOSITION, 0, to));
    // The next glyph on another line (or none): the rectangle narrows to the minimum.
    if (sci(m_view, Sci::SCI_LINEFROMPOSITION, to) != line) right = x;
    return QRect(x, y, std::max(1, right - x), height);
}

QWidget* SQLEditorControllerPrivate::view() const {
    return m_view;
}

QPoint SQLEditorControllerPrivate::viewportToGlobal(QPoint point) const {
    return m_view->viewport()->mapToGlobal(point);
}

int SQLEditorControllerPrivate::heightForAllLines() const {
    const int lines = std::max(1, m_view->lines());
    const int line = std::max(1, m_view->textHeight(0));
    const QScrollBar* across = m_view->horizontalScrollBar();
    // One line more than the text has is allowed for: three lines of 16 pixels with a frame of 1
    // and no visible scroll bar give 4 * 16 + 2 = 66.
    return (lines + 1) * line + 2 * m_view->frameWidth() +
           (across && across->isVisible() ? across->height() : 0);
}

void SQLEditorControllerPrivate::setReadOnly(bool on) {
    m_view->setReadOnly(on);
}

bool SQLEditorControllerPrivate::isTakingTextIn() const {
    return m_view->isLoading();
}

} // namespace orvek

#pragma once
// What an editor pane shows in place of its text view while the text holds a line too long for
// Scintilla: QScintilla measures every character of a line before it can place the caret on it or
// draw any of it, so a script written on one line of ten megabytes held the window for seconds on
// opening and again on every paint. Here each line is cut into rows of as many characters as the
// width holds and only the rows on screen are drawn, uncoloured; a note above says so and offers to
// edit the text anyway. Selecting, copying and scrolling work as in the editor; once editing is
// given (setEditing), typing, deleting, cutting, pasting and undo too, each edit handed to the
// editor, which keeps the text and gives it back (takeText).

#include "OrvekUI/Commands/EditCommand.h"
#include "OrvekUI/Editor/LongLineRows.h"
#include "SQLKit/Text/TextHistory.h"
#include "SQLKit/Text/TextRange.h"

#include <QAbstractScrollArea>
#include <QString>
#include <QVariant>

#include <functional>

class QLabel;
class QPushButton;

namespace orvek {

class LongLineView : public QAbstractScrollArea, public EditCommandTarget {
    Q_OBJECT
public:
    // What edits the text shown.
    class Editing {
    public:
        // Replaces `range` with `with` (its line breaks not yet made the text's own).
        virtual void editShown(TextRange range, const QString& with, TextHistory::Kind kind) = 0;
        // Takes a step back, or makes it again.
        virtual void stepShown(bool redo) = 0;
        virtual bool canStepShown(bool redo) const = 0;
        // What Return and Tab put in.
        virtual QString shownLineBreak() const = 0;
        virtual QString shownTab() const = 0;

    protected:
        ~Editing() = default;
    };

    explicit LongLineView(QWidget* parent = nullptr);

    // The text shown (shared, not copied).
    void setText(const QString& text);
    // The text as an edit left it, with the selection after it: the text at the top of the view
    // stays at the top.
    void takeText(const QString& text, qsizetype anchor, qsizetype caret);
    // Lets go of the text until takeText, so that the editor changing its own copy copies nothing.
    void releaseText();
    // Edits through `editing` (null: read-only, as at first).
    void setEditing(Editing* editing);
    bool isEditable() const { return m_editing; }
    const QString& text() const { return m_text; }
    const LongLineRows& rows() const { return m_rows; }

    // The selection, start before end; the caret is at `caret()`.
    TextRange selection() const;
    qsizetype caret() const { return m_caret; }
    qsizetype anchor() const { return m_anchor; }
    // Selects from `anchor` to `caret` without scrolling and without announcing selectionChanged.
    void setSelection(qsizetype anchor, qsizetype caret);
    // Scrolls so that the row holding `offset` is in view.
    void reveal(qsizetype offset);
    qsizetype firstVisibleRow() const;
    int visibleRows() const;
    // The offset under a point of the viewport.
    qsizetype offsetAt(QPoint viewportPoint) const;

    // The selected text to the clipboard (nothing when the selection is empty).
    void copySelection() const;
    void selectAll();
    // Copy and Select All; once editable, the other commands too.
    bool performEdit(EditCommand command) override;

    QLabel* note() const { return m_note; }
    QPushButton* editAnywayButton() const { return m_editAnyway; }
    // The height of the note above the rows in a view `width` wide: the editor's problem counter and
    // marks stand below it, where they cover none of its text or its button.
    int noteHeight(int width) const;

Q_SIGNALS:
    // A selection the user made, by mouse or keys.
    void selectionChanged(TextRange selection);
    // The view took the focus.
    void focused();
    // "Edit Anyway" was pressed.
    void editAnywayRequested();
    // The note's height changed without the view's size changing.
    void noteResized();

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void changeEvent(QEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;

private:
    // The keys that edit, when editable; false for any other.
    bool editKey(QKeyEvent* event);
    void edit(TextRange range, const QString& with, TextHistory::Kind kind);
    // The units Backspace (back) or Delete takes from the caret: a pair's halves and a CR LF go
    // together.
    TextRange characterBeside(bool back) const;
    // Whether the units at `first` and after it are a pair or a CR LF, which go together.
    bool joinedAt(qsizetype first) const;
    // `offset` clamped to the text and moved back out of a pair or a CR LF.
    qsizetype boundary(qsizetype offset) const;
    // Where the row at the top of the view starts.
    qsizetype topOffset() const;
    TextRange wordBeside(bool back) const;
    void cutSelection();
    void pasteClipboard();
    // The note's width in a view `width` wide: all of it but the scroll bar's column.
    int noteWidth(int width) const;
    void relayout();
    void updateScrollRange();
    void updateNote();
    void moveCaret(qsizetype to, bool extend);
    int charWidth() const;
    int rowHeight() const;
    int gutterWidth() const;
    // The x of `offset` within the row `row` shows, in viewport pixels.
    int xOf(TextRange row, qsizetype offset) const;

    QString m_text;
    LongLineRows m_rows;
    bool m_rowsStale = true;
    int m_gutterWidth = 0;
    qsizetype m_anchor = 0;
    qsizetype m_caret = 0;
    QWidget* m_banner = nullptr;
    QWidget* m_noteSpace = nullptr; // above the scroll bar, beside the note
    QLabel* m_note = nullptr;
    QPushButton* m_editAnyway = nullptr;
    Editing* m_editing = nullptr;
    qsizetype m_releasedTop = -1; // the offset at the top while the text is let go
};

} // namespace orvek

#pragma once
// What an SQLTextView asks of the pane that owns it: the view routes its input, paint, layout,
// menus and tips here, and takes what the client does not for QScintilla's own handling. The
// editor's controller is the client; the view holds it with a guard on its lifetime().

#include "Keymaps/KeyChord.h"
#include "Keymaps/KeyCommand.h"
#include "SQLKit/Text/TextRange.h"

#include <QList>
#include <QString>
#include <QUrl>
#include <QtGlobal>

#include <memory>
#include <optional>

class QKeyEvent;
class QMenu;
class QObject;
class QPainter;
class QPoint;
class QRect;

namespace orvek {

class EditorDocument;
class FindTarget;
class Utf16Positions;

class SQLTextViewClient {
public:
    virtual ~SQLTextViewClient() = default;

    // The object whose destruction ends the client.
    virtual QObject* lifetime() = 0;

    // Opens an input bracket on the client's text: the view closes it on the returned document,
    // which it keeps for that, even if the client is gone by then.
    virtual std::shared_ptr<EditorDocument> beginInput() = 0;
    virtual void selectionDidChange() = 0;
    virtual const Utf16Positions& positions() const = 0;

    // Whether an edit now would copy the whole text on this thread first (a long text shared with a
    // background task that is making its own copy), or a whole-text edit is going in by slices
    // (editJobRunning): the view's input then waits.
    virtual bool editsMustWait() const = 0;
    // Whether a whole-text edit has the text (worked out on a worker, going in by slices, an undo or
    // redo of it by slices): it ends on its own, and input waits for it however long it takes.
    virtual bool editJobRunning() const = 0;
    // Keys. Every key pressed is noted first, also those a menu's shortcut takes.
    virtual void noteKey(const QKeyEvent& event) = 0;
    // Whether the user's keymap gives the chord to a command (of the scope, or of any with none).
    virtual bool hasCommand(const KeyChord& chord, std::optional<KeyCommandScope> scope) const = 0;
    // Runs the key's keymap command; false when it has none.
    virtual bool handleKeymap(const QKeyEvent& event) = 0;
    // The completion, snippet and problem keys, and the keymap; false when none took the key.
    virtual bool handleKey(QKeyEvent& event) = 0;
    virtual void insertTab() = 0;
    virtual void insertBacktab() = 0;
    virtual void insertNewline() = 0;
    // Hides the completion list; true when one was showing.
    virtual bool dismissCompletion() = 0;
    virtual void dropPendingCompletion() = 0;

    // Mouse, drops and focus.
    virtual bool gutterClick(QPoint point) = 0;
    // Whether a Ctrl-click goes to the definition under it, and going there.
    virtual bool clickNavigates() const = 0;
    virtual void navigateFromClick(qsizetype at) = 0;
    virtual void insertFiles(const QList<QUrl>& urls, qsizetype at) = 0;
    // Takes a pasted text in over several turns when it is large; false: the view pastes it itself.
    virtual bool pasteText(const QString& text) = 0;
    // Puts the one plain selection's text on the clipboard from the text the client holds; false
    // (nothing done): the view copies it itself.
    virtual bool copySelection() = 0;
    // Takes a dropped text in over several turns when it would hold the window (long lines into a
    // wrapped view), at `at`, after taking `moved` out (a move within the view; `at` counts it in).
    // The dropped text is selected at the end. False: the view drops it itself.
    virtual bool dropText(const QString& text, qsizetype at, std::optional<TextRange> moved) = 0;
    virtual void viewFocused() = 0;
    virtual void windowDeactivated() = 0;

    // Paint, layout, menus and tips.
    virtual void paintOverlay(QPainter& painter, const QRect& dirty) = 0;
    virtual void layoutDiagnosticViews() = 0;
    virtual void applyTheme() = 0;
    // How long a view just shown waits before Scintilla lays out the lines out of view.
    virtual int idleResumeMs() const = 0;
    // A menu for the offset, which the view shows and deletes.
    virtual QMenu* contextMenu(qsizetype at) = 0;
    virtual QString toolTipAt(QPoint viewportPoint) const = 0;

    // What the view's find bar searches and edits.
    virtual FindTarget& findTarget() = 0;
};

} // namespace orvek

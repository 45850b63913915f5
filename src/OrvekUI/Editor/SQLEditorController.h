#pragma once
// One code editor pane as the window, its hubs and its tools use it: the text and selection, the
// commands that edit them, the settings the window gives it and the problems it shows. The machinery
// behind it (the view's client, the document's pane, the find bar's target, the edit pipeline and
// the delayed work) lives in SQLEditorControllerPrivate, which only the editor's own sources include,
// so a change inside the editor rebuilds none of its callers. Main thread only.

#include "AppLogic/Workspace/EditorSavePoint.h"
#include "Keymaps/KeyCommand.h"
#include "OrvekUI/Editor/EditableText.h"
#include "OrvekUI/Editor/EditorDelays.h"
#include "OrvekUI/Editor/EditorDiagnosticsState.h"
#include "OrvekUI/Editor/EditorNavigation.h"
#include "OrvekUI/Editor/EditorStatementTiming.h"
#include "OrvekUI/Editor/SQLEditorServices.h"
#include "SQLKit/Diagnostics/SQLDiagnostic.h"
#include "SQLKit/Format/FormatError.h"
#include "SQLKit/Format/FormatOptions.h"
#include "SQLKit/Markup/MarkupIssue.h"
#include "SQLKit/Text/LineEnding.h"
#include "SQLKit/Text/TextChangeSpan.h"

#include <QObject>
#include <QPoint>
#include <QRect>

#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QThreadPool;
class QWidget;

namespace orvek {

class FindBar;

class SQLEditorController : public QObject, public EditableText {
    Q_OBJECT
public:
    // A new editor over a new, empty text.
    static std::unique_ptr<SQLEditorController> create();
    // A second pane over this one's text, with its language and wrap.
    virtual std::unique_ptr<SQLEditorController> split() = 0;
    ~SQLEditorController() override;

    // What the window gives the editor: its keymap, completion's schema and snippets, its menu
    // groups and the schema the assists read. None (the start): SQLEditorServices' defaults.
    virtual void setServices(std::shared_ptr<const SQLEditorServices> services) = 0;
    virtual const std::shared_ptr<const SQLEditorServices>& services() const = 0;
    // Whether typing opens the completion list by itself (on at the start).
    virtual bool autoCompletion() const = 0;
    virtual void setAutoCompletion(bool on) = 0;
    // How long the editor's delayed work waits after a key (completion, checks, hints, colours).
    virtual const EditorDelays& delays() const = 0;
    virtual void setDelays(const EditorDelays& delays) = 0;
    // Where the background checks (local problems, code analysis) run; none, or gone: Qt's global
    // pool. The window hands in a pool of its own, because Qt spreads a paint's large fills over
    // the global pool and the paint waits for them: behind a script's analysis, a tab switch would.
    virtual QThreadPool* checkPool() const = 0;
    virtual void setCheckPool(QThreadPool* pool) = 0;

    // The widget the pane shows its text in: what the window lays out, focuses and sends keys to.
    virtual QWidget* view() const = 0;
    // A point of the view's viewport (where characterRect places a character) on the screen.
    virtual QPoint viewportToGlobal(QPoint point) const = 0;
    // The height the view needs to show every line of the text and one more to type into, with its
    // frame and its horizontal scroll bar when that shows.
    virtual int heightForAllLines() const = 0;
    // Read-only as the window sets it (a script shown to read); a text still going in adds to it.
    virtual void setReadOnly(bool on) = 0;
    // The view takes no edits for now: a text being loaded, a large paste or an undo step restored
    // in stretches is still going into it.
    virtual bool isTakingTextIn() const = 0;
    // The bar that finds and replaces in this pane (made on first use).
    virtual FindBar& findBar() = 0;

    // The text: see EditableText. A text set whole that is very large is taken in over a few turns
    // of the event loop, the view read-only until it is whole.
    virtual bool isLoading() const = 0;
    // Takes in the rest of a text being loaded at once (for what needs the whole text now).
    virtual void finishLoading() = 0;
    // Reads the pane's whole text (while loading, the text being taken in) as long as the pane
    // lives, and the shared text after it is gone: what a tab that follows the editor reads.
    virtual std::function<const QString&()> wholeTextReader() const = 0;
    // The trail of the text's edits, for the same reader: none is known while a text is taken in.
    virtual TextChangeTrail changeTrail() const = 0;
    // The save point in the text's undo history, for the same reader: set where the text is as
    // saved, reached when an undo or redo comes back to it (never once the pane is gone).
    virtual EditorSavePoint savePoint() const = 0;
    // How many lines the text has (LF lines).
    virtual qsizetype lineCount() const = 0;
    // One undoable edit; false when the view refused it (read-only). The line breaks of `with` go
    // in as the text's own, and `select` is given as if `with` went in as it is.
    virtual bool replace(TextRange range, const QString& with,
                         std::optional<TextRange> select = std::nullopt) = 0;
    // The line break the text writes: its most common one when it was set whole (a new text: LF).
    // Return, paste and every insertion put this one in; the lines already there keep theirs.
    virtual LineEnding lineEnding() const = 0;
    // The whole text replaced from outside (another program changed the file), as one undo step.
    virtual void replaceExternally(const QString& text) = 0;
    // Selects a 0-based line without its line feed and focuses the editor.
    virtual void jump(qsizetype line) = 0;
    // The viewport rectangle of the character at an offset (the text's last one past its end; the
    // narrowest one on an empty text or at a line's end): where a popover about it points.
    virtual QRect characterRect(qsizetype at) const = 0;

    // The text is shown without colours, being too large to colour when it was set.
    virtual bool colouringOff() const = 0;
    // What the editor tells the user while its text is shown without colours.
    virtual QString colouringOffNote() const = 0;

    // A text with a line longer than this many UTF-16 units is shown read-only by a view of its own
    // in front of Scintilla's, until the user chooses to edit it anyway.
    static constexpr qsizetype longLineLimit = 50'000;
    // The user's wrap setting, kept whatever the text's size.
    virtual bool wordWrap() const = 0;
    virtual void setWordWrap(bool on) = 0;
    // A text longer than this many UTF-16 units is never wrapped; the setting applies again once the
    // text is back under the bound.
    static constexpr qsizetype wrapLimit = 4'000'000;
    // Wrap is on but the text is past wrapLimit, so the view shows it unwrapped: what the wrap
    // toggle tells the user (wrapHeldOffNote).
    virtual bool wrapHeldOff() const = 0;
    static QString wrapHeldOffNote();
    virtual bool showLineNumbers() const = 0;
    virtual void setShowLineNumbers(bool on) = 0;

    // Editing commands.
    virtual bool perform(KeyCommand command) = 0;
    virtual void toggleComment() = 0;
    // Comments (or uncomments) the selected lines.
    virtual void comment(bool on) = 0;
    virtual void indentSelection() = 0;
    virtual void outdentSelection() = 0;
    virtual void changeCase(bool upper) = 0;
    // Formats the selection, or with none the statement at the caret (the whole text outside any),
    // as one undo step; a selection stays on the formatted text, a caret keeps its place in it.
    virtual std::expected<void, FormatError> format(const FormatOptions& options) = 0;
    virtual std::expected<void, MarkupIssue> formatMarkup() = 0;
    virtual std::optional<MarkupIssue> validateMarkup() = 0;
    virtual QString selectionOrWord() const = 0;
    virtual void renameAliasOrVariable() = 0;
    // Declares a variable the text uses undeclared, near a 0-based line (else at the caret); false
    // when no declaration fits.
    virtual bool declareVariable(const QString& name, std::optional<qsizetype> nearLine) = 0;
    // The completion list shows.
    virtual bool isCompletionShown() const = 0;
    // Menu groups added after the window's to the context menu, for the word under the click.
    virtual void addContextMenuExtras(
        std::function<std::vector<std::vector<EditorMenuItem>>(std::optional<QString>)> provider) = 0;

    // Problems.
    // Replaces one source's problems (the window's live validation and run dispatch call this).
    virtual void setDiagnostics(std::vector<SQLDiagnostic> list, SQLDiagnostic::Source source) = 0;
    // The merged problems; empty unless the language is T-SQL.
    virtual const std::vector<SQLDiagnostic>& diagnostics() const = 0;
    // Runs the local checks and the code analysis again now.
    virtual void recheckDiagnostics() = 0;
    virtual bool localDiagnosticsEnabled() const = 0;
    virtual void setLocalDiagnosticsEnabled(bool on) = 0;
    // Code analysis: the window's analysis, run in the background after edits.
    virtual void setCodeAnalysis(EditorDiagnosticsState::Analyze analyze) = 0;
    // What Disable and Explain of a rule found in the text do.
    virtual void setOnAnalysisCommand(std::function<void(const AnalysisRuleCommand&)> handler) = 0;
    // The times a run took per statement, shown beside the statements.
    virtual void setStatementTimings(std::vector<EditorStatementTiming> timings) = 0;

Q_SIGNALS:
    // The text changed by an edit (not by setText), once the change is taken in everywhere.
    void textChanged(const QString& text);
    // The selection moved, by the user or a command.
    void selectionChanged(TextRange selection);
    // The pane took the focus.
    void focused();
    // Go to definition, quick documentation or find usages of the name at the offset. With nothing
    // connected the editor offers none of them: the keys and clicks go on as plain ones.
    void navigationRequested(EditorNavigation navigation, qsizetype offset);
    // The merged problems changed (after the views were told).
    void diagnosticsDidChange();
    // A text set in slices is whole and editable.
    void loadingDidFinish();
    // The text crossed wrapLimit with wrap on (or wrap was turned on or off over a text past it).
    void wrapHeldOffChanged(bool heldOff);
    // The text's colours were switched off (a text too large to colour was set) or on again.
    void colouringOffChanged(bool off);

protected:
    SQLEditorController() = default;
};

} // namespace orvek

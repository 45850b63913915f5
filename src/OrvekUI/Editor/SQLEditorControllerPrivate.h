#pragma once
// The hub of one code editor pane behind its public face (SQLEditorController): it owns the text
// view, runs every edit of the text through one pipeline (caches, colours, tab stops, callbacks)
// and starts the editor's delayed work. Its parts each own one concern and reach the pane through
// their own client interface: completion (EditorCompletion), the snippets and their tab stops
// (EditorSnippets), the problems (EditorProblems), the passive aids (EditorAids), the menus
// (EditorMenus) and how the text looks and what is drawn over it (EditorRenderer). Panes over one text share
// an EditorDocument. Only the editor's own sources (and its own tests) include this. Main thread only.

#include "Keymaps/KeyCommand.h"
#include "Keymaps/Keymap.h"
#include "OrvekUI/Editor/EditableText.h"
#include "OrvekUI/Editor/EditorAids.h"
#include "OrvekUI/Editor/EditorAssists.h"
#include "OrvekUI/Editor/EditorCompletion.h"
#include "OrvekUI/Editor/EditorDelays.h"
#include "OrvekUI/Editor/EditorDiagnosticsState.h"
#include "OrvekUI/Editor/EditorDocument.h"
#include "OrvekUI/Editor/EditorMenus.h"
#include "OrvekUI/Editor/EditorNavigation.h"
#include "OrvekUI/Editor/EditorPane.h"
#include "OrvekUI/Editor/EditorProblems.h"
#include "OrvekUI/Editor/EditorRenderer.h"
#include "OrvekUI/Editor/EditorSnippets.h"
#include "OrvekUI/Editor/EditorStatementTiming.h"
#include "OrvekUI/Editor/FindTarget.h"
#include "OrvekUI/Editor/LongLineView.h"
#include "OrvekUI/Editor/SQLEditorController.h"
#include "OrvekUI/Editor/SQLEditorServices.h"
#include "OrvekUI/Editor/SQLTextViewClient.h"
#include "OrvekUI/Editor/Utf16Positions.h"
#include "OrvekUI/Editor/WrapPacing.h"
#include "SQLKit/Diagnostics/SQLDiagnostic.h"
#include "SQLKit/Editing/QuickFix.h"
#include "SQLKit/Format/FormatError.h"
#include "SQLKit/Format/FormatOptions.h"
#include "SQLKit/Markup/MarkupIssue.h"
#include "SQLKit/Schema/SchemaSnapshot.h"
#include "SQLKit/Snippets/Snippets.h"
#include "SQLKit/Text/LineEnding.h"
#include "SQLKit/Text/PiecedText.h"
#include "SQLKit/Text/TextHistory.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QFuture>
#include <QObject>
#include <QPointer>
#include <QThreadPool>
#include <QTimer>
#include <QUrl>

#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QKeyEvent;
class QMenu;
class QPainter;

namespace orvek {

class DocumentLoad;
class LongLineView;
class SQLTextView;
struct Statement;
struct TextEdit;

// Besides its face (the text the window's commands edit), the controller is its view's client, a
// pane of its document, its find bar's target and the client of its completion, its snippets, its
// problems, its aids, its menus and its drawing: each of those knows it only through that interface.
class SQLEditorControllerPrivate : public SQLEditorController,
                                   public SQLTextViewClient,
                                   public EditorPane,
                                   public FindTarget,
                                   public EditorCompletion::Client,
                                   public EditorSnippets::Client,
                                   public EditorProblems::Client,
                                   public EditorAids::Client,
                                   public EditorMenus::Client,
                                   public EditorRenderer::Client,
                                   public LongLineView::Editing {
    Q_OBJECT
public:
    using CompletionContext = EditorCompletionContext;

    // A new editor over a new, empty text.
    SQLEditorControllerPrivate();
    // A second pane over the text of `other`, with its language and wrap.
    explicit SQLEditorControllerPrivate(SQLEditorControllerPrivate& other);
    ~SQLEditorControllerPrivate() override;
    // The implementation behind a face: every SQLEditorController is one.
    static SQLEditorControllerPrivate& of(SQLEditorController& face) {
        return static_cast<SQLEditorControllerPrivate&>(face);
    }
    std::unique_ptr<SQLEditorController> split() override;

    // What the window gives the editor: its keymap, completion's schema and snippets, its menu
    // groups and the schema the assists read. None (the start): SQLEditorServices' defaults.
    void setServices(std::shared_ptr<const SQLEditorServices> services) override;
    const std::shared_ptr<const SQLEditorServices>& services() const override { return m_services; }
    // The user name put into snippets.
    QString userName;

    bool autoCompletion() const override { return m_autoCompletion; }
    void setAutoCompletion(bool on) override { m_autoCompletion = on; }
    const EditorDelays& delays() const override { return m_delays; }
    void setDelays(const EditorDelays& delays) override { m_delays = delays; }
    QThreadPool* checkPool() const override { return m_checkPool.data(); }
    void setCheckPool(QThreadPool* pool) override { m_checkPool = pool; }

    SQLTextView* textView() const override { return m_view; }
    QWidget* view() const override;
    QPoint viewportToGlobal(QPoint point) const override;
    int heightForAllLines() const override;
    void setReadOnly(bool on) override;
    bool isTakingTextIn() const override;
    FindBar& findBar() override;
    const std::shared_ptr<EditorDocument>& document() const { return m_document; }
    // The other live panes over the same text, in joining order.
    QList<SQLEditorControllerPrivate*> peers() const;

    // Text and selection, in UTF-16 offsets.
    const QString& text() const override { return m_document->text(); }
    // Replaces the whole text: no undo step, no textChanged. A text longer than `loadSlice` units
    // is taken in a slice per turn of the event loop, so a very large script never holds the window
    // for long: the first slice shows at once, the view stays read-only until the text is whole, and
    // `text()` is meanwhile the part taken in so far. A text of `loadInBackgroundFrom` units or more
    // is taken whole into a new document on a worker after its first slice, and the panes switch to
    // it once it is filled. With wrap on, a text of long lines comes in by wrapSlice stretches
    // instead, whatever its length, each one wrapped and coloured as it goes in.
    void setText(const QString& text) override;
    bool isLoading() const override { return m_loading.has_value(); }
    // The text as a whole: while loading, the text being taken in, else text().
    const QString& wholeText() const { return m_loading ? m_loading->text : text(); }
    // Takes in the rest of a text being loaded at once (for what needs the whole text now).
    void finishLoading() override;
    std::function<const QString&()> wholeTextReader() const override;
    TextChangeTrail changeTrail() const override;
    EditorSavePoint savePoint() const override;
    qsizetype lineCount() const override;
    // How many UTF-16 units a turn of loading takes in; tests make it small.
    qsizetype loadSlice = qsizetype(1) << 20;
    qsizetype loadInBackgroundFrom = qsizetype(8) << 20;
    // A text of this many UTF-16 units or more that a background task still shares holds the view's
    // input until the task has its own copy (editsMustWait): an edit would copy it first, here, for
    // longer than a turn may take. A shorter one is copied at once. Tests make it small.
    qsizetype holdInputFrom = qsizetype(4) << 20;
    // A text of this many UTF-16 units or more is shown uncoloured, in a Scintilla document that
    // keeps no style byte beside each byte of text (a third of what such a text takes in memory),
    // and the editor is told (colouringOff); a shorter text set later is coloured again. Tests make
    // it small.
    qsizetype plainFrom = 32'000'000;
    // A text with a line longer than longLineLimit is shown by a LongLineView in front of
    // Scintilla's, read-only until Edit Anyway: Scintilla measures a whole line (about half a microsecond a
    // character) before it can place the caret on it or draw it, so past this every paint and keystroke on
    // the line would hold the window. The view in front while the text has such a line.
    LongLineView* longLineView() const override;
    // Lets the rows be edited, in every pane: "Edit Anyway". Each edit goes into Scintilla's text
    // by bytes, which lays nothing out; undo goes by a history kept beside Scintilla's
    // (EditorDocument::history), as Scintilla's own places the caret by laying its line out.
    void editLongLinesAnyway();
    // Edits from the rows (LongLineView::Editing).
    void editShown(TextRange range, const QString& with, TextHistory::Kind kind) override;
    void stepShown(bool redo) override;
    bool canStepShown(bool redo) const override;
    QString shownLineBreak() const override;
    QString shownTab() const override;
    TextRange selection() const override;
    void setSelection(TextRange range) override;
    EditorLanguage language() const override { return m_document->language(); }
    // Shared by every pane: styles live in the document.
    void setLanguage(EditorLanguage language) override;
    bool colouringOff() const override;
    QString colouringOffNote() const override;
    // The user's wrap setting, kept whatever the text's size.
    bool wordWrap() const override { return m_wordWrap; }
    void setWordWrap(bool on) override;
    // A text longer than wrapLimit is never wrapped: Scintilla wraps a text by laying out and
    // styling every line of it while the window idles, which for a 30 MB script took hundreds of
    // megabytes and held every idle turn for a score of milliseconds.
    bool wrapHeldOff() const override { return m_wrapHeldOff; }
    quint64 textGeneration() const { return synced(m_textGeneration); }

    // One undoable edit; false when the view refused it (read-only). The line breaks of `with` go
    // in as the text's own, and `select` is given as if `with` went in as it is.
    bool replace(TextRange range, const QString& with,
                 std::optional<TextRange> select = std::nullopt) override;
    // The line break the text writes: its most common one when it was set whole (a new text: LF).
    // Return, paste and every insertion put this one in; the lines already there keep theirs.
    LineEnding lineEnding() const override;
    // Selects a 0-based line without its line feed and focuses the editor.
    void jump(qsizetype line) override;
    QRect characterRect(qsizetype at) const override;
    // The foreground colour at an offset; none for the default colour.
    std::optional<QColor> colorAt(qsizetype offset);
    const Utf16Positions& positions() const override { return m_positions; }

    // Colouring and marks.
    void highlight(TextRange range);
    void scheduleStatementHighlight();
    void markBrackets();
    std::optional<TextRange> currentStatement() const { return m_currentStatement; }
    const std::vector<TextRange>& bracketMarks() const { return m_bracketMarks; }
    std::optional<TextRange> pendingRecolour() const { return synced(m_pendingRecolour); }

    // The whole lines around an offset that background work reads: the whole text unless it is
    // very large; a window never starts inside a comment or string. On each side of the offset's
    // line it reaches at most contextWindowLines lines and contextWindowUnits UTF-16 units: a
    // script of a few hundred lines of thousands of characters (a pasted VALUES list) is as costly
    // to lex whole after each key as one of many short lines.
    TextRange contextWindow(qsizetype offset) const override;
    static constexpr qsizetype contextWindowLines = 3000;
    static constexpr qsizetype contextWindowUnits = 128 * 1024;

    // Completion: the pane's list, its requests and what accepting one puts in.
    EditorCompletion& completion() const { return *m_completion; }
    bool dismissCompletion() override { return m_completion->dismiss(); }
    void noteKey(const QKeyEvent& event) override { m_completion->noteKey(event); }
    void dropPendingCompletion() override { m_completion->dropPending(); }
    bool isCompletionShown() const override { return m_completion->isShown(); }

    // Snippets and tab stops.
    EditorSnippets& snippets() const { return *m_snippets; }
    bool expandSnippetBeforeCursor() { return m_snippets->expandBeforeCursor(); }
    void insertSnippet(const Snippet& snippet, TextRange replacing, const QString& selectedText) override {
        m_snippets->insert(snippet, replacing, selectedText);
    }
    bool nextTabStop() { return m_snippets->nextTabStop(); }

    // Editing commands.
    void replaceAll(const QString& text, TextRange select);
    // Replaces `range` with `with` as one undo step, only the part that differs, and selects
    // `select`; with no difference it only selects.
    void replaceRange(TextRange range, const QString& with, TextRange select);
    // A toggle of comments or a Replace All over a text of editAsideFrom UTF-16 units or more: the
    // new text is worked out on a worker, in UTF-8 pieces of pasteSlice units (PiecedText), the view
    // read-only meanwhile, and goes in a piece a turn (putPieced), one undo step. Over a 30 MB script worked
    // out and put in within one turn, a toggle held the window for a second and a half. Tests make it small.
    qsizetype editAsideFrom = qsizetype(1) << 20;
    bool isEditingAside() const { return m_editingAside; }
    void replaceHits(const std::vector<TextRange>& hits, const QString& with, TextRange select) override;
    // A command's edit of the text: nothing, not even its selection, when it changes no text.
    void applyChange(const TextEdit& edit);
    void toggleComment() override;
    // Formats the selection, or with none the statement at the caret (the whole text outside any),
    // as one undo step; a selection stays on the formatted text, a caret keeps its place in it.
    std::expected<void, FormatError> format(const FormatOptions& options) override;
    std::expected<void, MarkupIssue> formatMarkup() override;
    std::optional<MarkupIssue> validateMarkup() override;
    void replaceExternally(const QString& text) override;
    void changeCase(bool upper) override;
    QString selectionOrWord() const override;

    // Input.
    bool runsSQL() const override { return language() == EditorLanguage::sql; }
    bool handleKey(QKeyEvent& event) override;
    bool handleTab();
    void insertTab() override;
    void insertBacktab() override;
    void insertNewline() override;
    void indentSelection() override;
    void outdentSelection() override;
    void insertFiles(const QList<QUrl>& urls, qsizetype at) override;
    // A dropped text of long lines into a wrapped view goes in by stretches (replaceByStretches),
    // its line breaks made the text's own, as Scintilla's own drop makes them.
    bool dropText(const QString& dropped, qsizetype at, std::optional<TextRange> moved) override;
    // A paste of more than `pasteSlice` UTF-16 units replaces the selection and goes in a slice
    // per turn of the event loop, each with the text's line ending, as one undo step: the view
    // takes no edits until it is whole, and the caret then stands after it, as after one insertion.
    bool pasteText(const QString& pasted) override;
    // Scintilla copies a selection through its bytes and then to UTF-16, a copy at each step, on
    // the window's thread: over a 300 MB script, 1.7 s. The text is here already in UTF-16; a large
    // selection is copied out of it on a worker (ClipboardText).
    bool copySelection() override;
    bool editsMustWait() const override;
    // A pane over the text works an edit out aside, or puts one in (or an undo or redo of one) by
    // slices.
    bool editJobRunning() const override;
    // A selection of this many UTF-16 units or more is copied out on a worker (ClipboardText);
    // tests make it small.
    qsizetype copiedAsideFrom = qsizetype(1) << 20;
    bool isPasting() const { return m_pasting.has_value(); }
    // Puts the rest of a paste in at once (for what edits or replaces the text).
    void finishPaste();
    // With wrap on, an edit whose text has long lines (pacesWrap: a format's result, a drop) goes in
    // as a paste by stretches does, as one undo step, and `select` is made once it is whole; false
    // (nothing done) for any other, which goes in at once. `removedFirst` (a text dragged away) is
    // taken out at the start of that step; `range` and `select` count the text without it.
    bool replaceByStretches(TextRange range, const QString& with, TextRange select,
                            std::optional<TextRange> removedFirst = std::nullopt);
    // An edit that puts more than pasteSlice units in or takes them out (a toggle, a Replace All, a
    // format over a large script) goes in as a paste does, a slice a turn as one undo step, read-only
    // meanwhile, its line breaks as they are: what it takes out first, a slice a turn from the end,
    // then what it puts in, the units `from` to `to` of `whole`. False (nothing done) for a smaller
    // one, which goes in at once.
    bool replaceBySlices(TextRange range, const QString& whole, qsizetype from, qsizetype to,
                         TextRange select);
    qsizetype pasteSlice = qsizetype(512) * 1024;
    // With wrap on, a text set or pasted whose lines Scintilla's idle wrapping would take too long
    // over (long lines: WrapPacing), or a paste into such a text, goes in by stretches of whole
    // lines of about this many units instead, each wrapped as it goes in, whatever its length;
    // tests make it small.
    qsizetype wrapSlice = WrapPacing::sliceUnits;
    // Scintilla's undo (or redo) of the last step, from its keys or the Edit menu. With wrap on, the
    // text the step puts back goes in without its lines laid out there and then; when they are long
    // (pacesWrap) that text is taken out again and put back by wrapSlice stretches, one a turn,
    // wrapped as it goes in, read-only meanwhile and with nothing recorded for undo: the text, the
    // undo history, the selection and the view are what the step leaves.
    void undoStep(bool redo);
    // The same by Scintilla's own history.
    void undoStepInScintilla(bool redo);
    // An edit that goes in by slices and puts in or takes out undoInSlicesFrom units or more is kept
    // in Scintilla's history as one small step a slice, between two marks of its own (container
    // actions): its undo or redo is then one slice a turn, read-only meanwhile, the user's one step
    // from mark to mark, and isRestoring meanwhile. Undone in one call, a 30 MB toggle held the
    // window for most of a second. Tests make it small.
    qsizetype undoInSlicesFrom = qsizetype(2) << 20;
    bool isRestoring() const { return m_restoring.has_value() || m_stepping.has_value(); }
    // Puts the rest of a text a step put back in at once.
    void finishRestoring();
    // The texts of a drop, read off the main thread; tests wait on it.
    QFuture<QStringList> pendingDrop() const { return m_pendingDrop; }

    // Key commands.
    bool handleKeymap(const QKeyEvent& event) override;
    bool perform(KeyCommand command) override;
    const std::vector<TextRange>& selectionHistory() const { return m_selectionHistory; }

    // ---- Problems ----
    EditorProblems& problems() const { return *m_problems; }
    void setDiagnostics(std::vector<SQLDiagnostic> list, SQLDiagnostic::Source source) override {
        m_problems->set(std::move(list), source);
    }
    const std::vector<SQLDiagnostic>& diagnostics() const override { return m_problems->all(); }
    bool localDiagnosticsEnabled() const override { return m_problems->localEnabled(); }
    void setLocalDiagnosticsEnabled(bool on) override { m_problems->setLocalEnabled(on); }
    void recheckDiagnostics() override { m_problems->scheduleLocal(0); }
    bool handleDiagnosticsKey(const QKeyEvent& event);
    void setCodeAnalysis(EditorDiagnosticsState::Analyze analyze) override {
        m_problems->setCodeAnalysis(std::move(analyze));
    }
    void setOnAnalysisCommand(std::function<void(const AnalysisRuleCommand&)> handler) override {
        m_problems->setOnAnalysisCommand(std::move(handler));
    }

    // ---- Drawing: the overlay, the gutter and the tips ----
    EditorRenderer& renderer() const { return *m_renderer; }
    bool showLineNumbers() const override { return m_renderer->showLineNumbers(); }
    void setShowLineNumbers(bool on) override { m_renderer->setShowLineNumbers(on); }
    int gutterWidth() const override { return m_renderer->gutterWidth(); }
    void updateGutterWidth() override { m_renderer->updateGutterWidth(); }
    bool gutterClick(QPoint point) override { return m_renderer->gutterClick(point); }
    void paintOverlay(QPainter& painter, const QRect& dirty) override { m_renderer->paint(painter, dirty); }
    void layoutDiagnosticViews() override { m_problems->layoutViews(); }
    void scheduleTooltipRefresh() override { m_renderer->scheduleTooltipRefresh(); }
    QString toolTipAt(QPoint viewportPoint) const override { return m_renderer->toolTipAt(viewportPoint); }

    // ---- Aids: occurrences, quick fixes at the caret, timings, insert hints ----
    EditorAids& aids() const { return *m_aids; }
    using AssistRequest = EditorAssistRequest;
    AssistRequest assistRequest() const override;
    void setStatementTimings(std::vector<EditorStatementTiming> timings) override {
        m_aids->setTimings(std::move(timings));
    }
    void scheduleInsertHints() { m_aids->scheduleHints(); }

    // ---- Menus, quick fixes, rename ----
    EditorMenus& menus() const { return *m_menus; }
    QMenu* contextMenu(qsizetype at) override { return m_menus->contextMenu(at); }
    void addContextMenuExtras(
        std::function<std::vector<std::vector<EditorMenuItem>>(std::optional<QString>)> provider) override {
        m_menus->addExtras(std::move(provider));
    }
    // Applies a fix as one undo step; with a generation, only while the text is still that one.
    bool apply(const QuickFix& fix, std::optional<quint64> generation = std::nullopt) override;
    bool declareVariable(const QString& name, std::optional<qsizetype> nearLine) override;
    void renameAliasOrVariable() override;
    void comment(bool on) override;
    QPoint caretPoint() const override;

    // The pipeline's entry points.
    void storageDidEdit(TextRange edited, qsizetype delta, TextRange recolour) override;
    void textDidChange() override;
    void selectionDidChange() override;
    void windowDeactivated() override;
    void applyTheme() override { m_renderer->applyTheme(); }
    void scintillaModified(qint64 position, int type, const char* text, qint64 length);

    std::optional<QChar> lastTypedCharacter;

private:
    // What the view, the document and the find bar ask that the editor's own callers do not.
    QObject* lifetime() override { return this; }
    std::shared_ptr<EditorDocument> beginInput() override;
    bool hasCommand(const KeyChord& chord, std::optional<KeyCommandScope> scope) const override;
    bool clickNavigates() const override;
    void navigateFromClick(qsizetype at) override;
    void viewFocused() override;
    int idleResumeMs() const override { return m_delays.idleResumeMs; }
    FindTarget& findTarget() override { return *this; }
    QsciScintillaBase* paneView() const override;
    void alert() override;
    Keymap keymap() const { return m_services->keymap(); }
    CompletionContext completionContext() const override { return m_services->completionContext(); }
    quint64 editCount() const override { return m_textGeneration; }
    QString snippetUser() const override { return userName; }
    void takeInPendingEdit() const override { m_document->applyPendingInsert(); }
    const LineLexCache& lexCache() const override { return m_document->lexCache(); }
    void problemsChanged() override;
    std::optional<SchemaSnapshot> schemaContext() const { return m_services->schemaContext(); }
    bool navigates() const;
    // The live panes over the text, this one among them, in joining order.
    QList<SQLEditorControllerPrivate*> panes() const;

    // State the edit pipeline keeps, read once an insertion Scintilla has just made is taken in.
    template <typename T>
    const T& synced(const T& state) const {
        m_document->applyPendingInsert();
        return state;
    }
    void construct();
    // The whole-text set of `setText`, the undo history left off while more is to come.
    // `more`: the text is the first slice of one still loading, whose UTF-8 form is `wholeBytes` long.
    void replaceWholeText(const QString& text, bool more, qint64 wholeBytes = 0);
    void loadNextSlice();
    void appendSlice(const QString& slice);
    void loadingFinished();
    void takeLoadedDocument();
    void pasteNextSlice();
    void putNextPiece();
    // The last slice is in: what stayed of the text taken out goes, and the paste is finished.
    void slicesDone();
    void pasteFinished();
    // The slices of a replacement of `range` (in the text as it is once `removedFirst` is out) with
    // the units `from` to `to` of `whole`, or with the pieces of `pieces` (taken, each let go once it
    // is in).
    void replaceInSlices(TextRange range, const QString& whole, qsizetype from, qsizetype to,
                         TextRange select, std::optional<TextRange> removedFirst, bool paced, bool asIs,
                         PiecedText* pieces = nullptr);
    // Works an edit of the text out with `make` on a worker and makes it with putPieced, unless the
    // text changed meanwhile.
    void editAside(std::function<PiecedEdit(const QString&)> make);
    // An edit whose new text is in pieces: a large one goes in piece by piece, a slice a turn as one
    // undo step, each piece let go as it goes in; a short one (or one that must be paced or cannot go
    // in by slices now) as replaceRange makes it.
    void putPieced(PiecedEdit& edit);
    void applyEdit(const std::optional<TextEdit>& edit);
    void highlightVisible();
    bool editBytes(TextRange range, const QString& with) override;
    // editBytes of `with` with its line breaks made the text's own; none when the view refused it.
    std::optional<LineEndedText> editLines(TextRange range, const QString& with) override;
    // Makes the ending of a text set whole from outside the text's: the one most of its breaks have.
    void takeLineEnding(const QString& whole);
    void setLineEnding(LineEnding ending);
    void setSelectionNoScroll(TextRange range);
    void showCaret();
    // Puts a view of `text` in front of Scintilla's (or shows `text` in the one there).
    void coverLongLines(const QString& text);
    void uncoverLongLines();
    // Which of Scintilla's edit notices the view is given: those before each change, and with
    // `afterToo` those after it as well (colourEditedLongLine).
    void takeEditNotices(bool afterToo);
    // An edit is in Scintilla's text, which lays the line out again before the keystroke is done and
    // again at the next paint if the line's colours changed meanwhile: on a line past longLineLimit
    // each layout holds the window for seconds, so such a line is coloured here, before the first.
    // Once an edit: the other changes of a step of many (an undo of a group) are coloured as the
    // view is painted.
    void colourEditedLongLine(qint64 position);
    // Colours what an edit changed: at once, or as Scintilla asks for it when the stretch is long.
    void recolour(TextRange range);
    // Gives the view the wrap it shows now: the setting, unless a cover or the text's size holds it off.
    void applyWrap();
    // Every pane over the text measures it against wrapLimit; a text being loaded counts whole.
    // A wrap held for a large insertion (holdWrapForInsert) is given back here.
    void measureForWrap(qsizetype units);
    // Scintilla is about to insert `bytes` bytes. With wrap on, it lays out every line of a large
    // insertion up to the caret in the same turn (a 30 MB paste held the window for 15 s); unwrapped
    // while it goes in and wrapped again once the edit settles, the lines in view are laid out first
    // and the rest while the window idles.
    void holdWrapForInsert(qint64 bytes);
    // Whether `incoming` goes into this wrapped view by wrapSlice stretches: Scintilla's idle steps
    // over it, or (`joinsText`, a paste) over the text it joins (wrapped again whole after a held
    // wrap), would hold the window. A line past longLineLimit goes in unwrapped, to be covered.
    bool pacesWrap(QStringView incoming, bool joinsText) const;
    // Brackets the insertion of such a stretch: every pane over the text wraps it as it goes in.
    void setInsertPaced(bool on);
    // One stretch of a text going in by stretches (a paste, an undo or redo put back) at a byte
    // position of Scintilla's; wrapped as it goes in when `paced`.
    void putStretch(qint64 position, QByteArrayView bytes, bool paced);
    static constexpr qint64 largeInsertBytes = 32 * 1024;
    // Makes `changes` in Scintilla's text, one after another, while the rows cover it: every pane's
    // rows let go of the text meanwhile, so that the copy here changes in place, and take it back
    // after, this pane's with `select`.
    void replaceUnderRows(const std::vector<TextChange>& changes, TextRange select);
    // Every pane's rows take the text as it is now, this pane's with `select`.
    void showUnderRows(TextRange select);
    // A step of Scintilla's own history while rows cover the text, in one turn.
    void stepCoveredInScintilla(bool redo);
    // Once no line is long any more the rows give way to the editor, in every pane; true then.
    bool leaveRowsIfShort(TextRange select);
    // Puts a formatted statement in place while the rows of a long line cover the text.
    void formatUnderRows(TextRange range, const QString& out, TextRange select);
    // Selects in Scintilla without scrolling it to the caret, which lays out the caret's line.
    void selectQuietly(qsizetype anchor, qsizetype caret);
    void updateCurrentStatement();
    void showStatement(const std::optional<Statement>& found);
    void fillIndicator(int indicator, TextRange range, bool on) override {
        m_renderer->fillIndicator(indicator, range, on);
    }
    void setBackgroundShading(std::optional<TextRange> statement);

    std::shared_ptr<EditorDocument> m_document;
    std::shared_ptr<const SQLEditorServices> m_services;
    bool m_autoCompletion = true;
    EditorDelays m_delays;
    QPointer<QThreadPool> m_checkPool;
    SQLTextView* m_view = nullptr;
    QPointer<LongLineView> m_longLines;
    bool m_afterEditNotices = false;
    // The line colourEditedLongLine coloured during the edit now going in, and the text's
    // generation then.
    struct ColouredLine {
        TextRange line;
        quint64 generation = 0;
    };
    std::optional<ColouredLine> m_colouredLine;
    Utf16Positions m_positions;
    int m_slot = 0;
    std::unique_ptr<EditorCompletion> m_completion;

    // A text being taken in slices: all of it, where the next slice starts, and a selection asked
    // for past the part taken in so far, made once the text is whole. A text taken in on a worker
    // has its load there and the worker's end.
    struct Loading {
        QString text;
        qsizetype next = 0;
        std::optional<TextRange> selection;
        std::shared_ptr<DocumentLoad> background;
        QFuture<bool> filled;
        bool paced = false; // by wrapSlice stretches, wrapped as they go in
    };
    std::optional<Loading> m_loading;
    QTimer m_loadTimer;

    // A paste going in by slices: the text as it came, where its next slice starts, and Scintilla's
    // position where that slice goes (the end of what went in so far).
    struct Pasting {
        QString text;
        qsizetype next = 0;
        qint64 position = 0;
        bool paced = false; // by wrapSlice stretches, wrapped as they go in
        qsizetype at = 0;   // the next slice's place in the text's units
        qint64 room = -1;   // the bytes Scintilla makes room for before the first slice: -1 until
                            // counted, 0 once made
        QByteArray bytes;   // the slice's UTF-8, one buffer for them all
        std::optional<TextRange> select; // made at the end; none: the caret after the text
        bool asIs = false;  // its line breaks go in as they are: an edit's own, not a clipboard's
        qsizetype end = -1; // where in `text` what goes in ends; -1: its end
        // The units of the text still to be taken out before anything goes in, from the end.
        qsizetype removeFrom = 0;
        qsizetype removeTo = 0;
        qsizetype stop() const { return end < 0 ? text.size() : end; }
        bool split = false; // recorded as a step of many (Stepping), not one group
        // What goes in instead of `text` when the replacement came in pieces: the next one, and each
        // one's UTF-16 made in one buffer as it goes.
        std::vector<PiecedText::Piece> pieces{};
        size_t piece = 0;
        qsizetype piecesUnits = 0;
        qint64 piecesBytes = 0;
        QString decoded{};
        bool more() const { return next < stop() || piece < pieces.size(); }
        // The bytes at the start of what was taken out that stay until the rest is in.
        qint64 keptBytes = 0;
    };
    std::optional<Pasting> m_pasting;
    QTimer m_pasteTimer;
    bool m_editingAside = false;

    // Where an undo or redo step being run has put text back, in Scintilla's bytes: one span around
    // all of it, moved by the step's own later changes.
    struct StepInserts {
        qint64 start = -1;
        qint64 end = -1;
        void inserted(qint64 at, qint64 length);
        void deleted(qint64 at, qint64 length);
    };
    std::optional<StepInserts> m_stepInserts;
    // A text an undo or redo step put back, going in again by wrapped stretches: its bytes, where the
    // next stretch starts in them and where it goes in Scintilla, and each pane's selection as the
    // step left it, given back at the end.
    struct Restoring {
        QByteArray bytes;
        qsizetype next = 0;
        qint64 position = 0;
        struct Selection {
            QPointer<QObject> pane; // a SQLEditorControllerPrivate
            qint64 anchor = 0;
            qint64 caret = 0;
        };
        std::vector<Selection> selections;
    };
    std::optional<Restoring> m_restoring;
    QTimer m_restoreTimer;
    struct Stepping {
        bool redo = false;
    };
    std::optional<Stepping> m_stepping;
    QTimer m_stepTimer;
    // The mark a call of undo or redo met, while one is listened for.
    bool m_markAwaited = false;
    std::optional<qint64> m_markMet;
    void openStep(bool split);
    void closeStep(bool split);
    // Runs one undo or redo call of Scintilla's; true when it met a mark that opens a step of many.
    bool stepCall(bool redo);
    void startStepping(bool redo);
    // `settle` as for steppingFinished.
    void stepNextSlice(bool settle = true);
    // `settle`: the text-change step runs (not when the pane ends).
    void steppingFinished(bool settle = true);
    // Scintilla keeps its text with one gap, where the last edit was (the end, once a text is set):
    // a key typed far from it moves all the text between, 300 MB for the first key at the top of a
    // file just opened. The gap follows a caret far from it a stretch a turn instead, once a text is
    // loaded and as the caret moves.
    QTimer m_gapTimer;
    void moveGapTowardCaret();
    void moveGapAheadTo(qint64 to);
    static constexpr qint64 gapStep = qint64(16) << 20;
    bool undoKey(const QKeyEvent& event, bool& redo) const;
    void restoreNextSlice();
    // `settle`: the text-change step runs (not when the pane ends).
    void restoringFinished(bool settle = true);

    std::vector<TextRange> m_selectionHistory;
    std::optional<TextRange> m_pendingRecolour;
    quint64 m_textGeneration = 0;
    bool m_wordWrap = false;
    bool m_tooLongToWrap = false;
    bool m_wrapHeldOff = false;
    bool m_wrapHeldForInsert = false;
    bool m_insertPaced = false;
    // The lines a text or a paste going in by wrapSlice stretches leaves, for the gutter's width.
    qsizetype m_gutterLinesComing = 0;
    TextRange m_lastSelection{-1, -1};

    std::optional<TextRange> m_currentStatement;
    std::vector<TextRange> m_bracketMarks;
    QTimer m_statementTimer;
    quint64 m_statementRequest = 0;

    std::unique_ptr<EditorSnippets> m_snippets;

    QFuture<QStringList> m_pendingDrop;

    std::unique_ptr<EditorProblems> m_problems;
    std::unique_ptr<EditorAids> m_aids;
    std::unique_ptr<EditorMenus> m_menus;
    std::unique_ptr<EditorRenderer> m_renderer;
    qsizetype m_lineCount = 1;

    std::vector<SQLDiagnostic> analysisFindingsAt(qsizetype at) const override;
    int occurrenceIndicator() const override { return m_renderer->occurrenceIndicator(); }
    TextRange visibleRange() const override { return m_renderer->visibleRange(); }
    qsizetype gutterLinesComing() const override { return m_gutterLinesComing; }
    void openQuickFixes() override { m_menus->showQuickFixes(); }
    int paneSlot() const override { return m_slot; }
};

} // namespace orvek

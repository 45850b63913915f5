#include "OrvekUI/Editor/SQLEditorControllerPrivate.h"
#include "OrvekUI/Editor/WhenReady.h"

#include "OrvekUI/Commands/EditCommand.h"
#include "OrvekUI/Editor/ClipboardText.h"
#include "OrvekUI/Editor/DocumentLoad.h"
#include "OrvekUI/Editor/FindBar.h"
#include "OrvekUI/Editor/LongLineRows.h"
#include "OrvekUI/Editor/LongLineView.h"
#include "OrvekUI/Editor/SQLTextView.h"
#include "OrvekUI/Editor/SQLTheme.h"
#include "OrvekUI/Editor/ScintillaCall.h"
#include "OrvekUI/Editor/StrayByteMarks.h"
#include "OrvekUI/Modal/Modal.h"
#include "SQLKit/Lexing/BracketMatcher.h"
#include "SQLKit/Lexing/EditorText.h"
#include "SQLKit/Lexing/Lexer.h"
#include "SQLKit/Structure/StatementSplitter.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QMetaMethod>
#include <QScopeGuard>
#include <QStringDecoder>
#include <QStringEncoder>

#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>
#include <optional>
#include <utility>

using namespace Qt::Literals::StringLiterals;

namespace orvek {

using Sci = QsciScintillaBase;

namespace {

struct StatementSearch {
    QString text;       // the window's text
    qsizetype base = 0; // its offset in the document
    LexState start;     // the lexer state at its start
    bool wholeText = true;
    TextRange selection;   // in document offsets
    bool cutAtEnd = false; // the window ends before the text does
};

struct StatementFound {
    std::optional<Statement> statement; // in document offsets
    bool reachesEdge = false;
};

// The Edit menu's Undo and Redo in the view, as its keys have them; the other commands are the
// view's own slots.
class UndoStepTaker : public QObject, public EditCommandTarget {
public:
    UndoStepTaker(SQLEditorControllerPrivate* editor, QObject* view)
        : QObject(view)
        , m_editor(editor) {}
    bool performEdit(EditCommand command) override {
        if (command != EditCommand::undo && command != EditCommand::redo) return false;
        m_editor->undoStep(command == EditCommand::redo);
        return true;
    }

private:
    SQLEditorControllerPrivate* m_editor;
};

// The marks around an edit kept in Scintilla's history as a step of many (Stepping).
constexpr qint64 stepOpened = 0x5301;
constexpr qint64 stepClosed = 0x5302;

// One slice of such an edit: a group of its own in the history, which the next slice's insertion
// would otherwise join.
class SliceStep {
public:
    SliceStep(QsciScintillaBase* view, bool on)
        : m_view(on ? view : nullptr) {
        if (m_view) sci(m_view, Sci::SCI_BEGINUNDOACTION);
    }
    ~SliceStep() {
        if (m_view) sci(m_view, Sci::SCI_ENDUNDOACTION);
    }
    SliceStep(const SliceStep&) = delete;
    SliceStep& operator=(const SliceStep&) = delete;

private:
    QsciScintillaBase* m_view;
};

StatementFound findStatement(const StatementSearch& search) {
    if (!search.selection.isEmpty()) return {};
    const auto tokens = Lexer::tokenize(search.text, search.start).tokens;
    auto found = StatementSplitter::statement(search.selection.start - search.base, search.text, tokens);
    if (!found) return {};
    StatementFound result{Statement{found->range.shifted(search.base)}, false};
    if (!search.wholeText) {
        auto firstCode =
            std::find_if(tokens.begin(), tokens.end(), [](const Token& t) { return !t.isTrivia(); });
        auto lastCode =
            std::find_if(tokens.rbegin(), tokens.rend(), [](const Token& t) { return !t.isTrivia(); });
        result.reachesEdge =
            (search.base > 0 && firstCode != tokens.end() && found->range.start <= firstCode->range.start) ||
            (search.cutAtEnd && lastCode != tokens.rend() && found->range.end >= lastCode->range.end);
    }
    return result;
}

} // namespace

std::unique_ptr<SQLEditorController> SQLEditorController::create() {
    return std::make_unique<SQLEditorControllerPrivate>();
}

SQLEditorController::~SQLEditorController() = default;

std::unique_ptr<SQLEditorController> SQLEditorControllerPrivate::split() {
    return std::make_unique<SQLEditorControllerPrivate>(*this);
}

SQLEditorControllerPrivate::SQLEditorControllerPrivate()
    : m_document(std::make_shared<EditorDocument>())
    , m_view(new SQLTextView)
    , m_positions(m_view) {
    construct();
    sci(m_view, Sci::SCI_SETEOLMODE, Sci::SC_EOL_LF);
}

SQLEditorControllerPrivate::SQLEditorControllerPrivate(SQLEditorControllerPrivate& other)
    : SQLEditorController()
    , m_document(other.m_document)
    , m_view(new SQLTextView)
    , m_positions(m_view) {
    // The panes share Scintilla's document itself: a large text's load switches every pane to a new
    // one, which QScintilla's document wrapper would not know of.
    m_view->SendScintilla(Sci::SCI_SETDOCPOINTER, 0UL,
                          other.m_view->SendScintillaPtrResult(Sci::SCI_GETDOCPOINTER));
    StrayByteMarks::install(m_view);
    construct();
    // The language is the document's; the wrap is this view's own, held off as the other's is.
    m_tooLongToWrap = other.m_tooLongToWrap;
    setWordWrap(other.wordWrap());
    m_autoCompletion = other.m_autoCompletion;
    m_checkPool = other.m_checkPool;
    if (other.m_longLines) {
        coverLongLines(other.m_longLines->text());
        if (other.m_longLines->isEditable()) m_longLines->setEditing(this);
        return;
    }
    // A long line the other shows for editing: this pane may be the one that colours it one day.
    takeEditNotices(other.m_afterEditNotices);
    highlight({0, text().size()});
}

SQLEditorControllerPrivate::~SQLEditorControllerPrivate() {
    if (m_stepping) {
        // Cut short by the pane's end, the rest of the step is taken at once: the text is then the
        // one the undo history holds.
        m_stepTimer.stop();
        while (m_stepping)
            stepNextSlice(false);
    }
    if (m_restoring) {
        // Cut short by the pane's end, the rest goes in at once: the text is then the one the undo
        // history holds. The other panes take the change with their next one.
        m_restoreTimer.stop();
        const qsizetype from = m_restoring->next;
        m_restoring->next = m_restoring->bytes.size();
        const QByteArrayView rest = QByteArrayView(m_restoring->bytes).sliced(from);
        sci(m_view, Sci::SCI_SETREADONLY, 0);
        sci(m_view, Sci::SCI_SETTARGETRANGE, m_restoring->position, m_restoring->position);
        m_view->SendScintilla(Sci::SCI_REPLACETARGET, static_cast<uintptr_t>(rest.size()), rest.data());
        restoringFinished(false);
    }
    if (m_pasting && m_pasting->asIs) {
        // An edit of the text cut short by the pane's end is made whole at once: half of one (its
        // lines taken out and not yet put back) would be left to the other panes over the text.
        m_pasteTimer.stop();
        const Pasting& p = *m_pasting;
        sci(m_view, Sci::SCI_SETREADONLY, 0);
        const SliceStep slice(m_view, p.split);
        if (p.removeTo > p.removeFrom) {
            const qint64 from = m_positions.position(p.removeFrom);
            sci(m_view, Sci::SCI_DELETERANGE, from, m_positions.position(p.removeTo) - from);
        }
        const QByteArray rest = QStringView(p.text).sliced(p.next, p.stop() - p.next).toUtf8();
        qint64 at = p.position;
        const auto put = [&](QByteArrayView bytes) {
            if (bytes.isEmpty()) return;
            sci(m_view, Sci::SCI_SETTARGETRANGE, at, at);
            m_view->SendScintilla(Sci::SCI_REPLACETARGET, static_cast<uintptr_t>(bytes.size()), bytes.data());
            at += bytes.size();
        };
        put(rest);
        for (size_t piece = p.piece; piece < p.pieces.size(); ++piece)
            put(p.pieces[piece].bytes.view());
        // And what stayed of the text taken out.
        if (p.keptBytes > 0) sci(m_view, Sci::SCI_DELETERANGE, at, p.keptBytes);
    }
    if (m_pasting) {
        // A paste cut short by the pane's end leaves what went in, as its own undo step; the other
        // panes take the change with their next one.
        closeStep(std::exchange(m_pasting, std::nullopt)->split);
        m_view->setLoading(false);
        m_document->discardChange();
        m_document->endInput();
    }
    m_completion.reset();
    delete m_view;
}

void SQLEditorControllerPrivate::construct() {
    m_services = std::make_shared<const WindowlessEditorServices>();
    m_problems = std::make_unique<EditorProblems>(*this, *m_view, m_positions);
    m_aids = std::make_unique<EditorAids>(*this, *m_view, m_positions, *m_problems);
    m_menus = std::make_unique<EditorMenus>(*this, *m_view, *m_problems);
    m_renderer = std::make_unique<EditorRenderer>(*this, *m_view, m_positions, *m_problems, *m_aids);
    m_snippets = std::make_unique<EditorSnippets>(*this);
    userName = qEnvironmentVariable("USER");
    // The document may already hold text: the view's own index must be allocated after joining it.
    sci(m_view, Sci::SCI_ALLOCATELINECHARACTERINDEX, Sci::SC_LINECHARACTERINDEX_UTF16);
    m_slot = m_document->add(this);
    m_view->setClient(this);
    FindBar::attach(*this);
    sci(m_view, Sci::SCI_SETLEXER, Sci::SCLEX_CONTAINER);
    // The gutter: two symbol margins and the numbers' margin, all painted by the editor itself.
    for (int margin = 0; margin < 3; ++margin) {
        sci(m_view, Sci::SCI_SETMARGINTYPEN, margin, Sci::SC_MARGIN_COLOUR);
        sci(m_view, Sci::SCI_SETMARGINMASKN, margin, 0);
        sci(m_view, Sci::SCI_SETMARGINSENSITIVEN, margin, 0);
    }
    sci(m_view, Sci::SCI_SETWRAPINDENTMODE, Sci::SC_WRAPINDENT_INDENT);
    sci(m_view, Sci::SCI_SETCARETLINEVISIBLE, 1);
    sci(m_view, Sci::SCI_SETCARETLINEVISIBLEALWAYS, 1);
    sci(m_view, Sci::SCI_SETMARGINLEFT, 0, 4);
    sci(m_view, Sci::SCI_SETTABWIDTH, 4);
    // A paste takes the text's line ending, whatever the copied text had.
    sci(m_view, Sci::SCI_SETPASTECONVERTENDINGS, 1);
    sci(m_view, Sci::SCI_SETSCROLLWIDTHTRACKING, 1);
    // The layouts of the lines in view are kept: a paint after wrapping them, and the next paint,
    // reuse those rather than measuring every character of each line again. (QScintilla's wrap
    // setting keeps every line's layout while wrapping and only the caret line's otherwise.)
    sci(m_view, Sci::SCI_SETLAYOUTCACHE, Sci::SC_CACHE_PAGE);
    // Long lines laid out ahead of a re-wrap are coloured as Scintilla's own step would ask.
    m_view->wrapCatchUp().setStyler([this](qint64 position) { m_document->styleNeeded(this, position); });
    sci(m_view, Sci::SCI_SETSCROLLWIDTH, 1);
    m_view->resize(600, 400);
    applyTheme();
    updateGutterWidth();
    m_lineCount = m_document->lexCache().lineCount();

    m_completion = std::make_unique<EditorCompletion>(*this, *m_view, m_positions);

    m_loadTimer.setSingleShot(true);
    connect(&m_loadTimer, &QTimer::timeout, this, &SQLEditorControllerPrivate::loadNextSlice);
    m_pasteTimer.setSingleShot(true);
    connect(&m_pasteTimer, &QTimer::timeout, this, &SQLEditorControllerPrivate::pasteNextSlice);
    new UndoStepTaker(this, m_view);
    m_restoreTimer.setSingleShot(true);
    connect(&m_restoreTimer, &QTimer::timeout, this, &SQLEditorControllerPrivate::restoreNextSlice);
    m_stepTimer.setSingleShot(true);
    connect(&m_stepTimer, &QTimer::timeout, this, [this] { stepNextSlice(); });
    m_gapTimer.setSingleShot(true);
    connect(&m_gapTimer, &QTimer::timeout, this, &SQLEditorControllerPrivate::moveGapTowardCaret);
    m_statementTimer.setSingleShot(true);
    connect(&m_statementTimer, &QTimer::timeout, this, &SQLEditorControllerPrivate::updateCurrentStatement);

    // Edits are taken from Scintilla's notices given just before each change, which carry all an
    // edit needs; the notices after the change are turned off, since for each one QScintilla's own
    // accessibility support counts the characters from the start of the text, so that typing near
    // the end of a large script cost a pass over all of it. The marks of a step of many are told
    // as an undo or redo meets them. (While a long line is shown for editing, the notices after
    // each change come too: colourEditedLongLine.)
    takeEditNotices(false);
    connect(m_view, &Sci::SCN_MODIFIED, this,
            [this](int position, int type, const char* text, int length, int, int, int, int, int token, int) {
                if (type & Sci::SC_MOD_CONTAINER) {
                    if (m_markAwaited) m_markMet = token;
                    return;
                }
                if (type & (Sci::SC_MOD_INSERTTEXT | Sci::SC_MOD_DELETETEXT)) {
                    colourEditedLongLine(position);
                    return;
                }
                scintillaModified(position, type, text, length);
            });
    connect(m_view, &Sci::SCN_STYLENEEDED, this,
            [this](int position) { m_document->styleNeeded(this, position); });
    connect(m_view, &Sci::SCN_UPDATEUI, this, [this](int updated) {
        m_document->styleVisible(this);
        selectionDidChange();
        if (updated & (Sci::SC_UPDATE_V_SCROLL | Sci::SC_UPDATE_H_SCROLL)) scheduleTooltipRefresh();
        // Scrolled out of the lines whose hints are known: those of the lines now in view.
        if (updated & Sci::SC_UPDATE_V_SCROLL) m_aids->followScroll();
    });
}

QList<SQLEditorControllerPrivate*> SQLEditorControllerPrivate::panes() const {
    QList<SQLEditorControllerPrivate*> found;
    for (EditorPane* pane : m_document->panes())
        if (auto* controller = qobject_cast<SQLEditorControllerPrivate*>(pane->lifetime()))
            found.append(controller);
    return found;
}

std::shared_ptr<EditorDocument> SQLEditorControllerPrivate::beginInput() {
    m_document->beginInput(this);
    return m_document;
}

bool SQLEditorControllerPrivate::hasCommand(const KeyChord& chord,
                                            std::optional<KeyCommandScope> scope) const {
    return keymap().command(chord, scope).has_value();
}

FindBar& SQLEditorControllerPrivate::findBar() {
    return *FindBar::of(*this);
}

std::function<const QString&()> SQLEditorControllerPrivate::wholeTextReader() const {
    // Through the pane while it lives, which knows all of a text it is still taking in.
    return
        [document = m_document, pane = QPointer<const SQLEditorControllerPrivate>(this)]() -> const QString& {
            return pane ? pane->wholeText() : document->text();
        };
}

TextChangeTrail SQLEditorControllerPrivate::changeTrail() const {
    auto pane = QPointer<const SQLEditorControllerPrivate>(this);
    return {[document = m_document, pane]() -> std::optional<TextChangeTrail::Since> {
                // While loading, the reader's text is the one being taken in, not the document's.
                if (pane && pane->isLoading()) return std::nullopt;
                return document->changesSinceRestart();
            },
            [document = m_document] { return document->restartChanges(); }};
}

EditorSavePoint SQLEditorControllerPrivate::savePoint() const {
    auto pane = QPointer<const SQLEditorControllerPrivate>(this);
    // While rows are edited, their history tells: Scintilla's sees a step taken back there as one
    // more edit.
    return {[pane] {
                if (!pane) return;
                sci(pane->m_view, Sci::SCI_SETSAVEPOINT);
                if (TextHistory* history = pane->m_document->history()) history->setSaved();
            },
            [pane] {
                if (!pane) return false;
                if (const TextHistory* history = pane->m_document->history()) return history->atSaved();
                return !sci(pane->m_view, Sci::SCI_GETMODIFY);
            }};
}

qsizetype SQLEditorControllerPrivate::lineCount() const {
    return m_document->lexCache().lineCount();
}

void SQLEditorControllerPrivate::setServices(std::shared_ptr<const SQLEditorServices> services) {
    m_services = services ? std::move(services) : std::make_shared<const WindowlessEditorServices>();
}

bool SQLEditorControllerPrivate::navigates() const {
    return isSignalConnected(QMetaMethod::fromSignal(&SQLEditorControllerPrivate::navigationRequested));
}

bool SQLEditorControllerPrivate::clickNavigates() const {
    return runsSQL() && navigates();
}

void SQLEditorControllerPrivate::navigateFromClick(qsizetype at) {
    setSelection({at, at});
    Q_EMIT navigationRequested(EditorNavigation::goToDefinition, at);
}

void SQLEditorControllerPrivate::viewFocused() {
    Q_EMIT focused();
}

QsciScintillaBase* SQLEditorControllerPrivate::paneView() const {
    return m_view;
}

void SQLEditorControllerPrivate::alert() {
    Modal::beep();
}

QList<SQLEditorControllerPrivate*> SQLEditorControllerPrivate::peers() const {
    QList<SQLEditorControllerPrivate*> others = panes();
    others.removeAll(const_cast<SQLEditorControllerPrivate*>(this));
    return others;
}

void SQLEditorControllerPrivate::scintillaModified(qint64 position, int type, const char* bytes,
                                                   qint64 length) {
    if (type & Sci::SC_MOD_BEFOREINSERT) holdWrapForInsert(length);
    if (m_stepInserts && (type & Sci::SC_MOD_BEFOREINSERT)) m_stepInserts->inserted(position, length);
    if (m_stepInserts && (type & Sci::SC_MOD_BEFOREDELETE)) m_stepInserts->deleted(position, length);
    m_document->modified(this, position, type, bytes, length);
}

// ---- Text, selection, language, wrap ----

namespace {

// Where a slice of loading that starts at `from` ends: after the last line feed in the second half
// of a slice's length, else at that length, never between the halves of a surrogate pair or of a
// CR LF.
qsizetype loadSliceEnd(const QString& text, qsizetype from, qsizetype slice) {
    const qsizetype limit = from + qMax<qsizetype>(2, slice);
    if (limit >= text.size()) return text.size();
    const qsizetype lf = text.lastIndexOf(u'\n', limit - 1);
    if (lf >= from + slice / 2) return lf + 1;
    qsizetype end = limit;
    if (text.at(end - 1).isHighSurrogate() || text.at(end - 1) == u'\r') --end;
    return end;
}

// At most how many UTF-8 bytes and UTF-16 units a paste takes in a text whose breaks are `ending`:
// each CR or LF may become a CR LF, and a unit three bytes (a surrogate's half, counted as if alone).
struct PasteRoom {
    qint64 bytes = 0;
    qsizetype units = 0;
};

// The wide units and the breaks of a block of a fixed length, which the compiler counts in vector
// steps (a loop of unknown length it leaves scalar at this optimisation level): tens of megabytes take
// about ten milliseconds rather than fifty.
constexpr qsizetype roomBlock = qsizetype(1) << 14;

void countRoomBlock(const char16_t* units, quint32& wide, quint32& breaks) {
    for (qsizetype i = 0; i < roomBlock; ++i) {
        const char16_t u = units[i];
        wide += quint32(u >= 0x80) + quint32(u >= 0x800);
        breaks += quint32(u == u'\n') + quint32(u == u'\r');
    }
}

PasteRoom pasteRoom(QStringView text, LineEnding ending) {
    const char16_t* units = text.utf16();
    const qsizetype size = text.size();
    qint64 wide = 0;
    qint64 breaks = 0;
    qsizetype i = 0;
    for (; i + roomBlock <= size; i += roomBlock) {
        quint32 blockWide = 0;
        quint32 blockBreaks = 0;
        countRoomBlock(units + i, blockWide, blockBreaks);
        wide += blockWide;
        breaks += blockBreaks;
    }
    for (; i < size; ++i) {
        wide += int(units[i] >= 0x80) + int(units[i] >= 0x800);
        breaks += int(units[i] == u'\n') + int(units[i] == u'\r');
    }
    if (ending != LineEnding::crLf) breaks = 0;
    return {size + wide + breaks, size + qsizetype(breaks)};
}

// Word wrap off while a whole text goes in: with it on, Scintilla lays out every line of the new
// text there and then, where wrapped afterwards it lays out the lines in view first and the rest
// in small steps while the window is idle.
class UnwrappedWhileSet {
public:
    explicit UnwrappedWhileSet(QsciScintillaBase* view)
        : m_view(view)
        , m_mode(sci(view, Sci::SCI_GETWRAPMODE)) {
        if (m_mode != Sci::SC_WRAP_NONE) sci(m_view, Sci::SCI_SETWRAPMODE, Sci::SC_WRAP_NONE);
    }
    ~UnwrappedWhileSet() {
        if (m_mode != Sci::SC_WRAP_NONE) sci(m_view, Sci::SCI_SETWRAPMODE, m_mode);
    }
    UnwrappedWhileSet(const UnwrappedWhileSet&) = delete;
    UnwrappedWhileSet& operator=(const UnwrappedWhileSet&) = delete;

private:
    QsciScintillaBase* m_view;
    qint64 m_mode;
};

} // namespace

void SQLEditorControllerPrivate::setText(const QString& newText) {
    finishPaste();
    if (m_loading ? newText == m_loading->text : newText == text()) return;
    // A new text is shown read-only again if it has a long line, and its history starts afresh.
    m_document->dropHistory();
    for (SQLEditorControllerPrivate* pane : panes())
        if (pane->m_longLines) pane->m_longLines->setEditing(nullptr);
    // A text taken in on a worker has its ending counted there (a pass over all of it, a quarter
    // of a second for 300 MB): it is read-only until then, so nothing writes a line break meanwhile.
    const bool onWorker =
        newText.size() > loadSlice && newText.size() >= loadInBackgroundFrom && !m_view->isReadOnlyAsSet();
    if (!onWorker) takeLineEnding(newText);
    m_loadTimer.stop();
    if (m_loading) {
        // The new text replaces the one still coming in.
        m_loading.reset();
        m_view->setLoading(false);
    }
    // Before Scintilla takes any of it: a text past the bound is never wrapped, not even for a moment.
    measureForWrap(newText.size());
    // A text with an overlong line is covered before Scintilla gets any of it, and shows whole in
    // the cover at once; a covered text that no longer has one is uncovered once it is in.
    const bool longLines = LongLineRows::hasLineLongerThan(newText, longLineLimit);
    if (longLines) {
        for (SQLEditorControllerPrivate* pane : panes())
            pane->coverLongLines(newText);
    }
    const auto uncover = qScopeGuard([this, longLines] {
        if (longLines || !m_longLines) return;
        for (SQLEditorControllerPrivate* pane : panes())
            pane->uncoverLongLines();
    });
    // A text past plainFrom goes into a document without styles, and a shorter one set after it into
    // one with them again: either way through a new document filled on a worker.
    const bool plain = newText.size() >= plainFrom;
    const bool newDocument = plain != colouringOff();
    // With wrap on, a text of long lines goes in by wrapped stretches, one a turn (pacesWrap).
    const bool paced = !longLines && !newDocument && !m_view->isReadOnlyAsSet() && pacesWrap(newText, false);
    // A read-only view keeps its text, as a whole-text set into it always did.
    if (!paced && ((newText.size() <= loadSlice && !newDocument) || m_view->isReadOnlyAsSet())) {
        replaceWholeText(newText, false);
        m_document->restartChanges(&newText);
        return;
    }
    m_loading =
        Loading{newText,
                paced ? WrapPacing::sliceEnd(newText, 0, wrapSlice) : loadSliceEnd(newText, 0, loadSlice),
                std::nullopt,
                nullptr,
                {},
                paced};
    if (paced) {
        for (SQLEditorControllerPrivate* pane : panes()) {
            pane->m_gutterLinesComing = EditorText::line(newText.size(), newText) + 1;
            pane->updateGutterWidth();
        }
    }
    if (!paced && (newText.size() >= loadInBackgroundFrom || newDocument)) {
        // The first slice shows at once; the whole text goes into a new document on a worker.
        // Behind the rows, which show it whole already, nothing needs to be shown meanwhile.
        if (longLines) m_loading->next = 0;
        replaceWholeText(newText.first(m_loading->next), true);
        m_view->setLoading(true);
        std::shared_ptr<DocumentLoad> load;
        {
            // It shows the new document for a moment: unwrapped, as above.
            const UnwrappedWhileSet unwrapped(m_view);
            load = DocumentLoad::prepare(m_view, plain);
        }
        if (load) {
            m_loading->background = load;
            // The worker lets go of the load before it reports: a load the panes took is only ever
            // released on this thread, where the panes count their references to its document.
            m_loading->filled =
                QtConcurrent::run([load, text = newText, language = m_document->language()]() mutable {
                    const bool filled = load->fill(text, language);
                    load.reset();
                    text = QString(); // the editor may hold this very text: no share of it lingers
                    return filled;
                });
            whenReady(this, m_loading->filled, [this, weak = std::weak_ptr(load)](bool) {
                const std::shared_ptr<DocumentLoad> filled = weak.lock();
                if (filled && m_loading && m_loading->background == filled) takeLoadedDocument();
            });
            return;
        }
        takeLineEnding(newText);
        m_loadTimer.start(0);
        return;
    }
    replaceWholeText(newText.first(m_loading->next), true, Utf16Positions::utf8Length(newText));
    m_document->reserveText(newText.size());
    m_view->setLoading(true);
    m_loadTimer.start(0);
}

void SQLEditorControllerPrivate::replaceWholeText(const QString& newText, bool more, qint64 wholeBytes) {
    m_document->beginInput(this);
    sci(m_view, Sci::SCI_SETUNDOCOLLECTION, 0);
    const QByteArray bytes = newText.toUtf8();
    if (QStringView(newText).isValidUtf16()) m_document->expectWholeText(newText, bytes.size());
    // Room for the whole text at once, including the slices still to come: grown step by step,
    // Scintilla's text and style buffers would each be copied whole many times over, each copy a
    // turn that holds the window far longer than clearing the room once here does. And room for
    // typing: a buffer filled to the last byte is copied whole by the first key.
    const qint64 whole = qMax<qint64>(bytes.size(), wholeBytes);
    sci(m_view, Sci::SCI_ALLOCATE, whole + whole / 16 + 1);
    // A cover makes the view read-only to the user, not to the text set behind it.
    const bool lifted = m_view->cover() && !m_view->isReadOnlyAsSet() && sci(m_view, Sci::SCI_GETREADONLY);
    if (lifted) sci(m_view, Sci::SCI_SETREADONLY, 0);
    {
        const bool paced = m_loading && m_loading->paced;
        std::optional<UnwrappedWhileSet> unwrapped;
        if (!paced) unwrapped.emplace(m_view);
        setInsertPaced(paced);
        // Scintilla's whole-text set stops at the first NUL, and a NUL some export tool left in a
        // script is text like any other: the old text goes, then the bytes go in with their length.
        m_view->SendScintilla(Sci::SCI_SETTEXT, "");
        m_view->SendScintilla(Sci::SCI_APPENDTEXT, static_cast<uintptr_t>(bytes.size()), bytes.constData());
        setInsertPaced(false);
    }
    if (lifted) sci(m_view, Sci::SCI_SETREADONLY, 1);
    m_document->applyPendingInsert();
    m_document->forgetExpectedText();
    sci(m_view, Sci::SCI_EMPTYUNDOBUFFER);
    // While more text is to come nothing is recorded: the loaded text is no step to undo.
    if (!more) sci(m_view, Sci::SCI_SETUNDOCOLLECTION, 1);
    m_document->discardChange();
    m_document->endInput();
    m_pendingRecolour.reset();
    m_aids->clearTimings();
    m_lineCount = m_document->lexCache().lineCount();
    m_problems->settleEdits();
    scheduleInsertHints();
    if (!m_longLines) highlightVisible();
    for (SQLEditorControllerPrivate* peer : peers()) {
        peer->m_problems->settleEdits();
        if (peer->m_pendingRecolour && !peer->m_longLines) peer->highlight(*peer->m_pendingRecolour);
        peer->m_pendingRecolour.reset();
        peer->m_view->viewport()->update();
    }
}

void SQLEditorControllerPrivate::loadNextSlice() {
    if (!m_loading) return;
    const qsizetype from = m_loading->next;
    const qsizetype end = m_loading->paced ? WrapPacing::sliceEnd(m_loading->text, from, wrapSlice)
                                           : loadSliceEnd(m_loading->text, from, loadSlice);
    m_loading->next = end;
    appendSlice(m_loading->text.sliced(from, end - from));
    if (m_loading->next < m_loading->text.size())
        m_loadTimer.start(0);
    else
        loadingFinished();
}

void SQLEditorControllerPrivate::finishLoading() {
    if (!m_loading) return;
    if (m_loading->background) {
        m_loading->filled.waitForFinished();
        takeLoadedDocument();
        if (!m_loading) return;
    }
    m_loadTimer.stop();
    const qsizetype from = m_loading->next;
    m_loading->next = m_loading->text.size();
    appendSlice(m_loading->text.sliced(from));
    loadingFinished();
}

void SQLEditorControllerPrivate::appendSlice(const QString& slice) {
    if (slice.isEmpty()) return;
    const QByteArray bytes = slice.toUtf8();
    m_document->beginInput(this);
    if (QStringView(slice).isValidUtf16())
        m_document->expectAppend(slice, m_positions.byteLength(), bytes.size());
    // The view is read-only to the user while loading, not to the loading itself.
    sci(m_view, Sci::SCI_SETREADONLY, 0);
    {
        // Paced, the rest a caller needs at once goes in wrapped too: only its own lines are then
        // left to the idle steps, where a wrap turned off and on would leave every line.
        const bool paced = m_loading && m_loading->paced;
        std::optional<UnwrappedWhileSet> unwrapped;
        if (!paced) unwrapped.emplace(m_view);
        setInsertPaced(paced);
        m_view->SendScintilla(Sci::SCI_APPENDTEXT, static_cast<uintptr_t>(bytes.size()), bytes.constData());
        setInsertPaced(false);
    }
    sci(m_view, Sci::SCI_SETREADONLY, 1);
    m_document->applyPendingInsert();
    m_document->forgetExpectedText();
    m_document->discardChange();
    m_document->endInput();
    // The slice is coloured as it comes into view, like the rest of a large text.
    for (SQLEditorControllerPrivate* c : panes()) {
        c->m_pendingRecolour.reset();
        c->m_lineCount = c->m_document->lexCache().lineCount();
    }
}

bool SQLEditorControllerPrivate::editJobRunning() const {
    // Every pane waits: a key let into another pane would land among the slices.
    for (const SQLEditorControllerPrivate* pane : panes())
        if (pane->isEditingAside() || pane->isPasting() || pane->isRestoring()) return true;
    return false;
}

bool SQLEditorControllerPrivate::editsMustWait() const {
    if (editJobRunning()) return true;
    const QString& now = text();
    return now.size() >= holdInputFrom && !now.isDetached();
}

bool SQLEditorControllerPrivate::copySelection() {
    if (isLoading() || isPasting() || isRestoring()) return false;
    if (sci(m_view, Sci::SCI_GETSELECTIONS) != 1 || sci(m_view, Sci::SCI_SELECTIONISRECTANGLE)) return false;
    const TextRange sel = selection();
    if (sel.isEmpty()) return false;
    QApplication::clipboard()->setMimeData(new ClipboardText(text(), sel, copiedAsideFrom));
    return true;
}

bool SQLEditorControllerPrivate::pasteText(const QString& pasted) {
    if (m_pasting || m_loading || m_longLines || m_view->isReadOnly() ||
        sci(m_view, Sci::SCI_GETSELECTIONS) != 1 || sci(m_view, Sci::SCI_SELECTIONISRECTANGLE))
        return false;
    const bool paced = pacesWrap(pasted, true);
    if (pasted.size() <= pasteSlice && !paced) return false;
    // One input bracket and one undo step from the first slice to the last: the text-change step
    // runs once, on the whole paste.
    m_document->beginInput(this);
    const qint64 from = sci(m_view, Sci::SCI_GETSELECTIONSTART);
    const qint64 to = sci(m_view, Sci::SCI_GETSELECTIONEND);
    const bool split = !paced && pasted.size() + (to - from) >= undoInSlicesFrom;
    openStep(split);
    if (to > from) {
        const SliceStep slice(m_view, split);
        sci(m_view, Sci::SCI_DELETERANGE, from, to - from);
    }
    // Unwrapped while it goes in, as a large insertion is (holdWrapForInsert); wrapped again with
    // the text-change step at its end. Paced, each stretch is wrapped as it goes in.
    if (!paced && sci(m_view, Sci::SCI_GETWRAPMODE) != Sci::SC_WRAP_NONE) {
        m_wrapHeldForInsert = true;
        sci(m_view, Sci::SCI_SETWRAPMODE, Sci::SC_WRAP_NONE);
    }
    m_pasting = Pasting{pasted, 0, from, paced, m_positions.offset(from), -1, {}, std::nullopt};
    m_pasting->split = split;
    if (paced) {
        m_gutterLinesComing = m_document->lexCache().lineCount() + EditorText::line(pasted.size(), pasted);
        updateGutterWidth();
    }
    m_view->setLoading(true);
    // The room is counted on the next turn and made on the one after it, and the first slice goes in
    // on the turn after that: this turn has checked the whole paste for wrapping, and making the
    // room is most of a turn on its own.
    m_pasteTimer.start(0);
    return true;
}

void SQLEditorControllerPrivate::pasteNextSlice() {
    if (!m_pasting) return;
    Pasting& p = *m_pasting;
    if (p.removeTo > p.removeFrom) {
        // From the end back, so that what stays before it never moves; never between the halves of a
        // surrogate pair or of a CR LF.
        const QString& now = text();
        qsizetype cut = qMax(p.removeFrom, p.removeTo - qMax<qsizetype>(2, pasteSlice));
        if (cut > p.removeFrom &&
            (now.at(cut).isLowSurrogate() || (now.at(cut) == u'\n' && now.at(cut - 1) == u'\r')))
            --cut;
        // Scintilla gives its buffers back once the whole text is out, and then makes them anew for
        // what goes in, zero-filled there and then: for a 30 MB script a turn of 40 ms. Its first
        // character stays until the rest is in.
        if (cut == 0 && p.removeTo == now.size() && p.more()) {
            cut = now.size() > 1 && ((now.at(0).isHighSurrogate() && now.at(1).isLowSurrogate()) ||
                                     (now.at(0) == u'\r' && now.at(1) == u'\n'))
                      ? 2
                      : 1;
            p.keptBytes = m_positions.position(cut);
            p.removeFrom = cut;
        }
        const qint64 from = m_positions.position(cut);
        sci(m_view, Sci::SCI_SETREADONLY, 0);
        {
            const SliceStep slice(m_view, p.split);
            sci(m_view, Sci::SCI_DELETERANGE, from, m_positions.position(p.removeTo) - from);
        }
        sci(m_view, Sci::SCI_SETREADONLY, 1);
        m_document->applyPendingInsert();
        p.removeTo = cut;
        if (p.removeTo > p.removeFrom || p.more())
            m_pasteTimer.start(0);
        else
            slicesDone();
        return;
    }
    if (p.room < 0) {
        // Room for all of it, made ahead: grown slice by slice, Scintilla's buffers and the text's
        // copy would each be copied whole every few slices, and each copy is as large again for a
        // moment. With the typing room an opened text gets and no more: Scintilla fills its room
        // (text and styles) at once, and what is left over stays held as long as the text. Without
        // it the first key typed after the paste found the buffers full and had them copied whole
        // into larger ones, a turn of some 60 ms after 30 MB.
        const PasteRoom room =
            p.pieces.empty() ? pasteRoom(QStringView(p.text).sliced(p.next, p.stop() - p.next), lineEnding())
                             : PasteRoom{p.piecesBytes, p.piecesUnits};
        m_document->reserveText(text().size() + room.units);
        const qint64 length = sci(m_view, Sci::SCI_GETLENGTH) + room.bytes;
        p.room = length + 1 + DocumentLoad::growthRoom(length);
        m_pasteTimer.start(0);
        return;
    }
    if (p.room > 0) {
        sci(m_view, Sci::SCI_ALLOCATE, std::exchange(p.room, 0));
        m_pasteTimer.start(0);
        return;
    }
    if (!p.pieces.empty()) {
        putNextPiece();
        return;
    }
    const qsizetype end = p.paced                           ? WrapPacing::sliceEnd(p.text, p.next, wrapSlice)
                          : p.next + pasteSlice >= p.stop() ? p.stop()
                                                            : loadSliceEnd(p.text, p.next, pasteSlice);
    // Slices never part a CR LF, so each one's breaks are made the text's own on their own. A slice
    // whose breaks are the text's already goes in as it is, without a copy.
    const QStringView slice = QStringView(p.text).sliced(p.next, end - p.next);
    std::optional<LineEndedText> ended;
    if (!p.asIs && LineEndings::hasOtherThan(slice, lineEnding()))
        ended.emplace(slice.toString(), lineEnding());
    const QStringView put = ended ? QStringView(ended->text()) : slice;
    p.next = end;
    // Each slice's bytes in the one buffer: a new one a slice, freed between the copies Scintilla
    // keeps to undo, would leave the heap in holes that stay held after the paste.
    const bool wellFormed = put.isValidUtf16();
    qsizetype length = 0;
    if (wellFormed) {
        QStringEncoder utf8(QStringEncoder::Utf8);
        if (p.bytes.size() < utf8.requiredSpace(put.size())) p.bytes.resize(utf8.requiredSpace(put.size()));
        length = utf8.appendToBuffer(p.bytes.data(), put) - p.bytes.data();
        // Taken as given rather than read back and decoded, another copy of the slice.
        m_document->expectInsert(put, p.position, p.at, length);
    } else {
        p.bytes = put.toUtf8(); // a lone surrogate goes in as Scintilla keeps it and is read back
        length = p.bytes.size();
    }
    {
        const SliceStep step(m_view, p.split);
        putStretch(p.position, QByteArrayView(p.bytes).first(length), p.paced);
    }
    p.position += length;
    p.at += put.size();
    m_document->applyPendingInsert();
    m_document->forgetExpectedText();
    if (p.next < p.stop())
        m_pasteTimer.start(0);
    else
        slicesDone();
}

void SQLEditorControllerPrivate::putNextPiece() {
    Pasting& p = *m_pasting;
    PiecedText::Piece& piece = p.pieces[p.piece++];
    if (piece.wellFormed) {
        // Its UTF-16 taken as given rather than read back, in the one buffer for them all.
        p.decoded.resize(piece.units);
        QStringDecoder utf8(QStringDecoder::Utf8);
        const qsizetype units = utf8.appendToBuffer(p.decoded.data(), piece.bytes.view()) - p.decoded.data();
        p.decoded.resize(units);
        m_document->expectInsert(p.decoded, p.position, p.at, piece.bytes.size());
    }
    {
        const SliceStep step(m_view, p.split);
        putStretch(p.position, piece.bytes.view(), false);
    }
    p.position += piece.bytes.size();
    p.at += piece.units;
    // Its bytes are Scintilla's (and its undo's) now.
    piece = {};
    m_document->applyPendingInsert();
    m_document->forgetExpectedText();
    if (p.more())
        m_pasteTimer.start(0);
    else
        slicesDone();
}

void SQLEditorControllerPrivate::slicesDone() {
    Pasting& p = *m_pasting;
    if (p.keptBytes > 0) {
        // The first character of what was taken out, after all that went in.
        sci(m_view, Sci::SCI_SETREADONLY, 0);
        {
            const SliceStep slice(m_view, p.split);
            sci(m_view, Sci::SCI_DELETERANGE, p.position, std::exchange(p.keptBytes, 0));
        }
        sci(m_view, Sci::SCI_SETREADONLY, 1);
        m_document->applyPendingInsert();
    }
    pasteFinished();
}

void SQLEditorControllerPrivate::putStretch(qint64 position, QByteArrayView bytes, bool paced) {
    // The view stays read-only between stretches: only the stretch itself goes in.
    sci(m_view, Sci::SCI_SETREADONLY, 0);
    sci(m_view, Sci::SCI_SETTARGETRANGE, position, position);
    setInsertPaced(paced);
    m_view->SendScintilla(Sci::SCI_REPLACETARGET, static_cast<uintptr_t>(bytes.size()), bytes.data());
    setInsertPaced(false);
    sci(m_view, Sci::SCI_SETREADONLY, 1);
}

void SQLEditorControllerPrivate::finishPaste() {
    finishRestoring();
    while (m_pasting) {
        m_pasteTimer.stop();
        pasteNextSlice();
    }
}

void SQLEditorControllerPrivate::pasteFinished() {
    const qint64 caret = m_pasting->position;
    const std::optional<TextRange> select = m_pasting->select;
    const bool split = m_pasting->split;
    m_pasting.reset();
    m_pasteTimer.stop();
    m_gutterLinesComing = 0;
    m_view->setLoading(false);
    closeStep(split);
    // After the text, as one insertion leaves the caret, and in view.
    if (select)
        setSelection(*select);
    else
        sci(m_view, Sci::SCI_GOTOPOS, caret);
    m_document->endInput();
}

bool SQLEditorControllerPrivate::replaceByStretches(TextRange range, const QString& with, TextRange select,
                                                    std::optional<TextRange> removedFirst) {
    if (m_pasting || m_restoring || m_loading || m_longLines || m_view->isReadOnly() ||
        !pacesWrap(with, true))
        return false;
    replaceInSlices(range, with, 0, with.size(), select, removedFirst, true, false);
    return true;
}

bool SQLEditorControllerPrivate::replaceBySlices(TextRange range, const QString& whole, qsizetype from,
                                                 qsizetype to, TextRange select) {
    if (m_pasting || m_restoring || m_loading || m_longLines || m_view->isReadOnly()) return false;
    const QStringView with = QStringView(whole).sliced(from, to - from);
    const bool paced = pacesWrap(with, true);
    if (with.size() <= pasteSlice && range.length() <= pasteSlice && !paced) return false;
    if (paced) {
        // Its stretches end at line ends within it.
        const QString put = with.toString();
        replaceInSlices(range, put, 0, put.size(), select, std::nullopt, true, true);
    } else {
        replaceInSlices(range, whole, from, to, select, std::nullopt, false, true);
    }
    return true;
}

void SQLEditorControllerPrivate::replaceInSlices(TextRange range, const QString& whole, qsizetype from,
                                                 qsizetype to, TextRange select,
                                                 std::optional<TextRange> removedFirst, bool paced, bool asIs,
                                                 PiecedText* pieces) {
    // One input bracket and one undo step, as a paste by slices.
    m_document->beginInput(this);
    const qsizetype units = pieces ? pieces->units() : to - from;
    const bool split = !paced && units + range.length() >= undoInSlicesFrom;
    openStep(split);
    if (removedFirst) {
        const qsizetype length = text().size();
        const qsizetype start = qBound<qsizetype>(0, removedFirst->start, length);
        const qint64 at = m_positions.position(start);
        const qint64 past = m_positions.position(qBound<qsizetype>(start, removedFirst->end, length));
        const SliceStep slice(m_view, split);
        if (past > at) sci(m_view, Sci::SCI_DELETERANGE, at, past - at);
    }
    const qsizetype length = text().size();
    range.start = qBound<qsizetype>(0, range.start, length);
    range.end = qBound<qsizetype>(range.start, range.end, length);
    if (paced) {
        // The gutter keeps one width from the first stretch to the last: each change of it wraps
        // every line.
        const LineLexCache& lines = m_document->lexCache();
        const qsizetype left =
            lines.lineCount() - (lines.lineContaining(range.end) - lines.lineContaining(range.start));
        m_gutterLinesComing =
            qMax(lines.lineCount(), left + EditorText::line(to, whole) - EditorText::line(from, whole));
        updateGutterWidth();
    } else if (sci(m_view, Sci::SCI_GETWRAPMODE) != Sci::SC_WRAP_NONE) {
        // Unwrapped while it goes in, as a large paste is.
        m_wrapHeldForInsert = true;
        sci(m_view, Sci::SCI_SETWRAPMODE, Sci::SC_WRAP_NONE);
    }
    const qint64 at = m_positions.position(range.start);
    // A large stretch is taken out by slices too, as its own turns.
    const bool inSlices = range.length() > pasteSlice;
    if (!inSlices && range.end > range.start) {
        const SliceStep slice(m_view, split);
        sci(m_view, Sci::SCI_DELETERANGE, at, m_positions.position(range.end) - at);
    }
    m_pasting = Pasting{whole, from, at, paced, range.start, -1, {}, select, asIs, to};
    m_pasting->split = split;
    if (pieces) {
        m_pasting->piecesUnits = pieces->units();
        m_pasting->piecesBytes = pieces->bytes();
        m_pasting->pieces = std::move(pieces->pieces());
    }
    if (inSlices) {
        m_pasting->removeFrom = range.start;
        m_pasting->removeTo = range.end;
    }
    m_view->setLoading(true);
    m_pasteTimer.start(0);
}

void SQLEditorControllerPrivate::StepInserts::inserted(qint64 at, qint64 length) {
    if (start < 0) {
        start = at;
        end = at + length;
        return;
    }
    if (at <= start) start += length;
    if (at < end) end += length;
    start = qMin(start, at);
    end = qMax(end, at + length);
}

void SQLEditorControllerPrivate::StepInserts::deleted(qint64 at, qint64 length) {
    if (start < 0) return;
    const auto moved = [at, length](qint64 bound) {
        return bound <= at ? bound : bound >= at + length ? bound - length : at;
    };
    start = moved(start);
    end = moved(end);
}

namespace {

// Scintilla lays out the lines an insertion touches there and then while its annotations show,
// whether or not any line has one (QScintilla shows them): a step putting megabytes of long lines
// back into a wrapped view held the window for seconds. Hidden meanwhile, the lines wait to be
// wrapped like any others. The editor puts no annotations on its lines, so nothing else changes.
class AnnotationsHidden {
public:
    explicit AnnotationsHidden(const QList<SQLEditorControllerPrivate*>& panes) {
        for (SQLEditorControllerPrivate* pane : panes) {
            QsciScintillaBase* v = pane->textView();
            m_shown.push_back({v, sci(v, Sci::SCI_ANNOTATIONGETVISIBLE)});
            sci(v, Sci::SCI_ANNOTATIONSETVISIBLE, Sci::ANNOTATION_HIDDEN);
        }
    }
    ~AnnotationsHidden() {
        for (const auto& [view, visible] : m_shown)
            if (view) sci(view, Sci::SCI_ANNOTATIONSETVISIBLE, visible);
    }
    AnnotationsHidden(const AnnotationsHidden&) = delete;
    AnnotationsHidden& operator=(const AnnotationsHidden&) = delete;

private:
    std::vector<std::pair<QPointer<QsciScintillaBase>, qint64>> m_shown;
};

} // namespace

bool SQLEditorControllerPrivate::undoKey(const QKeyEvent& event, bool& redo) const {
    const int pressed =
        QKeyCombination(event.modifiers() & ~Qt::KeypadModifier, Qt::Key(event.key())).toCombined();
    const auto bound = [this, pressed](QsciCommand::Command command) {
        const QsciCommand* c = m_view->standardCommands()->find(command);
        return c &&
               ((c->key() && c->key() == pressed) || (c->alternateKey() && c->alternateKey() == pressed));
    };
    if (bound(QsciCommand::Undo)) {
        redo = false;
        return true;
    }
    if (bound(QsciCommand::Redo)) {
        redo = true;
        return true;
    }
    return false;
}

void SQLEditorControllerPrivate::undoStep(bool redo) {
    // Rows being edited step by their own history, whatever asked.
    if (m_longLines && m_longLines->isEditable()) {
        stepShown(redo);
        return;
    }
    undoStepInScintilla(redo);
}

void SQLEditorControllerPrivate::undoStepInScintilla(bool redo) {
    // A paste or a text put back still going in is whole first, as for any other edit.
    finishPaste();
    if (m_loading || m_longLines || sci(m_view, Sci::SCI_GETWRAPMODE) == Sci::SC_WRAP_NONE ||
        !sci(m_view, redo ? Sci::SCI_CANREDO : Sci::SCI_CANUNDO)) {
        // A mark met: the step of many goes a slice a turn from here.
        if (stepCall(redo)) startStepping(redo);
        return;
    }
    // One input bracket from the step to the last stretch put back: the text-change step runs once.
    m_document->beginInput(this);
    const QList<SQLEditorControllerPrivate*> joined = panes();
    bool marked = false;
    {
        const AnnotationsHidden hidden(joined);
        // The view stays wrapped: turned off and on, every line would be wrapped again while idle.
        setInsertPaced(true);
        m_stepInserts.emplace();
        marked = stepCall(redo);
        setInsertPaced(false);
    }
    const StepInserts put = *std::exchange(m_stepInserts, std::nullopt);
    if (marked) {
        m_document->endInput();
        startStepping(redo);
        return;
    }
    QByteArray bytes;
    if (put.end - put.start > wrapSlice) {
        bytes.resize(put.end - put.start + 1);
        const long got =
            m_view->SendScintilla(Sci::SCI_GETTEXTRANGE, long(put.start), long(put.end), bytes.data());
        bytes.resize(got);
    }
    // Lines of no great length are left to the idle steps, which wrap them quickly.
    if (bytes.isEmpty() || !pacesWrap(QString::fromUtf8(bytes), true)) {
        m_document->endInput();
        return;
    }
    Restoring restoring{bytes, 0, put.start, {}};
    for (SQLEditorControllerPrivate* pane : joined) {
        QsciScintillaBase* v = pane->m_view;
        restoring.selections.push_back({pane, sci(v, Sci::SCI_GETANCHOR), sci(v, Sci::SCI_GETCURRENTPOS)});
        // The gutter keeps the width of the lines the step left: each change of it wraps every line.
        pane->m_gutterLinesComing = m_document->lexCache().lineCount();
    }
    // Taken out and put back unrecorded: the text ends as the step left it, so the history stays
    // true to it, with no step of its own.
    sci(m_view, Sci::SCI_SETUNDOCOLLECTION, 0);
    sci(m_view, Sci::SCI_DELETERANGE, put.start, put.end - put.start);
    m_document->applyPendingInsert();
    m_restoring = std::move(restoring);
    for (SQLEditorControllerPrivate* pane : joined)
        pane->m_view->setLoading(true);
    // The first stretch on the next turn: the step itself is this turn's share.
    m_restoreTimer.start(0);
}

void SQLEditorControllerPrivate::restoreNextSlice() {
    if (!m_restoring) return;
    Restoring& r = *m_restoring;
    const qsizetype end = WrapPacing::sliceEnd(QByteArrayView(r.bytes), r.next, wrapSlice);
    const QByteArrayView stretch = QByteArrayView(r.bytes).sliced(r.next, end - r.next);
    r.next = end;
    putStretch(r.position, stretch, true);
    r.position += stretch.size();
    m_document->applyPendingInsert();
    if (r.next < r.bytes.size())
        m_restoreTimer.start(0);
    else
        restoringFinished();
}

void SQLEditorControllerPrivate::finishRestoring() {
    while (m_restoring) {
        m_restoreTimer.stop();
        restoreNextSlice();
    }
    while (m_stepping) {
        m_stepTimer.stop();
        stepNextSlice();
    }
}

void SQLEditorControllerPrivate::openStep(bool split) {
    // Marks that never coalesce: each one a step of its own.
    if (split)
        sci(m_view, Sci::SCI_ADDUNDOACTION, stepOpened, 0);
    else
        sci(m_view, Sci::SCI_BEGINUNDOACTION);
}

void SQLEditorControllerPrivate::closeStep(bool split) {
    if (split)
        sci(m_view, Sci::SCI_ADDUNDOACTION, stepClosed, 0);
    else
        sci(m_view, Sci::SCI_ENDUNDOACTION);
}

bool SQLEditorControllerPrivate::stepCall(bool redo) {
    m_markAwaited = true;
    m_markMet.reset();
    sci(m_view, redo ? Sci::SCI_REDO : Sci::SCI_UNDO);
    m_markAwaited = false;
    // Undone, a step of many is met at its end; redone, at its start.
    return m_markMet == (redo ? stepOpened : stepClosed);
}

void SQLEditorControllerPrivate::stepCoveredInScintilla(bool redo) {
    // Scintilla takes no undo or redo while read-only.
    sci(m_view, Sci::SCI_SETREADONLY, 0);
    if (!sci(m_view, redo ? Sci::SCI_CANREDO : Sci::SCI_CANUNDO)) {
        sci(m_view, Sci::SCI_SETREADONLY, 1);
        Modal::beep();
        return;
    }
    m_document->beginInput(this);
    // A step of many goes through to its other mark at once: the rows lay nothing out meanwhile.
    if (stepCall(redo)) {
        const qint64 other = redo ? stepClosed : stepOpened;
        while (sci(m_view, redo ? Sci::SCI_CANREDO : Sci::SCI_CANUNDO)) {
            stepCall(redo);
            if (m_markMet == other) break;
        }
    }
    sci(m_view, Sci::SCI_SETREADONLY, 1);
    m_document->endInput();
    const TextRange at{m_positions.offset(sci(m_view, Sci::SCI_GETSELECTIONSTART)),
                       m_positions.offset(sci(m_view, Sci::SCI_GETSELECTIONEND))};
    if (!leaveRowsIfShort(at)) showUnderRows(at);
}

void SQLEditorControllerPrivate::startStepping(bool redo) {
    // One input bracket from the first slice to the last: the text-change step runs once.
    m_document->beginInput(this);
    m_stepping = Stepping{redo};
    for (SQLEditorControllerPrivate* pane : panes())
        pane->m_view->setLoading(true);
    // The first slice on the next turn: the mark is this turn's share.
    m_stepTimer.start(0);
}

void SQLEditorControllerPrivate::stepNextSlice(bool settle) {
    if (!m_stepping) return;
    const bool redo = m_stepping->redo;
    // Scintilla takes no undo or redo while read-only: only the slice itself goes.
    sci(m_view, Sci::SCI_SETREADONLY, 0);
    const bool can = sci(m_view, redo ? Sci::SCI_CANREDO : Sci::SCI_CANUNDO);
    if (can) {
        m_markAwaited = true;
        m_markMet.reset();
        sci(m_view, redo ? Sci::SCI_REDO : Sci::SCI_UNDO);
        m_markAwaited = false;
    }
    sci(m_view, Sci::SCI_SETREADONLY, 1);
    m_document->applyPendingInsert();
    // Through to the step's other mark (or the history's end, which a step of many never meets).
    if (!can || m_markMet == (redo ? stepClosed : stepOpened))
        steppingFinished(settle);
    else
        m_stepTimer.start(0);
}

void SQLEditorControllerPrivate::steppingFinished(bool settle) {
    m_stepping.reset();
    m_stepTimer.stop();
    for (SQLEditorControllerPrivate* pane : panes())
        if (!pane->isLoading() && !pane->isPasting() && !pane->isRestoring() && !pane->isEditingAside())
            pane->m_view->setLoading(false);
    // The caret stands where the step's last slice left it, as after Scintilla's undo of one group.
    if (!settle) m_document->discardChange();
    m_document->endInput();
}

void SQLEditorControllerPrivate::restoringFinished(bool settle) {
    const Restoring r = *std::exchange(m_restoring, std::nullopt);
    m_restoreTimer.stop();
    sci(m_view, Sci::SCI_SETUNDOCOLLECTION, 1);
    for (const Restoring::Selection& kept : r.selections) {
        auto* pane = qobject_cast<SQLEditorControllerPrivate*>(kept.pane.data());
        if (!pane) continue;
        pane->m_gutterLinesComing = 0;
        pane->m_view->setLoading(false);
        selectBytes(pane->m_view, kept.anchor, kept.caret);
    }
    // In view, as Scintilla shows the caret after a step.
    sci(m_view, Sci::SCI_SCROLLCARET);
    if (!settle) m_document->discardChange();
    m_document->endInput();
}

namespace {

// What a pane shows of a document: where the caret and anchor are and how far it is scrolled.
struct PaneState {
    qint64 anchor = 0;
    qint64 caret = 0;
    qint64 firstLine = 0;
    qint64 xOffset = 0;
};

// One stretch of one indicator's value in a document.
struct IndicatorRun {
    int indicator = 0;
    qint64 start = 0;
    qint64 length = 0;
    qint64 value = 0;
};

std::vector<IndicatorRun> indicatorRuns(QsciScintillaBase* view) {
    std::vector<IndicatorRun> runs;
    const qint64 length = sci(view, Sci::SCI_GETLENGTH);
    for (int indicator = Sci::INDIC_CONTAINER; indicator <= Sci::INDIC_MAX; ++indicator) {
        for (qint64 at = 0; at < length;) {
            const qint64 end = sci(view, Sci::SCI_INDICATOREND, indicator, at);
            if (end <= at) break;
            if (const qint64 value = sci(view, Sci::SCI_INDICATORVALUEAT, indicator, at))
                runs.push_back({indicator, at, end - at, value});
            at = end;
        }
    }
    return runs;
}

} // namespace

void SQLEditorControllerPrivate::takeLoadedDocument() {
    std::shared_ptr<DocumentLoad> load = std::exchange(m_loading->background, nullptr);
    // Into the document the panes show from here on.
    const auto takeEnding = qScopeGuard([this, ending = load->lineEnding] { setLineEnding(ending); });
    if (!m_loading->filled.result()) {
        // Scintilla could not take it whole (out of memory): the rest comes in slices after all.
        m_loadTimer.start(0);
        return;
    }
    const QList<SQLEditorControllerPrivate*> joined = panes();
    const bool wasPlain = colouringOff();
    // The document already shows the start of the text: the shading, marks and hits on it, the
    // carets and the scrolling carry over, at the same byte positions in the new one.
    const std::vector<IndicatorRun> runs = indicatorRuns(m_view);
    const qint64 currentIndicator = sci(m_view, Sci::SCI_GETINDICATORCURRENT);
    const qint64 currentValue = sci(m_view, Sci::SCI_GETINDICATORVALUE);
    std::vector<PaneState> states;
    for (SQLEditorControllerPrivate* pane : joined) {
        QsciScintillaBase* v = pane->m_view;
        states.push_back({sci(v, Sci::SCI_GETANCHOR), sci(v, Sci::SCI_GETCURRENTPOS),
                          sci(v, Sci::SCI_GETFIRSTVISIBLELINE), sci(v, Sci::SCI_GETXOFFSET)});
    }
    for (qsizetype i = 0; i < joined.size(); ++i) {
        QsciScintillaBase* v = joined[i]->m_view;
        const PaneState& state = states[std::size_t(i)];
        // Unwrapped while it switches, as while a whole text is set: wrapped, it lays out every line
        // of the new document there and then.
        const UnwrappedWhileSet unwrapped(v);
        v->SendScintilla(Sci::SCI_SETDOCPOINTER, 0UL, load->document());
        sci(v, Sci::SCI_ALLOCATELINECHARACTERINDEX, Sci::SC_LINECHARACTERINDEX_UTF16);
        StrayByteMarks::install(v);
        selectBytes(v, state.anchor, state.caret);
        sci(v, Sci::SCI_SETFIRSTVISIBLELINE, state.firstLine);
        sci(v, Sci::SCI_SETXOFFSET, state.xOffset);
    }
    for (const IndicatorRun& run : runs) {
        sci(m_view, Sci::SCI_SETINDICATORCURRENT, run.indicator);
        sci(m_view, Sci::SCI_SETINDICATORVALUE, run.value);
        sci(m_view, Sci::SCI_INDICATORFILLRANGE, run.start, run.length);
    }
    sci(m_view, Sci::SCI_SETINDICATORCURRENT, currentIndicator);
    sci(m_view, Sci::SCI_SETINDICATORVALUE, currentValue);
    // The new document is read-only while loading, as the one before it was.
    m_view->setLoading(true);
    m_document->takeLoadedText(std::move(load->text), std::move(load->lexCache), std::move(load->markupCache),
                               load->language);
    for (SQLEditorControllerPrivate* c : joined) {
        c->m_pendingRecolour.reset();
        c->m_lineCount = c->m_document->lexCache().lineCount();
    }
    // The panes hold the document now; the load's own reference goes with it.
    load.reset();
    loadingFinished();
    if (colouringOff() != wasPlain) {
        for (SQLEditorControllerPrivate* c : joined)
            Q_EMIT c->colouringOffChanged(!wasPlain);
    }
}

bool SQLEditorControllerPrivate::colouringOff() const {
    return EditorDocument::isPlain(m_view);
}

QString SQLEditorControllerPrivate::colouringOffNote() const {
    // Short enough for the one line over a narrow editor; the tooltip says why.
    return u"Syntax colouring is off: the text is over %1 million characters."_s.arg(plainFrom / 1'000'000);
}

void SQLEditorControllerPrivate::loadingFinished() {
    const std::optional<TextRange> selection = m_loading ? m_loading->selection : std::nullopt;
    const bool paced = m_loading && m_loading->paced;
    // The edits of the text just taken in count from it.
    if (m_loading) m_document->restartChanges(&m_loading->text);
    m_loading.reset();
    m_loadTimer.stop();
    for (SQLEditorControllerPrivate* pane : panes())
        pane->m_gutterLinesComing = 0;
    sci(m_view, Sci::SCI_EMPTYUNDOBUFFER);
    sci(m_view, Sci::SCI_SETUNDOCOLLECTION, 1);
    m_view->setLoading(false);
    m_aids->clearTimings();
    m_problems->settleEdits();
    scheduleInsertHints();
    if (m_longLines) {
        // What was selected in the cover while the text came in.
        for (SQLEditorControllerPrivate* pane : panes())
            if (pane->m_longLines)
                pane->selectQuietly(pane->m_longLines->anchor(), pane->m_longLines->caret());
    } else if (!paced) {
        highlightVisible();
    }
    // Paced, each stretch was coloured as it was wrapped, from the first line on: coloured again
    // from the start, the next wrap of the last lines would have all of it coloured in one turn.
    for (SQLEditorControllerPrivate* peer : peers()) {
        peer->m_problems->settleEdits();
        peer->m_view->viewport()->update();
    }
    if (selection) setSelection(*selection);
    // To where the caret stands once the text is in: its top, unless a selection was asked for.
    m_gapTimer.start(0);
    Q_EMIT loadingDidFinish();
}

void SQLEditorControllerPrivate::highlightVisible() {
    // The whole text is coloured as Scintilla asks for it; the first screen at once.
    const qint64 firstLine = sci(m_view, Sci::SCI_GETFIRSTVISIBLELINE);
    const qint64 lines = sci(m_view, Sci::SCI_LINESONSCREEN) + 1;
    const qint64 endLine = qMin(firstLine + lines, sci(m_view, Sci::SCI_GETLINECOUNT));
    const qint64 end = sci(m_view, Sci::SCI_GETLINEENDPOSITION, qMax<qint64>(0, endLine - 1));
    sci(m_view, Sci::SCI_STARTSTYLING, 0, 0);
    highlight({0, m_positions.offset(end)});
    m_view->viewport()->update();
}

TextRange SQLEditorControllerPrivate::selection() const {
    if (m_longLines) {
        // The rows hold the selection Scintilla was given; read back, it would be counted along
        // the long line.
        const qsizetype length = text().size();
        const TextRange shown = m_longLines->selection();
        return {qMin(shown.start, length), qMin(shown.end, length)};
    }
    const qint64 a = sci(m_view, Sci::SCI_GETSELECTIONSTART);
    const qint64 b = sci(m_view, Sci::SCI_GETSELECTIONEND);
    return {m_positions.offset(a), m_positions.offset(b)};
}

void SQLEditorControllerPrivate::setSelectionNoScroll(TextRange range) {
    if (m_loading && qMax(range.start, range.end) > text().size()) {
        // Past the part taken in so far: made once the text is whole.
        const qsizetype whole = m_loading->text.size();
        const qsizetype start = qBound<qsizetype>(0, range.start, whole);
        m_loading->selection = TextRange{start, qBound<qsizetype>(start, range.end, whole)};
        return;
    }
    if (m_loading) m_loading->selection.reset();
    const qsizetype length = text().size();
    range.start = qBound<qsizetype>(0, range.start, length);
    range.end = qBound<qsizetype>(range.start, range.end, length);
    if (m_longLines) {
        m_longLines->setSelection(range.start, range.end);
        selectQuietly(range.start, range.end);
    } else {
        sci(m_view, Sci::SCI_SETSEL, m_positions.position(range.start), m_positions.position(range.end));
    }
    selectionDidChange();
}

void SQLEditorControllerPrivate::setSelection(TextRange range) {
    setSelectionNoScroll(range);
    showCaret();
}

void SQLEditorControllerPrivate::showCaret() {
    if (m_longLines)
        m_longLines->reveal(m_longLines->caret());
    else
        sci(m_view, Sci::SCI_SCROLLCARET);
}

void SQLEditorControllerPrivate::selectQuietly(qsizetype anchor, qsizetype caret) {
    // A pane over a text still coming in holds only its start so far.
    const QString& t = text();
    anchor = qBound<qsizetype>(0, anchor, t.size());
    caret = qBound<qsizetype>(0, caret, t.size());
    // Counted over the text in vector steps rather than by Scintilla along the line, character by
    // character: the line may be megabytes long and not ASCII.
    const auto position = [this, &t](qsizetype offset) {
        if (const auto ascii = m_positions.asciiPosition(offset)) return *ascii;
        if (offset > 0 && offset < t.size() && t.at(offset).isLowSurrogate() &&
            t.at(offset - 1).isHighSurrogate())
            --offset;
        return Utf16Positions::utf8Length(QStringView(t).first(offset));
    };
    const qint64 anchorAt = position(anchor);
    selectBytes(m_view, anchorAt, caret == anchor ? anchorAt : position(caret));
}

LongLineView* SQLEditorControllerPrivate::longLineView() const {
    return m_longLines;
}

void SQLEditorControllerPrivate::coverLongLines(const QString& shown) {
    if (!m_longLines) {
        auto* cover = new LongLineView;
        m_longLines = cover;
        connect(cover, &LongLineView::selectionChanged, this, [this](TextRange) {
            // The cover may show the whole of a text Scintilla is still taking in.
            if (m_loading) return;
            selectQuietly(m_longLines->anchor(), m_longLines->caret());
            selectionDidChange();
        });
        connect(cover, &LongLineView::focused, this, &SQLEditorControllerPrivate::focused);
        connect(cover, &LongLineView::editAnywayRequested, this,
                &SQLEditorControllerPrivate::editLongLinesAnyway);
        connect(cover, &LongLineView::noteResized, this, &SQLEditorControllerPrivate::layoutDiagnosticViews);
        m_view->setCover(cover);
        // Covered, Scintilla lays none of the lines out: the notices after an edit are not needed.
        takeEditNotices(false);
        // Scintilla wraps lines as it idles, laying each out whole: unwrapped while covered (and
        // covered first, so that nothing of the lines under the cover is laid out for the change).
        m_view->setWrapMode(QsciScintilla::WrapNone);
    }
    m_longLines->setText(shown);
    layoutDiagnosticViews(); // below the note, whose height follows its text
}

void SQLEditorControllerPrivate::uncoverLongLines() {
    if (!m_longLines) return;
    LongLineView* cover = m_longLines;
    m_longLines = nullptr;
    // What the rows' history knows is in Scintilla's too, which takes over.
    m_document->dropHistory();
    cover->setEditing(nullptr);
    m_view->setCover(nullptr);
    cover->hide();
    // Its own button may have asked for this.
    cover->deleteLater();
    layoutDiagnosticViews(); // back up to the top of the text
    applyWrap();
    highlightVisible();
    scheduleStatementHighlight();
    markBrackets();
}

void SQLEditorControllerPrivate::takeEditNotices(bool afterToo) {
    m_afterEditNotices = afterToo;
    const qint64 before = Sci::SC_MOD_BEFOREINSERT | Sci::SC_MOD_BEFOREDELETE | Sci::SC_MOD_CONTAINER;
    sci(m_view, Sci::SCI_SETMODEVENTMASK,
        afterToo ? before | Sci::SC_MOD_INSERTTEXT | Sci::SC_MOD_DELETETEXT : before);
}

void SQLEditorControllerPrivate::colourEditedLongLine(qint64 position) {
    // The pane that takes the document's edits colours for all: the styles live in the document.
    // The roads that go a slice a turn keep to their turns' bounds: their lines are coloured as
    // they are painted.
    if (m_colouredLine || m_loading || m_pasting || isRestoring() || m_editingAside || m_longLines ||
        colouringOff())
        return;
    const QList<EditorPane*> live = m_document->panes();
    if (live.isEmpty() || live.front() != this) return;
    const qint64 line = sci(m_view, Sci::SCI_LINEFROMPOSITION, position);
    if (sci(m_view, Sci::SCI_LINELENGTH, line) <= longLineLimit) return;
    // Given back once the edit is whole (textDidChange), or at the next turn at the latest.
    QMetaObject::invokeMethod(
        this, [this] { m_colouredLine.reset(); }, Qt::QueuedConnection);
    // The edit into the text first, then the line's colours from it.
    m_document->applyPendingInsert();
    const TextRange offsets = m_positions.lineOffsets(line);
    m_document->style(m_view, offsets);
    // With its line break: what an edit at the line's end asks to colour again reaches past it.
    const qsizetype through = line + 1 < sci(m_view, Sci::SCI_GETLINECOUNT)
                                  ? m_positions.offset(sci(m_view, Sci::SCI_POSITIONFROMLINE, line + 1))
                                  : text().size();
    m_colouredLine = ColouredLine{{offsets.start, through}, m_textGeneration};
}

void SQLEditorControllerPrivate::setLanguage(EditorLanguage language) {
    if (!m_document->setLanguage(language)) return;
    for (SQLEditorControllerPrivate* c : panes()) {
        c->m_pendingRecolour.reset();
        if (language != EditorLanguage::sql) {
            c->setBackgroundShading(std::nullopt);
            for (const TextRange& mark : c->m_bracketMarks)
                c->fillIndicator(c->m_renderer->bracketIndicator(), mark, false);
            c->m_bracketMarks.clear();
            c->dismissCompletion();
            c->m_aids->clear();
        }
        c->m_lineCount = c->m_document->lexCache().lineCount();
        c->updateGutterWidth();
        c->scheduleInsertHints();
        if (c->m_problems->viewsInstalled()) c->m_problems->diagnosticsChanged();
    }
    highlightVisible();
    for (SQLEditorControllerPrivate* peer : peers())
        peer->m_view->viewport()->update();
}

void SQLEditorControllerPrivate::setWordWrap(bool on) {
    if (on == m_wordWrap) return;
    m_wordWrap = on;
    // Covered, the view stays unwrapped; it takes the wrap when uncovered.
    if (m_longLines) {
        applyWrap();
        return;
    }
    const TextRange saved = selection();
    applyWrap();
    setSelection(saved);
}

QString SQLEditorController::wrapHeldOffNote() {
    return QStringLiteral("Word wrap is off for texts over %1 million characters, as wrapping one takes "
                          "the whole text\u2019s layout; it applies again to shorter texts.")
        .arg(wrapLimit / 1'000'000);
}

void SQLEditorControllerPrivate::applyWrap() {
    const bool wraps = m_wordWrap && !m_tooLongToWrap && !m_longLines;
    // A cover leaves the view unwrapped on its own (coverLongLines), and the setting is untouched.
    if (!m_longLines) {
        const auto mode = wraps ? QsciScintilla::WrapWord : QsciScintilla::WrapNone;
        if (m_view->wrapMode() != mode) m_view->setWrapMode(mode);
        m_view->setHorizontalScrollBarPolicy(wraps ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded);
    }
    const bool heldOff = m_wordWrap && m_tooLongToWrap;
    if (heldOff == m_wrapHeldOff) return;
    m_wrapHeldOff = heldOff;
    Q_EMIT wrapHeldOffChanged(heldOff);
}

void SQLEditorControllerPrivate::measureForWrap(qsizetype units) {
    const bool tooLong = units > wrapLimit;
    for (SQLEditorControllerPrivate* pane : panes()) {
        const bool held = std::exchange(pane->m_wrapHeldForInsert, false);
        if (pane->m_tooLongToWrap == tooLong && !held) continue;
        pane->m_tooLongToWrap = tooLong;
        // The selection stays where it is in Scintilla's bytes, which a change of wrap leaves alone.
        pane->applyWrap();
    }
}

void SQLEditorControllerPrivate::holdWrapForInsert(qint64 bytes) {
    // Each pane over the text has this notice from its own view, before that view takes the bytes.
    if (m_insertPaced || bytes < largeInsertBytes || sci(m_view, Sci::SCI_GETWRAPMODE) == Sci::SC_WRAP_NONE)
        return;
    m_wrapHeldForInsert = true;
    sci(m_view, Sci::SCI_SETWRAPMODE, Sci::SC_WRAP_NONE);
}

bool SQLEditorControllerPrivate::pacesWrap(QStringView incoming, bool joinsText) const {
    if (incoming.size() <= wrapSlice || sci(m_view, Sci::SCI_GETWRAPMODE) == Sci::SC_WRAP_NONE) return false;
    // A text that ends past the wrap limit is shown unwrapped (measureForWrap): nothing to pace, and
    // looking over tens of megabytes for long lines took a third of a paste's first turn.
    if (incoming.size() > wrapLimit) return false;
    // Scintilla's idle step: a screenful of lines and a hundred more.
    const qsizetype step = sci(m_view, Sci::SCI_LINESONSCREEN) + 100;
    if (!WrapPacing::wrapsSlowly(incoming, step) && !(joinsText && WrapPacing::wrapsSlowly(text(), step)))
        return false;
    return !LongLineRows::hasLineLongerThan(incoming, longLineLimit);
}

void SQLEditorControllerPrivate::setInsertPaced(bool on) {
    for (SQLEditorControllerPrivate* pane : panes())
        pane->m_insertPaced = on;
}

bool SQLEditorControllerPrivate::editBytes(TextRange range, const QString& with) {
    finishPaste();
    if (m_view->isReadOnly()) return false;
    const qsizetype length = text().size();
    range.start = qBound<qsizetype>(0, range.start, length);
    range.end = qBound<qsizetype>(range.start, range.end, length);
    const QByteArray bytes = with.toUtf8();
    m_document->beginInput(this);
    sci(m_view, Sci::SCI_BEGINUNDOACTION);
    sci(m_view, Sci::SCI_SETTARGETRANGE, m_positions.position(range.start), m_positions.position(range.end));
    m_view->SendScintilla(Sci::SCI_REPLACETARGET, static_cast<uintptr_t>(bytes.size()), bytes.constData());
    sci(m_view, Sci::SCI_ENDUNDOACTION);
    m_document->endInput();
    return true;
}

std::optional<LineEndedText> SQLEditorControllerPrivate::editLines(TextRange range, const QString& with) {
    LineEndedText put(with, lineEnding(), qBound<qsizetype>(0, range.start, text().size()));
    if (!editBytes(range, put.text())) return std::nullopt;
    return put;
}

bool SQLEditorControllerPrivate::replace(TextRange range, const QString& with,
                                         std::optional<TextRange> select) {
    const auto put = editLines(range, with);
    if (!put) return false;
    if (select) setSelection({put->offset(select->start), put->offset(select->end)});
    return true;
}

void SQLEditorControllerPrivate::takeLineEnding(const QString& whole) {
    setLineEnding(LineEndings::dominant(whole));
}

void SQLEditorControllerPrivate::setLineEnding(LineEnding ending) {
    // Scintilla's line-end mode is the document's, every pane's: its Return and paste follow it, and
    // a load on a worker copies it into the new document.
    switch (ending) {
    case LineEnding::crLf:
        sci(m_view, Sci::SCI_SETEOLMODE, Sci::SC_EOL_CRLF);
        return;
    case LineEnding::cr:
        sci(m_view, Sci::SCI_SETEOLMODE, Sci::SC_EOL_CR);
        return;
    case LineEnding::lf:
        break;
    }
    sci(m_view, Sci::SCI_SETEOLMODE, Sci::SC_EOL_LF);
}

LineEnding SQLEditorControllerPrivate::lineEnding() const {
    switch (sci(m_view, Sci::SCI_GETEOLMODE)) {
    case Sci::SC_EOL_CRLF:
        return LineEnding::crLf;
    case Sci::SC_EOL_CR:
        return LineEnding::cr;
    default:
        return LineEnding::lf;
    }
}

void SQLEditorControllerPrivate::jump(qsizetype line) {
    // The line may be in the part still to come.
    finishLoading();
    const QString& t = text();
    const qsizetype start = EditorText::offset(qMax<qsizetype>(0, line), t);
    setSelection({start, EditorText::nextBreak(t, start)});
    m_view->setFocus();
}

std::optional<QColor> SQLEditorControllerPrivate::colorAt(qsizetype offset) {
    if (offset < 0 || offset >= text().size()) return std::nullopt;
    const qint64 position = m_positions.position(offset);
    sci(m_view, Sci::SCI_COLOURISE, 0, position + 1);
    const auto style = EditorStyle(sci(m_view, Sci::SCI_GETSTYLEAT, position));
    if (style == EditorStyle::plain) return std::nullopt;
    return SQLTheme::color(style, SQLTheme::colors(m_view->palette()));
}

// ---- The edit pipeline ----

void SQLEditorControllerPrivate::storageDidEdit(TextRange edited, qsizetype delta, TextRange found) {
    ++m_textGeneration;
    m_completion->noteEdit(edited, delta);
    if (!m_pendingRecolour) {
        m_pendingRecolour = found;
    } else {
        const qsizetype location = edited.start;
        const qsizetype oldEnd = edited.end - delta;
        auto carry = [&](qsizetype bound, bool upper) {
            if (upper ? bound <= location : bound < location) return bound;
            if (bound < oldEnd) return upper ? edited.end : location;
            return bound + delta;
        };
        const qsizetype lower = carry(m_pendingRecolour->start, false);
        const qsizetype upper = carry(m_pendingRecolour->end, true);
        m_pendingRecolour = TextRange{qMin(found.start, lower), std::max({found.end, lower, upper})};
    }
    m_snippets->noteEdit(edited, delta);
    m_aids->dropFound();
    if (runsSQL()) {
        const LineLexCache& cache = m_document->lexCache();
        const qsizetype lineDelta = cache.lineCount() - m_lineCount;
        const qsizetype first = cache.lineContaining(edited.start);
        const qsizetype last = cache.lineContaining(edited.end) - lineDelta;
        m_lineCount = cache.lineCount();
        m_aids->adjustTimings(first, qMax(first, last), lineDelta);
    }
    // Hint characters move with the text until the next refresh replaces them.
    m_aids->moveHints(edited, delta);
    m_problems->didEdit(edited, delta);
}

void SQLEditorControllerPrivate::textDidChange() {
    // The edit is whole: the next one colours a long line again as it goes in. The notices after
    // an edit serve only a long line shown in Scintilla (QScintilla counts the characters up to
    // each one): once the text has none, they are off again.
    // A line coloured as the edit went in, with nothing edited after it, needs no colouring again.
    // An edit here that made a line long (lines joined) turns them on: the next edits of it are
    // coloured before Scintilla places the caret.
    const bool longLine =
        !m_longLines && !m_loading && LongLineRows::hasLineLongerThan(text(), longLineLimit);
    std::optional<TextRange> coloured;
    for (SQLEditorControllerPrivate* pane : panes()) {
        if (pane->m_colouredLine && pane->m_colouredLine->generation == pane->m_textGeneration)
            coloured = pane->m_colouredLine->line;
        pane->m_colouredLine.reset();
        if (!pane->m_longLines && longLine != pane->m_afterEditNotices) pane->takeEditNotices(longLine);
    }
    const auto needsColour = [&coloured](const std::optional<TextRange>& pending) {
        return pending && !(coloured && coloured->start <= pending->start && pending->end <= coloured->end);
    };
    measureForWrap(text().size());
    m_problems->settleEdits();
    if (needsColour(m_pendingRecolour)) recolour(*m_pendingRecolour);
    m_pendingRecolour.reset();
    Q_EMIT textChanged(text());
    for (SQLEditorControllerPrivate* peer : peers()) {
        peer->m_problems->settleEdits();
        if (needsColour(peer->m_pendingRecolour)) peer->recolour(*peer->m_pendingRecolour);
        peer->m_pendingRecolour.reset();
        peer->m_view->viewport()->update();
    }
    scheduleStatementHighlight();
    scheduleInsertHints();
    if (m_autoCompletion && runsSQL() && lastTypedCharacter) m_completion->afterTyping(*lastTypedCharacter);
    lastTypedCharacter.reset();
    selectionDidChange();
}

void SQLEditorControllerPrivate::selectionDidChange() {
    const TextRange now = selection();
    if (now == m_lastSelection) return;
    m_lastSelection = now;
    m_completion->followSelection(now);
    // A selection still to be made once the text is whole is not replaced by the start of the text.
    if (!(m_loading && m_loading->selection)) Q_EMIT selectionChanged(now);
    // The caret-line band hides while text is selected. Told only when that changes: Scintilla
    // takes any change of how it draws as one to every line's layout, and with wrap on wraps every
    // line again while idle, so a caret move that set it anew cost seconds over long lines.
    const int band = now.isEmpty() ? 1 : 0;
    if (sci(m_view, Sci::SCI_GETCARETLINEVISIBLE) != band) sci(m_view, Sci::SCI_SETCARETLINEVISIBLE, band);
    if (!m_gapTimer.isActive()) m_gapTimer.start(0);
    // Covered, Scintilla's marks show nowhere; they are made when it shows again.
    if (m_longLines) return;
    scheduleStatementHighlight();
    markBrackets();
}

void SQLEditorControllerPrivate::moveGapTowardCaret() {
    // Text going in moves the gap itself.
    if (m_loading || m_pasting || m_restoring || m_stepping) return;
    // The gap is the text's, one for every pane over it: it follows the pane the user types in, or
    // with none focused the first. Two following their own carets would move it back and forth.
    const QList<SQLEditorControllerPrivate*> joined = panes();
    const auto focused = std::find_if(joined.begin(), joined.end(), [](SQLEditorControllerPrivate* pane) {
        return pane->m_view->hasFocus();
    });
    if ((focused != joined.end() ? *focused : joined.front()) != this) return;
    const qint64 gap = sci(m_view, Sci::SCI_GETGAPPOSITION);
    const qint64 caret = sci(m_view, Sci::SCI_GETCURRENTPOS);
    // Within a megabyte a key moves it at no cost worth a turn.
    if (qAbs(caret - gap) <= qint64(1) << 20) return;
    if (caret < gap) {
        // Asked for a stretch across the gap, Scintilla moves the gap to the stretch's start.
        const qint64 to = qMax(caret, gap - gapStep);
        (void)sci(m_view, Sci::SCI_GETRANGEPOINTER, to, gap - to + 1);
    } else {
        moveGapAheadTo(qMin(caret, gap + gapStep));
    }
    m_gapTimer.start(0);
}

void SQLEditorControllerPrivate::moveGapAheadTo(qint64 to) {
    // Only an edit moves the gap ahead: a byte put in there and taken out again, unrecorded and
    // untold (every pane's notices off), leaves the text, its history, its marks and every pane's
    // selection as they were.
    const QList<SQLEditorControllerPrivate*> joined = panes();
    std::vector<qint64> masks;
    for (SQLEditorControllerPrivate* pane : joined) {
        masks.push_back(sci(pane->m_view, Sci::SCI_GETMODEVENTMASK));
        sci(pane->m_view, Sci::SCI_SETMODEVENTMASK, 0);
    }
    const qint64 collecting = sci(m_view, Sci::SCI_GETUNDOCOLLECTION);
    const qint64 readOnly = sci(m_view, Sci::SCI_GETREADONLY);
    const qint64 targetStart = sci(m_view, Sci::SCI_GETTARGETSTART);
    const qint64 targetEnd = sci(m_view, Sci::SCI_GETTARGETEND);
    sci(m_view, Sci::SCI_SETUNDOCOLLECTION, 0);
    sci(m_view, Sci::SCI_SETREADONLY, 0);
    sci(m_view, Sci::SCI_SETTARGETRANGE, to, to);
    m_view->SendScintilla(Sci::SCI_REPLACETARGET, static_cast<uintptr_t>(1), " ");
    sci(m_view, Sci::SCI_DELETERANGE, to, 1);
    sci(m_view, Sci::SCI_SETTARGETRANGE, targetStart, targetEnd);
    sci(m_view, Sci::SCI_SETREADONLY, readOnly);
    sci(m_view, Sci::SCI_SETUNDOCOLLECTION, collecting);
    for (qsizetype i = 0; i < joined.size(); ++i)
        sci(joined[i]->m_view, Sci::SCI_SETMODEVENTMASK, masks[size_t(i)]);
}

void SQLEditorControllerPrivate::windowDeactivated() {
    dismissCompletion();
}

// ---- Colouring and marks ----

void SQLEditorControllerPrivate::highlight(TextRange range) {
    m_document->style(m_view, range);
    m_view->viewport()->update();
}

void SQLEditorControllerPrivate::recolour(TextRange range) {
    m_document->restyle(m_view, range);
    m_view->viewport()->update();
}

void SQLEditorControllerPrivate::setBackgroundShading(std::optional<TextRange> statement) {
    if (m_currentStatement) fillIndicator(m_renderer->statementIndicator(), *m_currentStatement, false);
    m_currentStatement = statement;
    if (statement) fillIndicator(m_renderer->statementIndicator(), *statement, true);
}

void SQLEditorControllerPrivate::scheduleStatementHighlight() {
    m_statementTimer.stop();
    ++m_statementRequest;
    if (!runsSQL()) return;
    m_statementTimer.start(m_delays.statementMs);
}

void SQLEditorControllerPrivate::updateCurrentStatement() {
    // The search runs over a copy of the caret's surroundings off the main thread; a stale answer is
    // dropped.
    const quint64 generation = m_textGeneration;
    const TextRange asked = selection();
    const QString& t = text();
    // A statement never spans the window in a real script; one that reaches a window edge is
    // searched again over the whole text.
    const TextRange window = contextWindow(asked.start);
    StatementSearch search;
    search.base = window.start;
    search.wholeText = window.start == 0 && window.end == t.size();
    search.text = search.wholeText ? t : t.mid(window.start, window.length());
    search.start = LexState{};
    search.selection = asked;
    search.cutAtEnd = window.end < t.size();
    whenReady(this, QtConcurrent::run(findStatement, std::move(search)),
              [this, generation, asked](StatementFound found) {
                  if (m_textGeneration != generation || selection() != asked) return;
                  if (found.reachesEdge) {
                      // A statement longer than the window: search the whole text once.
                      StatementSearch whole{text(), 0, LexState{}, true, asked, false};
                      whenReady(this, QtConcurrent::run(findStatement, std::move(whole)),
                                [this, generation, asked](StatementFound again) {
                                    if (m_textGeneration != generation || selection() != asked) return;
                                    showStatement(again.statement);
                                });
                      return;
                  }
                  showStatement(found.statement);
              });
}

TextRange SQLEditorControllerPrivate::contextWindow(qsizetype offset) const {
    const QString& t = text();
    const LineLexCache& cache = m_document->lexCache();
    const qsizetype lines = cache.lineCount();
    if (language() != EditorLanguage::sql ||
        (lines <= 2 * contextWindowLines && t.size() <= 2 * contextWindowUnits))
        return {0, t.size()};
    const qsizetype line = cache.lineContaining(offset);
    const TextRange own = cache.lineRange(line, t.size());
    // The first line that starts no further than contextWindowUnits before the offset's line, and
    // the last that ends no further after it; the offset's line itself is always whole.
    qsizetype first = cache.lineContaining(qMax<qsizetype>(0, own.start - contextWindowUnits));
    if (cache.lineRange(first, t.size()).start < own.start - contextWindowUnits) ++first;
    first = qBound(line - contextWindowLines, first, line);
    qsizetype last = cache.lineContaining(qMin(t.size(), own.end + contextWindowUnits));
    if (cache.lineRange(last, t.size()).end > own.end + contextWindowUnits) --last;
    last = qBound(line, last, line + contextWindowLines);
    last = qMin(last, lines - 1);
    while (first > 0 && !(cache.startState(first) == LexState{}))
        --first;
    return {cache.lineRange(first, t.size()).start, cache.lineRange(last, t.size()).end};
}

void SQLEditorControllerPrivate::showStatement(const std::optional<Statement>& found) {
    setBackgroundShading(found ? std::optional(found->range) : std::nullopt);
    markBrackets();
    m_view->viewport()->update();
    m_aids->update();
}

void SQLEditorControllerPrivate::markBrackets() {
    for (const TextRange& mark : m_bracketMarks)
        fillIndicator(m_renderer->bracketIndicator(), mark, false);
    m_bracketMarks.clear();
    if (!runsSQL()) return;
    const QString& t = text();
    const qsizetype caret = selection().start;
    const LineLexCache& cache = m_document->lexCache();
    for (const qsizetype candidate : {caret - 1, caret}) {
        if (candidate < 0 || candidate >= t.size()) continue;
        if (t.at(candidate) != u'(' && t.at(candidate) != u')') continue;
        const auto partner = BracketMatcher::match(
            candidate, cache.lineContaining(candidate), cache.lineCount(),
            [&](qsizetype line) { return cache.tokens(line, t); }, t);
        if (!partner) continue;
        m_bracketMarks = {{candidate, candidate + 1}, {*partner, *partner + 1}};
        for (const TextRange& mark : m_bracketMarks)
            fillIndicator(m_renderer->bracketIndicator(), mark, true);
        break;
    }
    m_view->viewport()->update();
}

} // namespace orvek

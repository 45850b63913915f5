#pragma once
// The hub of one code editor pane: it owns the text view, runs every edit of the text through one
// pipeline (caches, colours, tab stops, callbacks) and starts the editor's delayed work. Panes over
// one text share an EditorDocument. Main thread only.

#include "Keymaps/KeyCommand.h"
#include "Keymaps/Keymap.h"
#include "OrvekUI/Editor/EditorDocument.h"
#include "OrvekUI/Editor/SQLTheme.h"
#include "OrvekUI/Editor/Utf16Positions.h"
#include "SQLKit/Completion/CompletionItem.h"
#include "SQLKit/Editing/LineEdits.h"
#include "SQLKit/Format/FormatError.h"
#include "SQLKit/Format/FormatOptions.h"
#include "SQLKit/Lexing/CompletionSession.h"
#include "SQLKit/Markup/MarkupIssue.h"
#include "SQLKit/Schema/SchemaSnapshot.h"
#include "SQLKit/Snippets/Snippets.h"
#include "SQLKit/Structure/StatementSplitter.h"

#include <QFuture>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QUrl>

#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QKeyEvent;

namespace orvek {

class CompletionPopup;
class SQLTextView;

// A context-menu entry supplied from outside the editor.
struct EditorMenuItem {
    QString title;
    std::optional<QString> key; // the chord's text form, shown beside the title
    std::function<void()> action;
};

enum class EditorNavigation { goToDefinition, quickDocumentation, findUsages };

// The editor's delays; tests set them to zero.
struct EditorDelays {
    int statementMs = 120;
    int completionMs = 150;
};

class SQLEditorController : public QObject {
    Q_OBJECT
public:
    struct CompletionContext {
        std::optional<SchemaSnapshot> schema;
        std::vector<Snippet> snippets;
    };

    // A new editor over a new, empty text.
    SQLEditorController();
    // A second pane over the text of `other`, with its language and wrap.
    explicit SQLEditorController(SQLEditorController& other);
    ~SQLEditorController() override;

    // Callbacks the window sets.
    std::function<Keymap()> keymap = [] { return Keymap{}; };
    std::function<void(const QString&)> onTextChange;
    std::function<void(TextRange)> onSelectionChange;
    std::function<void()> onFocus;
    std::function<CompletionContext()> completionContext = [] {
        return CompletionContext{std::nullopt, Snippets::builtIn()};
    };
    bool autoCompletion = true;
    std::function<std::vector<std::vector<EditorMenuItem>>(std::optional<QString>)> contextMenuExtras =
        [](auto) { return std::vector<std::vector<EditorMenuItem>>{}; };
    std::function<std::optional<SchemaSnapshot>()> schemaContext = [] {
        return std::optional<SchemaSnapshot>{};
    };
    std::function<void(EditorNavigation, qsizetype)> onNavigate;
    // The alert sound of a command that finds nothing to act on; tests count it.
    std::function<void()> beep;
    // The user name put into snippets.
    QString userName;
    EditorDelays delays;

    SQLTextView* textView() const { return m_view; }
    const std::shared_ptr<EditorDocument>& document() const { return m_document; }
    // The other live panes over the same text, in joining order.
    QList<SQLEditorController*> peers() const;

    // Text and selection, in UTF-16 offsets.
    const QString& text() const { return m_document->text(); }
    // Replaces the whole text: no undo step, no onTextChange.
    void setText(const QString& text);
    TextRange selection() const;
    void setSelection(TextRange range);
    EditorLanguage language() const { return m_document->language(); }
    // Shared by every pane: styles live in the document.
    void setLanguage(EditorLanguage language);
    bool wordWrap() const { return m_wordWrap; }
    void setWordWrap(bool on);
    quint64 textGeneration() const { return m_textGeneration; }

    // One undoable edit; false when the view refused it (read-only).
    bool replace(TextRange range, const QString& with, std::optional<TextRange> select = std::nullopt);
    // Selects a 0-based line without its line feed and focuses the editor.
    void jump(qsizetype line);
    // The foreground colour at an offset; none for the default colour.
    std::optional<QColor> colorAt(qsizetype offset);
    const Utf16Positions& positions() const { return m_positions; }

    // Colouring and marks.
    void highlight(TextRange range);
    void scheduleStatementHighlight();
    void markBrackets();
    std::optional<TextRange> currentStatement() const { return m_currentStatement; }
    const std::vector<TextRange>& bracketMarks() const { return m_bracketMarks; }
    std::optional<TextRange> pendingRecolour() const { return m_pendingRecolour; }

    // The whole lines around an offset that background work reads: the whole text unless it is
    // very large; a window never starts inside a comment or string.
    TextRange contextWindow(qsizetype offset) const;
    static constexpr qsizetype contextWindowLines = 3000;

    // Completion.
    void requestCompletion(bool automatic, std::optional<QChar> trigger);
    void maybeAutoComplete(QChar typed);
    bool acceptCompletion();
    bool dismissCompletion();
    void insert(const CompletionItem& item, TextRange replacing);
    CompletionPopup* popup() const { return m_popup; }
    std::optional<TextRange> completionAnchor() const { return m_completionAnchor; }
    QString wordBeforeCursor() const;

    // Snippets and tab stops.
    bool expandSnippetBeforeCursor();
    void insertSnippet(const Snippet& snippet, TextRange replacing, const QString& selectedText);
    bool nextTabStop();
    bool tabStopsFit() const;
    const std::vector<std::vector<TextRange>>& tabStops() const { return m_tabStops; }
    int tabStopIndex() const { return m_tabStopIndex; }

    // Editing commands.
    void replaceAll(const QString& text, TextRange select);
    void toggleComment();
    std::expected<void, FormatError> format(const FormatOptions& options);
    std::expected<void, MarkupIssue> formatMarkup();
    std::optional<MarkupIssue> validateMarkup();
    void replaceExternally(const QString& text);
    void changeCase(bool upper);
    QString selectionOrWord() const;

    // Input.
    bool runsSQL() const { return language() == EditorLanguage::sql; }
    bool handleKey(QKeyEvent& event);
    bool handleTab();
    void insertTab();
    void insertBacktab();
    void insertNewline();
    void indentSelection();
    void outdentSelection();
    void insertFiles(const QList<QUrl>& urls, qsizetype at);
    // The texts of a drop, read off the main thread; tests wait on it.
    QFuture<QStringList> pendingDrop() const { return m_pendingDrop; }

    // Key commands.
    bool handleKeymap(const QKeyEvent& event);
    bool perform(KeyCommand command);
    const std::vector<TextRange>& selectionHistory() const { return m_selectionHistory; }

    // Seams for the next editor work: the problem navigation, quick fixes and rename.
    std::function<void(bool forward)> goToProblem;
    std::function<void()> showQuickFixes;
    std::function<void()> renameAliasOrVariable;

    // The pipeline's entry points.
    void storageDidEdit(TextRange edited, qsizetype delta, TextRange recolour);
    void textDidChange();
    void selectionDidChange();
    void windowDeactivated();
    void applyTheme();
    void scintillaModified(qint64 position, int type, const char* text, qint64 length);

    std::optional<QChar> lastTypedCharacter;

private:
    void construct();
    void applyEdit(const std::optional<TextEdit>& edit);
    void highlightVisible();
    bool editBytes(TextRange range, const QString& with);
    void setSelectionNoScroll(TextRange range);
    void showCaret();
    void shiftTabStops(TextRange edited, qsizetype delta);
    void endTabStops();
    void updateCurrentStatement();
    void showStatement(const std::optional<Statement>& found);
    void showPopup(std::vector<CompletionItem> items);
    void hidePopup();
    void fillIndicator(int indicator, TextRange range, bool on);
    void setBackgroundShading(std::optional<TextRange> statement);
    int statementIndicator() const;
    int bracketIndicator() const;

    std::shared_ptr<EditorDocument> m_document;
    SQLTextView* m_view = nullptr;
    Utf16Positions m_positions;
    int m_slot = 0;
    CompletionPopup* m_popup = nullptr;

    std::vector<TextRange> m_selectionHistory;
    std::optional<TextRange> m_pendingRecolour;
    quint64 m_textGeneration = 0;
    bool m_wordWrap = false;
    TextRange m_lastSelection{-1, -1};

    std::optional<TextRange> m_currentStatement;
    std::vector<TextRange> m_bracketMarks;
    QTimer m_statementTimer;
    quint64 m_statementRequest = 0;

    QTimer m_completionTimer;
    quint64 m_completionRequest = 0;
    bool m_completionAuto = false;
    std::optional<QChar> m_completionTrigger;
    std::optional<TextRange> m_completionAnchor;

    std::vector<std::vector<TextRange>> m_tabStops;
    int m_tabStopIndex = -1;
    std::optional<qsizetype> m_finalCursor;

    QFuture<QStringList> m_pendingDrop;
};

} // namespace orvek

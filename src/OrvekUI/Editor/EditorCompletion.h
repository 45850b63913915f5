#pragma once
// The completion of one editor pane: when to ask, what the list shows and what accepting it puts in.
// It owns the pane's pop-up, the request still to be answered and what it keeps of the text between
// requests; it reads the text and makes its edits through its Client, the pane. Main thread only.

#include "OrvekUI/Editor/CompletionScope.h"
#include "OrvekUI/Editor/EditorDelays.h"
#include "OrvekUI/Editor/SQLEditorServices.h"
#include "SQLKit/Completion/CompletionItem.h"
#include "SQLKit/Snippets/Snippets.h"
#include "SQLKit/Text/LineEnding.h"
#include "SQLKit/Text/TextRange.h"

#include <QChar>
#include <QObject>
#include <QString>
#include <QTimer>

#include <optional>
#include <vector>

class QKeyEvent;

namespace orvek {

class CompletionPopup;
class SQLTextView;
class Utf16Positions;

class EditorCompletion : public QObject {
    Q_OBJECT
public:
    // What completion reads of the pane and asks it to do.
    class Client {
    public:
        virtual const QString& text() const = 0;
        virtual TextRange selection() const = 0;
        virtual void setSelection(TextRange range) = 0;
        // The count of the text's edits taken in so far: an answer asked for at another count is
        // dropped.
        virtual quint64 editCount() const = 0;
        // The lines around an offset that a request reads when the text is too large to keep.
        virtual TextRange contextWindow(qsizetype offset) const = 0;
        virtual EditorCompletionContext completionContext() const = 0;
        virtual const EditorDelays& delays() const = 0;
        // An undoable edit with `with`'s line breaks made the text's own; none when refused.
        virtual std::optional<LineEndedText> editLines(TextRange range, const QString& with) = 0;
        virtual void insertSnippet(const Snippet& snippet, TextRange replacing,
                                   const QString& selectedText) = 0;

    protected:
        ~Client() = default;
    };

    // The pop-up is a child of `view`, which must outlive this.
    EditorCompletion(Client& client, SQLTextView& view, const Utf16Positions& positions);
    ~EditorCompletion() override;

    // Asks for a list at the caret: an automatic request (typing) waits the completion delay and
    // opens a list only when more than the word typed is offered.
    void request(bool automatic, std::optional<QChar> trigger);
    // After a typed character: asks when it can go on a name, else closes the list.
    void afterTyping(QChar typed);
    // Whether an automatic list may open at the caret: not inside a number, nor right after a
    // statement's end.
    bool autoCompletionWanted() const;
    // Puts the selected item in; false when no list shows or its item no longer fits the caret.
    bool accept();
    void insert(const CompletionItem& item, TextRange replacing);
    // Hides the list and drops a request not yet answered; true when a list was showing.
    bool dismiss();
    void hide();
    // The user moved on (a key that types nothing, a command, a click): a list asked for before
    // opens no more. Typing asks afresh.
    void noteKey(const QKeyEvent& event);
    void dropPending();
    // Moves the shown list's choice for the arrow and page keys; false for any other key.
    bool moveByKey(const QKeyEvent& event);
    // The list closes once the caret leaves the word it was asked for.
    void followSelection(TextRange now);
    // An edit of the text, for what is kept of it between requests.
    void noteEdit(TextRange edited, qsizetype delta);

    CompletionPopup* popup() const { return m_popup; }
    bool isShown() const;
    std::optional<TextRange> anchor() const { return m_anchor; }
    QString wordBeforeCursor() const;
    // Up to this length completion keeps its own copy of the text and its batches between requests.
    static constexpr qsizetype maxKeptText = 16 * 1024 * 1024;

private:
    void show(std::vector<CompletionItem> items);

    Client& m_client;
    SQLTextView& m_view;
    const Utf16Positions& m_positions;
    CompletionPopup* m_popup = nullptr;
    QTimer m_timer;
    quint64 m_request = 0;
    std::optional<TextRange> m_anchor;
    CompletionScope m_scope;
};

} // namespace orvek

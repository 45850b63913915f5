#pragma once
// The snippets of one editor pane: a trigger word expanded at the caret, a snippet put in with its
// indentation, and the tab stops of the one last put in, which move with each edit and end when an
// edit breaks them. It reads the text and makes its edits through its Client, the pane. Main
// thread only.

#include "OrvekUI/Editor/SQLEditorServices.h"
#include "SQLKit/Snippets/Snippets.h"
#include "SQLKit/Text/LineEnding.h"
#include "SQLKit/Text/TextRange.h"

#include <QString>

#include <memory>
#include <optional>
#include <vector>

namespace orvek {

class EditorSnippets {
public:
    // What the snippets read of the pane and ask it to do.
    class Client {
    public:
        virtual const QString& text() const = 0;
        virtual TextRange selection() const = 0;
        virtual void setSelection(TextRange range) = 0;
        // The snippets known and the window's clock.
        virtual EditorCompletionContext completionContext() const = 0;
        virtual const std::shared_ptr<const SQLEditorServices>& services() const = 0;
        // The user name put into snippets.
        virtual QString snippetUser() const = 0;
        // An undoable edit with `with`'s line breaks made the text's own; none when refused.
        virtual std::optional<LineEndedText> editLines(TextRange range, const QString& with) = 0;
        // An undoable edit of `range` to `with` as it is; false when refused.
        virtual bool editBytes(TextRange range, const QString& with) = 0;

    protected:
        ~Client() = default;
    };

    explicit EditorSnippets(Client& client);

    // Expands the snippet whose trigger word ends at the caret; false when none does.
    bool expandBeforeCursor();
    // Puts `snippet` in place of `replacing`, indented as its line, with `selectedText` where it
    // takes the selection; its first tab stop is selected.
    void insert(const Snippet& snippet, TextRange replacing, const QString& selectedText);
    // Goes to the next tab stop, its first place copied into its others; after the last, to the
    // snippet's end. False when no tab stops are under way.
    bool nextTabStop();
    // An edit of the text: the stops after it move; one that cuts into a stop ends them.
    void noteEdit(TextRange edited, qsizetype delta);

    const std::vector<std::vector<TextRange>>& tabStops() const { return m_tabStops; }
    int tabStopIndex() const { return m_tabStopIndex; }

private:
    bool tabStopsFit() const;
    void endTabStops();

    Client& m_client;
    std::vector<std::vector<TextRange>> m_tabStops;
    int m_tabStopIndex = -1;
    std::optional<qsizetype> m_finalCursor;
};

} // namespace orvek

#pragma once
// The menus of one editor pane: the right-click menu with the window's groups and those added to
// it, and the quick-fix menu of the fixes and rule commands at the caret. It reads the text through
// its Client, the pane, which also applies the fix chosen. Main thread only.

#include "OrvekUI/Editor/EditorAssists.h"
#include "OrvekUI/Editor/SQLEditorServices.h"
#include "SQLKit/Diagnostics/SQLDiagnostic.h"
#include "SQLKit/Editing/QuickFix.h"
#include "SQLKit/Text/TextRange.h"

#include <QObject>
#include <QPoint>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QMenu;

namespace orvek {

class EditorProblems;
class LineLexCache;
class SQLTextView;

class EditorMenus : public QObject {
    Q_OBJECT
public:
    // What the menus read of the pane and ask it to do.
    class Client {
    public:
        virtual const QString& text() const = 0;
        virtual TextRange selection() const = 0;
        virtual void setSelection(TextRange range) = 0;
        // The T-SQL entries show for T-SQL alone.
        virtual bool runsSQL() const = 0;
        virtual const LineLexCache& lexCache() const = 0;
        // The count of the text's edits taken in so far: a fix found at another count is not applied.
        virtual quint64 editCount() const = 0;
        // The window's keymap and menu groups.
        virtual const std::shared_ptr<const SQLEditorServices>& services() const = 0;
        // The assists' question about the text and selection as they are now.
        virtual EditorAssistRequest assistRequest() const = 0;
        // Applies a fix as one undo step; with a generation, only while the text is still that one.
        virtual bool apply(const QuickFix& fix, std::optional<quint64> generation) = 0;
        // Where a menu about the caret opens, in the viewport.
        virtual QPoint caretPoint() const = 0;
        // The analysis findings whose rule commands apply at an offset.
        virtual std::vector<SQLDiagnostic> analysisFindingsAt(qsizetype at) const = 0;

    protected:
        ~Client() = default;
    };

    // `view` and `problems` must outlive this.
    EditorMenus(Client& client, SQLTextView& view, const EditorProblems& problems);
    ~EditorMenus() override;

    // The right-click menu at an offset, which it selects unless it is inside the selection.
    QMenu* contextMenu(qsizetype at);
    // A group provider run after the window's groups each time the menu opens.
    void addExtras(std::function<std::vector<std::vector<EditorMenuItem>>(std::optional<QString>)> provider);
    // The fixes at the caret, found in the background, in a menu at the caret; a beep with none.
    void showQuickFixes();
    // The fixes that light the bulb first, then the others; a disabled fix shows why, greyed.
    static QMenu* quickFixMenu(const std::vector<QuickFix>& fixes,
                               std::function<void(const QuickFix&)> apply);
    // Disable and Explain for every rule found at the offset.
    std::vector<EditorMenuItem> analysisCommandItems(qsizetype at);

private:
    // The window's menu groups, then those added by addExtras, in order.
    std::vector<std::vector<EditorMenuItem>> extras(const std::optional<QString>& word) const;

    Client& m_client;
    SQLTextView& m_view;
    const EditorProblems& m_problems;
    std::vector<std::function<std::vector<std::vector<EditorMenuItem>>(std::optional<QString>)>> m_extras;
};

} // namespace orvek

#pragma once
// The editor's share of the menu bar: the "Query" menu, the editor's View items, the File menu's
// opening, closing and saving group ("Close Tab" on Ctrl+W closes the tab, "Save" on Ctrl+S saves it,
// with the trace half every window shares: "Open Trace…", "Open Server Trace File…" and a disabled
// "Export Rows"),
// "Local History…" and "Open Execution Plan…", and the find items of the Edit menu (Find…, Find Next,
// Find Previous, Replace…), which act on the find bar of the focused editor, else of the selected tab's.
// Items of the bindable commands take their chords from the keymap and follow it when it changes
// (through the window's MenuShortcuts, with the fixed chords of the other items); items that need the window
// act on it as their target and are disabled while it is not in front; "Cancel Query" also follows the
// running state.

#include "Keymaps/KeyCommand.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <optional>
#include <vector>

class QAction;
class QMenu;
class QMenuBar;

namespace orvek {

class EditorCommandTarget;
class EditorHub;
class FindBar;
class MenuShortcuts;
class MultiQueryLaunch;

class EditorMenuCommands : public QObject {
    Q_OBJECT
public:
    EditorMenuCommands(EditorHub& hub, EditorCommandTarget& target, MultiQueryLaunch* launch,
                       QObject* parent = nullptr);

    // Adds "File", "View" and "Query" menus (reusing menus of those titles already there).
    void install(QMenuBar* bar);
    QMenu* queryMenu() const { return m_query; }
    QMenu* viewMenu() const { return m_view; }
    QMenu* fileMenu() const { return m_file; }
    QMenu* editMenu() const { return m_edit; }
    // The item of a title among those added, none when there is none.
    QAction* item(const QString& title) const;
    // Enablement from the target's state (also run on every show of a menu).
    void refresh();

private:
    // An item of a bindable command: its chord from the keymap, performed on the target.
    QAction* add(QMenu* menu, const QString& title, KeyCommand command);
    // An item no chord can be bound to, acting on the target while it is in front.
    QAction* add(QMenu* menu, const QString& title, std::function<void(EditorCommandTarget&)> act);
    QMenu* menuOf(QMenuBar* bar, const QString& title);
    // The Edit menu, made with the standard edit items beside File when the bar has none yet.
    QMenu* editMenuOf(QMenuBar* bar);
    void addFindItems();
    // The find bar the find items act on: the focused pane's, else the selected tab's editor's.
    FindBar* findTarget() const;

    EditorHub& m_hub;
    EditorCommandTarget& m_target;
    QPointer<MultiQueryLaunch> m_launch;
    QMenu* m_query = nullptr;
    QMenu* m_view = nullptr;
    QMenu* m_file = nullptr;
    QMenu* m_edit = nullptr;
    MenuShortcuts* m_shortcuts = nullptr;
    struct Item {
        QAction* action = nullptr;
        std::optional<KeyCommand> command;
        bool needsWindow = false;
    };
    std::vector<Item> m_items;
    QAction* m_cancel = nullptr;
    QAction* m_validate = nullptr;
    QAction* m_wordWrap = nullptr;
    QAction* m_lineNumbers = nullptr;
};

} // namespace orvek

#pragma once
// The editor's share of the menu bar: the "Query" menu, the editor's View items and the File
// menu's opening, closing and saving group ("Close Tab" on Ctrl+W closes the tab, "Save" on Ctrl+S
// saves it), "Local History…" and "Open Execution Plan…". Items of the bindable commands take their chords
// from the keymap and follow it when it changes; items that need the window act on the record of commands it
// hands out and are disabled while there is none; "Cancel Query" also follows the running state.

#include "Keymaps/KeyCommand.h"
#include "StudioUI/Editor/EditorActions.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <optional>
#include <vector>

class QAction;
class QMenu;
class QMenuBar;

namespace orvek {

class EditorHub;
class MultiQueryLaunch;

class EditorMenuCommands : public QObject {
    Q_OBJECT
public:
    using Provider = std::function<std::optional<EditorActions>()>;

    EditorMenuCommands(EditorHub& hub, Provider actions, MultiQueryLaunch* launch, QObject* parent = nullptr);

    // Adds "File", "View" and "Query" menus (reusing menus of those titles already there).
    void install(QMenuBar* bar);
    QMenu* queryMenu() const { return m_query; }
    QMenu* viewMenu() const { return m_view; }
    QMenu* fileMenu() const { return m_file; }
    // The item of a title among those added, none when there is none.
    QAction* item(const QString& title) const;
    // Enablement from the current record (also run on every show of a menu).
    void refresh();
    // Chords from the keymap.
    void bindKeys();

private:
    QAction* add(QMenu* menu, const QString& title, std::optional<KeyCommand> command, bool needsWindow,
                 std::function<void(const EditorActions&)> act);
    QMenu* menuOf(QMenuBar* bar, const QString& title);

    EditorHub& m_hub;
    Provider m_actions;
    QPointer<MultiQueryLaunch> m_launch;
    QMenu* m_query = nullptr;
    QMenu* m_view = nullptr;
    QMenu* m_file = nullptr;
    struct Item {
        QAction* action = nullptr;
        std::optional<KeyCommand> command;
        bool needsWindow = false;
    };
    std::vector<Item> m_items;
    QAction* m_cancel = nullptr;
    QAction* m_wordWrap = nullptr;
    QAction* m_lineNumbers = nullptr;
};

} // namespace orvek

#pragma once
// The application-wide commands, whichever window is in front: Settings… (Ctrl+,), Quit (Ctrl+Q),
// the Edit items that act on the focused widget, About and, when the build offers update checks,
// "Check for Updates…". The windows put them into their own menus.

#include <QList>

#include <functional>

class QAction;
class QMenu;
class QMenuBar;
class QObject;
class QWidget;

namespace orvek {

struct StudioCommandHooks {
    std::function<void()> settings;
    std::function<void()> quit;
    std::function<void()> about;
    std::function<void()> checkForUpdates; // none: no update item at all
};

namespace StudioCommands {

QAction* settingsAction(const StudioCommandHooks& hooks, QObject* parent);
QAction* quitAction(const StudioCommandHooks& hooks, QObject* parent);
// Undo, Redo, Cut, Copy, Paste, Select All: sent to the focused widget.
QList<QAction*> editActions(QObject* parent);
// About, then "Check for Updates…" only when there is a hook for it.
QList<QAction*> helpActions(const StudioCommandHooks& hooks, QObject* parent);

// The application's items in a window's own menu bar: Settings… and Quit at the end of File, Edit
// after File, Help last; menus the window lacks are added.
void addToMenus(QMenuBar* bar, const StudioCommandHooks& hooks);

// The menus of a window that has none of its own: File (Settings…, Quit), Edit, Help.
void fillMenus(QMenuBar* bar, const StudioCommandHooks& hooks);

} // namespace StudioCommands
} // namespace orvek

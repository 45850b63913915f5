#pragma once
// The application-wide commands, whichever window is in front: Settings… (Ctrl+,), Quit (Ctrl+Q),
// the Edit items that act on the focused widget, About and, when the build offers update checks,
// "Check for Updates…", the Window menu's "Activity Monitor" (Ctrl+Alt+A) and the File menu's "New
// Profiler Trace…" (after the opening items). The windows put them into their own menus.

#include <QList>

#include <functional>

class QAction;
class QMenu;
class QMenuBar;
class QObject;
class QWidget;

namespace orvek {

class KeymapStore;

struct StudioCommandHooks {
    std::function<void()> settings;
    std::function<void()> quit;
    std::function<void()> about;
    std::function<void()> checkForUpdates; // none: no update item at all
    // Asks which server to monitor and opens its window; none: no Window menu.
    std::function<void()> activityMonitor;
    // Asks which server to trace and opens its live trace window; none: no such File item.
    std::function<void()> newProfilerTrace;
    // The keymap the Window menu's chord gives way to; none: the chord is taken as it stands.
    KeymapStore* keys = nullptr;
};

namespace StudioCommands {

QAction* settingsAction(const StudioCommandHooks& hooks, QObject* parent);
QAction* quitAction(const StudioCommandHooks& hooks, QObject* parent);
// Undo, Redo, Cut, Copy, Paste, Select All: sent to the focused widget.
QList<QAction*> editActions(QObject* parent);
// About, then "Check for Updates…" only when there is a hook for it.
QList<QAction*> helpActions(const StudioCommandHooks& hooks, QObject* parent);

// The Window menu: "Activity Monitor", Ctrl+Alt+A unless the keymap binds that chord.
QMenu* windowMenu(const StudioCommandHooks& hooks, QWidget* window, QObject* parent);

// "New Profiler Trace…", without a chord.
QAction* newProfilerTraceAction(const StudioCommandHooks& hooks, QObject* parent);

// The application's items in a window's own menu bar: "New Profiler Trace…" after File's opening
// items (at its top when it has none), Settings… and Quit at the end of File, Edit
// after File, Window before Help when there is an activity monitor, Help last; menus the window
// lacks are added.
void addToMenus(QMenuBar* bar, const StudioCommandHooks& hooks);

// The menus of a window that has none of its own (its File menu kept when it has one): File ("New
// Profiler Trace…", Settings…, Quit), Edit, View, Help.
void fillMenus(QMenuBar* bar, const StudioCommandHooks& hooks);

} // namespace StudioCommands
} // namespace orvek

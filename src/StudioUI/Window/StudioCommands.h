#pragma once
// The application-wide commands, whichever window is in front: Settings… (Ctrl+,), Quit (Ctrl+Q),
// the Edit items that act on the focused widget, About and, when the build offers update checks,
// "Check for Updates…", the Window menu (the tool registry's items of that menu: "Activity Monitor",
// Ctrl+Alt+A) and the File menu's "New Profiler Trace…" (after the opening items). The windows put
// them into their own menus.

#include "StudioUI/Shell/StudioCommandActions.h"

#include <QList>

class QAction;
class QMenu;
class QMenuBar;
class QObject;
class QWidget;

namespace orvek {

class KeymapStore;

// The items a window's menus take, over the actions (which outlive the items).
struct StudioCommandHooks {
    StudioCommandActions& actions;
    // "Check for Updates…"; false: no update item at all (the build has no feed).
    bool updates = false;
    // The Window menu's "Activity Monitor"; false: no Window menu.
    bool activityMonitor = true;
    // The File menu's "New Profiler Trace…"; false: no such item.
    bool newProfilerTrace = true;
    // The keymap the Window menu's chord gives way to; none: the chord is taken as it stands.
    KeymapStore* keys = nullptr;
};

namespace StudioCommands {

QAction* settingsAction(const StudioCommandHooks& hooks, QObject* parent);
QAction* quitAction(const StudioCommandHooks& hooks, QObject* parent);
// Undo, Redo, Cut, Copy, Paste, Select All: done by the focused widget when it has them.
QList<QAction*> editActions(QObject* parent);
// About, then "Check for Updates…" only when the build offers it.
QList<QAction*> helpActions(const StudioCommandHooks& hooks, QObject* parent);

// The Window menu: the registry's tools of it ("Activity Monitor", Ctrl+Alt+A unless the keymap
// binds that chord).
QMenu* windowMenu(const StudioCommandHooks& hooks, QWidget* window, QObject* parent);

// "New Profiler Trace…", without a chord, asking over `window` (none: the editor window).
QAction* newProfilerTraceAction(const StudioCommandHooks& hooks, QWidget* window, QObject* parent);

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

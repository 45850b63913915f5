#pragma once
// The Files pane's commands, shared by its keys, header, rows, context menu and drops: the key map,
// the Move to Trash question, the name-conflict question of a drop, opening files and terminals,
// copying paths, the drop itself, and the small task wrappers whose failures end in the one alert
// "Couldn't complete the file operation". Main thread only.

#include "AppLogic/FileTreeModel/FileTreeModel.h"
#include "StudioUI/Hubs/FilesActions.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <qcoro/qcorotask.h>

#include <optional>

class QKeyEvent;
class QMimeData;

namespace orvek {

class EditorHub;
class FilesHub;

namespace FilesCommands {

// The pane's keys (Ctrl for the other platform's Command, Alt for Option).
enum class Key {
    rename,       // Return, Enter, F2: rename the one selected item
    trash,        // Delete, Ctrl+Backspace, Ctrl+Delete
    left,         // close the folder, or select the parent
    right,        // open the folder, or select its first child
    open,         // Ctrl+Down: open the selected files
    newFolder,    // Ctrl+Shift+N
    newFile,      // Ctrl+N
    undo,         // Ctrl+Z
    copyPath,     // Ctrl+Alt+C
    copyRelative, // Ctrl+Shift+Alt+C
    showInFolder, // Ctrl+Alt+R
    typeSelect,   // letters, digits and punctuation, with or without Shift
};
std::optional<Key> keyOf(const QKeyEvent& event);
// Whether the pane takes the key now (an edit in progress takes none; several keys want a
// selection); `handle` acts on exactly these.
bool takes(FilesHub& files, const QKeyEvent& event);
bool handle(FilesHub& files, const QKeyEvent& event);

// Asks first while "Ask Before Moving to Trash" is on; nothing for an empty list.
void trash(FilesHub& files, const QStringList& items);
ConflictChoice askConflict(FilesHub& files, const QString& existing);
// x-terminal-emulator with the folder as working folder; a beep when it can't start.
void openInTerminal(FilesHub& files, const QString& folder);
// The files (not folders) among the visible rows with these paths, in display order.
void open(FilesHub& files, const QSet<QString>& ids);
// The window's actions the pane runs, over the window's hub, which outlives them: what the
// composition gives each Files pane.
FilesActions windowActions(EditorHub& hub);
void beginNew(FilesHub& files, bool isDirectory);
// A beep when nothing was undone (the tree shows why as its toast).
void undo(FilesHub& files);
// The file operation in a task; a failure shows "Couldn't complete the file operation".
void run(FilesHub& files, QCoro::Task<FileTreeModel::ActionResult> operation);
void copyPaths(FilesHub& files, const QStringList& items, bool relative);
void showInFolder(FilesHub& files, const QStringList& items);

// The items of the current drag out of the tree, in display order; the dragged paths sorted when
// none of them shows.
QStringList draggedItems(FilesHub& files);
// The file data a drag out of the tree carries (file URLs, so other applications take the files).
QMimeData* dragData(const QStringList& items);
// A drop into `folder`. `fromTree`: the drag is the tree's own one under way. The tree's own items
// move (copy with `copyKey`); anything else is copied. The work runs on the next turn of the event
// loop, after the drag has ended.
void drop(FilesHub& files, const QList<QUrl>& urls, const QString& folder, bool fromTree, bool copyKey);

} // namespace FilesCommands
} // namespace orvek

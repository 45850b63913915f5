#pragma once
// The editor window's file actions: opening files by kind (trace documents, plans, text), saving a
// tab (asking where when it has no file), the questions asked while tabs close, and settling a file
// that changed on disk while its tab had edits. The window model reads, writes and keeps the tabs;
// these show the choosers and alerts, in order, and forward the answers. Main thread only.

#include "AppLogic/Workspace/TabClosePrompts.h"

#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <optional>
#include <vector>

namespace orvek {

class EditorHub;

namespace EditorFileActions {

// What a path opens as, by its extension alone (any letter case).
enum class FileKind { trace, plan, text };
FileKind kind(const QString& path);

// The open chooser (several files, any type) starting in the files pane's folder, then `open`.
void chooseAndOpen(EditorHub& hub);
// Trace documents first (each into its own window, through the hub's windows), then plans as
// plan tabs, then text files one after another in a task; a file already open selects its tab, a
// file that fails says so and the others still open. A new tab whose file holds text the editor
// can't show as it is (half of a UTF-16 pair) says so.
void open(EditorHub& hub, const QStringList& paths);
// Brings the editor window up on the next turn of the event loop, through the hub's windows.
void showEditor(EditorHub& hub);
// The folder chooser, then the folder becomes the files pane's root, shown in the sidebar.
void chooseFolder(EditorHub& hub);

// Writes the tab: in place when it has a file and `saveAs` is false, else where the save chooser
// says. True when written; a cancelled chooser is false without a word, a failure says
// "Couldn't save “…”". When the file's encoding has no bytes for a character the tab holds, asks
// "Save “…” as UTF-8?" first; the tab's encoding changes only on "Save as UTF-8". An edited text
// replaces a file holding what the editor can't show only after the user agrees.
QCoro::Task<bool> save(EditorHub& hub, EditorTabModel& tab, bool saveAs);
// The save chooser for the tab: its file's name in its folder, else the suggested name in the files
// pane's folder. None when cancelled.
std::optional<QString> askWhere(EditorHub& hub, const EditorTabModel& tab);

// The window's questions for closing a tab: transaction, pending grid edits, unsaved text.
TabClosePrompts prompts(EditorHub& hub);
// The unsaved-text question for one tab, after selecting it.
CloseAnswer ask(EditorHub& hub, EditorTabModel& tab, CloseQuestion question);
// Closes the tabs one after another in a task, stopping at the first cancel.
void closeTabs(EditorHub& hub, std::vector<EditorTabModel*> tabs);

// The banner's two answers for a file changed on disk: reload it ("Couldn't reload “…”" on a
// failure), or keep the tab's text, taking the file as the saved state.
void resolveConflict(EditorHub& hub, EditorTabModel& tab, bool reload);

} // namespace EditorFileActions
} // namespace orvek

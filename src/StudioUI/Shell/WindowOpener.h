#pragma once
// Opening the windows of the trace tools from code that has no window of its own, and the warning
// alert of failures that have no window either. The open-window closures are the process's one
// holder of them: the application installs them when it builds its menus, and trace documents
// asked for before that wait and open, in order, a turn after the first installation. Files handed
// to the application go through here too: trace documents load off the main thread into their own
// windows, every other file goes to the editor window. Main thread.

#include "AppLogic/Trace/TraceDocumentBounds.h"
#include "AppLogic/Trace/TraceDocumentRequest.h"
#include "AppLogic/Urls/AppURL.h"
#include "StudioUI/Shell/SingleWindow.h"

#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>

class QWidget;

namespace orvek::WindowOpener {

using OpenDocument = std::function<void(const TraceDocumentRequest&)>;
using OpenWindow = std::function<void(SingleWindow window)>;
// The editor window's file opening (plans as plan tabs, other files as editor tabs, the window
// brought forward), and its opening of a link's new query tab.
using OpenInEditor = std::function<void(const QStringList& paths)>;
using OpenQuery = std::function<void(const AppURL::NewQuery& query)>;

// A warning alert: the title as its message, the message as its informative text, one OK button;
// run modally through Modal (which answers it in test hosts).
void alert(const QString& title, const QString& message, QWidget* parent = nullptr);

// Replaces the document-window opener; requests that waited for one open a main-loop turn later.
void install(OpenDocument open);
// Opens a document window for the request now, or once an opener is installed.
void show(const TraceDocumentRequest& request);

// The opener of the single windows (the editor, the server trace file window, …); a call without
// one is dropped.
void setOpenWindow(OpenWindow open);
void openWindow(SingleWindow window);

// Where files that aren't trace documents, and the new queries of links, go; none: dropped.
void setEditor(OpenInEditor files, OpenQuery query);
// Forgets every closure and every waiting request: the application that installed them is ending.
void clear();

// The type of trace documents, as the choosers filter by it: "Trace Documents (*.orvektrace)".
QString nameFilter();
// A path (or URL) whose extension, in any letter case, is the trace documents' own.
bool isTraceDocument(const QString& path);

// How much of a trace document openFile opens; this computer's bounds until set. clear() restores them.
void setTraceBounds(TraceDocumentBounds bounds);

// One file, by its extension: a trace document is read and decoded off the main thread, then opens
// in its own document window ("Couldn't open “name.orvektrace”" with the reason when it can't be
// read); anything else goes to the editor. Returns at once.
void openFile(const QString& path);
// The open chooser for trace documents (several, files only), each then opened as openFile does.
void chooseAndOpen(QWidget* parent = nullptr);
// An application link (orvek://, in any letter case): a new query opens its tab in the editor, and
// both kinds bring the editor window forward a main-loop turn later. Anything else does nothing.
void handle(const QUrl& url);

} // namespace orvek::WindowOpener

#pragma once
// Opening the windows of the trace tools from code that has no window of its own, and the warning
// alert of failures that have no window either. The open-window closures are the process's one
// holder of them: the application installs them when it builds its menus, and trace documents
// asked for before that wait and open, in order, a turn after the first installation. Main thread.

#include "AppLogic/Trace/TraceDocumentRequest.h"

#include <QString>

#include <functional>

class QWidget;

namespace orvek::WindowOpener {

using OpenDocument = std::function<void(const TraceDocumentRequest&)>;
using OpenWindowID = std::function<void(const QString& id)>;

// A warning alert: the title as its message, the message as its informative text, one OK button;
// run modally through Modal (which answers it in test hosts).
void alert(const QString& title, const QString& message, QWidget* parent = nullptr);

// Replaces the document-window opener; requests that waited for one open a main-loop turn later.
void install(OpenDocument open);
// Opens a document window for the request now, or once an opener is installed.
void show(const TraceDocumentRequest& request);

// The opener of single windows by id ("editor", "server-file", …); a call without one is dropped.
void setOpenWindowID(OpenWindowID open);
void openWindowID(const QString& id);

} // namespace orvek::WindowOpener

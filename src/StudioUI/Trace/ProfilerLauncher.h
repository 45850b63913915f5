#pragma once
// The three ways to open a live profiler trace: on one saved connection (optionally from a
// template), after asking which saved server, and on the session of the current query tab. Each
// ends by handing a TraceWindowRequest to `open`; failures show an alert. Holds no state.

#include "AppLogic/Environment/TraceWindowRequest.h"
#include "AppLogic/Explorer/ProfilerTemplate.h"

#include <QUuid>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class QWidget;

namespace orvek {

class ConnectionsViewModel;
class EditorTabList;

namespace ProfilerLauncher {

using Open = std::function<void(const TraceWindowRequest&)>;

// Selects the connection, then connects and checks it in a task and opens the request (with the
// template's name); returns at once. `connections` must outlive the task.
void start(const QUuid& id, std::optional<ProfilerTemplate> templ, ConnectionsViewModel& connections,
           Open open, QWidget* window = nullptr);
// Asks "Trace which server?" (a modal alert with a list of the saved connections), then starts.
void chooseAndStart(ConnectionsViewModel& connections, Open open, QWidget* window = nullptr);
// Traces the server session of the editor's selected query tab.
QCoro::Task<> traceThisTab(EditorTabList& editor, Open open, QWidget* window = nullptr);

} // namespace ProfilerLauncher
} // namespace orvek

#pragma once
// The activity monitor's actions that other windows offer. Server analysis isn't built yet: it
// opens a tab, labelled for the server, that says so.

#include <QUuid>

namespace orvek {

class ConnectionsViewModel;
class EditorWindowModel;

namespace MonitorActions {
// Beeps when no saved connection has the id; else opens the server analysis tab of that server.
void analyzeServer(const QUuid& connectionID, EditorWindowModel& editor,
                   const ConnectionsViewModel& connections);
} // namespace MonitorActions

} // namespace orvek

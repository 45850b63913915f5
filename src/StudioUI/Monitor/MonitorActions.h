#pragma once
// The activity monitor's actions that other windows share: starting a server analysis in the
// editor window, and saving a server analysis report as a file.

#include <QString>
#include <QUuid>

class QWidget;

namespace orvek {

class ConnectionsViewModel;
class EditorWindowModel;
struct IndexNamingConfig;
struct ServerReport;

namespace MonitorActions {
// Beeps when no saved connection has the id. Otherwise shows a new analysis of that server in its
// report tab ("Analyze: " and the server), reusing an open one, and runs it over a connection of
// its own; returns at once. The editor window isn't brought forward.
void analyzeServer(const QUuid& connectionID, EditorWindowModel& editor,
                   const ConnectionsViewModel& connections, const IndexNamingConfig& naming);

// "Server analysis - " and the report's server with slashes and colons made hyphens, then ".html"
// or ".md".
QString suggestedExportName(const ServerReport& report, bool html);
// Asks where through the save chooser, then writes the whole report (HTML or Markdown) as UTF-8
// without a byte-order mark, replacing the file in one step. A failure is an alert "Couldn't
// export the report"; Cancel writes nothing.
void exportReport(const ServerReport& report, bool html, QWidget* parent = nullptr);
} // namespace MonitorActions

} // namespace orvek

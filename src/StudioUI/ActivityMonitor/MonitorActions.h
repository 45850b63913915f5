#pragma once
// The activity monitor's actions that other windows share: starting a server analysis in the
// editor window, and saving a server analysis report as a file.

#include "AppLogic/ActivityMonitor/KillGuard.h"
#include "AppLogic/Environment/AppEnvironment.h"
#include "Persistence/SavedConnection.h"
#include "SQLKit/Plans/PlanDocument.h"

#include <QString>
#include <QUuid>

#include <functional>
#include <optional>

class QWidget;

namespace orvek {

class ConnectionsViewModel;
class EditorHub;
class ObjectExplorerModel;
class ToolTabs;
struct IndexNamingConfig;
struct ServerReport;

namespace MonitorActions {
// Beeps when no saved connection has the id. Otherwise shows a new analysis of that server in its
// report tab ("Analyze: " and the server), reusing an open one, and runs it over a connection of
// its own; returns at once. The editor window isn't brought forward.
void analyzeServer(const QUuid& connectionID, ToolTabs& editor, const ConnectionsViewModel& connections,
                   const IndexNamingConfig& naming);

// "Server analysis - " and the report's server with slashes and colons made hyphens, then ".html"
// or ".md".
QString suggestedExportName(const ServerReport& report, bool html);
// Asks where through the save chooser, then writes the whole report (HTML or Markdown) as UTF-8
// without a byte-order mark, replacing the file in one step. A failure is an alert "Couldn't
// export the report"; Cancel writes nothing.
void exportReport(const ServerReport& report, bool html, QWidget* parent = nullptr);

// --- Choosing and finding servers, confirming kills, showing plans.

// What these actions work over: the application's object explorer, its one editor window model
// (whose selected tab suggests the server) and the environment whose connection store holds the
// saved connections. `window` is what alerts sit on; none: the active window.
struct MonitorServices {
    ObjectExplorerModel* explorer = nullptr;
    ToolTabs* editor = nullptr;
    AppEnvironment env;
    std::function<QWidget*()> window = {};
};

// The server to work on, among the explorer's servers without an error: none there, the "No saved
// connections" alert; one, that one without asking; several, a prompt whose pop-up lists them
// ("Sales — db1,1433 · sa") with the selected tab's server chosen first. None when cancelled.
std::optional<SavedConnection> chooseServer(const MonitorServices& services, const QString& title,
                                            const QString& prompt, const QString& button);
// The explorer's node for the id (whatever its state), else the stored connection with that id;
// none when neither has it or the store can't be read.
std::optional<SavedConnection> saved(const MonitorServices& services, const QUuid& connectionID);
// Asks "Kill Session" / "Cancel", then on production "Kill on Production" / "Cancel"; true only
// when every question asked was answered with its first button.
bool confirmKill(const KillDecision::Confirmation& confirmation, QWidget* parent = nullptr);
// A plan tab of the editor window holding the plan, its index suggestions read on `serverID`.
void showPlan(EditorHub& hub, PlanDocument plan, const QString& title, const QUuid& serverID);
} // namespace MonitorActions

} // namespace orvek

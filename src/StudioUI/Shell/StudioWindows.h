#pragma once
// The application's windows as its menus, panes and hubs open them: the studio implements it over
// its scenes and hands itself to every view that opens another window; tests hand in one that
// records what would have opened. Main thread only.

#include "AppLogic/Environment/TraceWindowRequest.h"
#include "StudioUI/Shell/SettingsNavigation.h"
#include "StudioUI/Shell/SingleWindow.h"

#include <QString>
#include <QUuid>

#include <optional>

class QWidget;

namespace orvek {

class EditorTabModel;

class StudioWindows {
public:
    // Brings up one of the single windows, made or brought forward.
    virtual void openWindow(SingleWindow window) = 0;
    // The settings window, on `pane` when given, else on the pane the settings navigation holds.
    virtual void openSettings(std::optional<SettingsPane> pane) = 0;
    // The activity monitor window of a saved connection, made or brought forward.
    virtual void openActivityMonitor(const QUuid& connectionID) = 0;
    // The live trace window of a request, made or brought forward.
    virtual void openTraceWindow(const TraceWindowRequest& request) = 0;
    // A trace document in its own trace window.
    virtual void openTraceFile(const QString& path) = 0;
    // Starts a trace of the tab's server session in a live trace window.
    virtual void traceTab(EditorTabModel& tab) = 0;
    // The window the application menus' prompts and alerts sit on: the editor window, else the
    // active one; none when there is neither.
    virtual QWidget* promptWindow() = 0;

protected:
    ~StudioWindows() = default;
};

} // namespace orvek

#pragma once
// The application's windows as a view test sees them: nothing opens; every request is recorded in
// order (a single window by its name), and `onOpen` runs as a single window is asked for, for a test
// that looks at the state then.
// Prompts sit on `prompts`.

#include "StudioUI/Shell/StudioWindows.h"

#include <QString>
#include <QStringList>
#include <QUuid>

#include <functional>
#include <optional>
#include <vector>

namespace orvek::testing {

class RecordingWindows final : public StudioWindows {
public:
    void openWindow(SingleWindow window) override {
        opened << singleWindowName(window);
        if (onOpen) onOpen(window);
    }
    void openSettings(std::optional<SettingsPane> pane) override {
        settings.push_back(pane.value_or(SettingsNavigation::shared().pane()));
    }
    void openActivityMonitor(const QUuid& connectionID) override { monitors.push_back(connectionID); }
    void openTraceWindow(const TraceWindowRequest& request) override { traces.push_back(request); }
    void openTraceFile(const QString& path) override { traceFiles << path; }
    void traceTab(EditorTabModel& tab) override { tracedTabs.push_back(&tab); }
    QWidget* promptWindow() override { return prompts; }

    QStringList opened;
    // The pane each opening of the settings window shows.
    std::vector<SettingsPane> settings;
    std::vector<QUuid> monitors;
    std::vector<TraceWindowRequest> traces;
    QStringList traceFiles;
    std::vector<EditorTabModel*> tracedTabs;
    QWidget* prompts = nullptr;
    std::function<void(SingleWindow window)> onOpen;
};

} // namespace orvek::testing

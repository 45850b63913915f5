#pragma once
// The application-wide menu items' actions as a view test sees them: each is counted (the
// profiler's with the window it asks over), and `onActivityMonitor`, when a test sets it, runs as
// the Window menu's item is chosen.

#include "StudioUI/Window/StudioCommands.h"

#include <functional>
#include <vector>

namespace orvek::testing {

class RecordingCommands final : public StudioCommandActions {
public:
    void showSettingsWindow() override { ++settings; }
    void requestQuit() override { ++quits; }
    void showAbout() override { ++abouts; }
    void checkForUpdates() override { ++updateChecks; }
    void chooseActivityMonitor(QWidget*) override {
        ++monitors;
        if (onActivityMonitor) onActivityMonitor();
    }
    void chooseProfilerTrace(QWidget* window) override {
        ++profilerTraces;
        profilerTraceWindows.push_back(window);
    }

    int settings = 0;
    int quits = 0;
    int abouts = 0;
    int updateChecks = 0;
    int monitors = 0;
    int profilerTraces = 0;
    // The window each "New Profiler Trace…" was asked over.
    std::vector<QWidget*> profilerTraceWindows;
    std::function<void()> onActivityMonitor;
};

} // namespace orvek::testing

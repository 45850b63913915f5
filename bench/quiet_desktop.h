#pragma once
// The desktop and the other windows as a benchmark's hub sees them: nothing opens, so a measured
// turn never waits on a program or a window outside the one being measured.

#include "StudioUI/Shell/DesktopServices.h"
#include "StudioUI/Shell/StudioWindows.h"

namespace orvek::bench {

class QuietDesktop final : public DesktopServices {
public:
    bool openUrl(const QUrl&) override { return false; }
    bool startProgram(const QString&, const QStringList&, const QString&) override { return false; }
    void showInFolder(const QString&) override {}
    void beep() override {}
};

class QuietWindows final : public StudioWindows {
public:
    void openWindow(const QString&) override {}
    void openSettings(std::optional<SettingsPane>) override {}
    void openActivityMonitor(const QUuid&) override {}
    void openTraceWindow(const TraceWindowRequest&) override {}
};

} // namespace orvek::bench

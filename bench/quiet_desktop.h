#pragma once
// The desktop, the other windows, the analyses, the object navigation and the sidebar as a
// benchmark's hub sees them: nothing opens or runs, so a measured turn never waits on a program or a
// window outside the one being measured; an editor window gets the placeholder sidebar, and what
// the sidebar asks of the editor changes nothing.

#include "StudioUI/Hubs/CodeAnalysisService.h"
#include "StudioUI/Hubs/EditorHub.h"
#include "StudioUI/Hubs/EditorSidebarHost.h"
#include "StudioUI/Hubs/ObjectNavigation.h"
#include "StudioUI/Shell/DesktopServices.h"
#include "StudioUI/Shell/StudioWindows.h"
#include "StudioUI/Sidebar/SidebarRequests.h"
#include "StudioUI/Window/EditorWindow.h"

namespace orvek::bench {

class QuietDesktop final : public DesktopServices {
public:
    bool openUrl(const QUrl&) override { return false; }
    bool startProgram(const QString&, const QStringList&, const QString&) override { return false; }
    std::optional<QString> programSearchPath() const override { return std::nullopt; }
    QString homeFolder() const override { return {}; }
    void showInFolder(const QString&) override {}
    void beep() override {}
};

class QuietWindows final : public StudioWindows {
public:
    void openWindow(SingleWindow) override {}
    void openSettings(std::optional<SettingsPane>) override {}
    void openActivityMonitor(const QUuid&) override {}
    void openTraceWindow(const TraceWindowRequest&) override {}
    void openTraceFile(const QString&) override {}
    void traceTab(EditorTabModel&) override {}
    QWidget* promptWindow() override { return nullptr; }
};

class QuietAnalyses final : public CodeAnalysisService {
public:
    void analyzeScript() override {}
    void analyzeFolder(const QString&) override {}
    void analyzeServer(const QUuid&) override {}
};

class QuietNavigation final : public ObjectNavigation {
public:
    void installOn(SQLEditorController&, EditorTabModel&) override {}
};

class QuietSidebar final : public EditorSidebarHost {
public:
    QWidget* makeSidebar(QWidget* parent) override { return EditorWindow::placeholderSidebar(parent); }
    void showFiles() override {}
};

class QuietSidebarRequests final : public SidebarRequests {
public:
    void insertIntoCurrent(const QString&) override {}
    void runScript(EditorTabModel&, const QString&) override {}
    void connectionEdited(const QUuid&) override {}
    void connectionMade(const QUuid&) override {}
    void openBrowser(const TableDetail&, const QUuid&, const std::optional<QString>&) override {}
};

} // namespace orvek::bench

#pragma once
// The application's windows, reached through one object: the editor window (made once, on first
// showing, by the makers; it is the one opened at launch) and the settings window (one, on
// the tab SettingsNavigation names), one activity monitor window per request, one live trace
// window per trace request and one document window per trace document request. It holds the one
// window opener, whose single windows, files, links and trace documents open in these windows.
// Main thread only.

#include "AppLogic/Environment/ActivityMonitorRequest.h"
#include "AppLogic/Environment/TraceWindowRequest.h"
#include "AppLogic/Trace/TraceDocumentRequest.h"
#include "StudioUI/Settings/SettingsServices.h"
#include "StudioUI/Shell/SettingsNavigation.h"
#include "StudioUI/Shell/StudioWindowMakers.h"
#include "StudioUI/Shell/WindowOpener.h"
#include "StudioUI/Studio/OpenTraceWindows.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSize>
#include <QWidget>

#include <map>
#include <vector>

class QWidget;

namespace orvek {

class EditorHub;
class OpenDocuments;
class SettingsWindow;

class StudioScenes : public QObject, public OpenTraceWindows, private WindowOpenerTargets {
    Q_OBJECT
public:
    static constexpr QSize editorDefaultSize{1280, 820};
    static QString editorTitle();

    // `makers` and `documents` outlive the scenes; the opener parks the trace documents it reads in
    // `documents`, for their windows to take; `traceBounds`: how much of a trace document it opens.
    StudioScenes(EditorHub& hub, StudioWindowMakers& makers, SettingsServices settings,
                 SettingsNavigation& navigation, OpenDocuments& documents,
                 TraceDocumentBounds traceBounds = TraceDocumentBounds::forThisComputer(),
                 QObject* parent = nullptr);
    ~StudioScenes() override;

    EditorHub& hub() const { return m_hub; }
    // The files, links and trace documents handed to the application open through it into these
    // windows: the editor's tabs, the single windows and the document windows.
    WindowOpener& opener() { return m_opener; }

    // Opens the editor window (made by the makers; none made: a bare window with the title and the
    // default size) or brings it forward (restoring it when minimised).
    QWidget* showEditorWindow();
    // None while it has not been made, or after it was closed for good.
    QWidget* editorWindow() const { return m_editor; }

    // The single windows, the editor among them: each made on first showing by the makers and
    // kept, brought forward when shown again. None when the makers make none.
    QWidget* showWindow(SingleWindow kind);
    QWidget* window(SingleWindow kind) const;

    // The activity monitor windows, one per request: made by the maker on first asking, brought
    // forward when asked again. The open requests are kept in the user defaults until the user
    // closes their window (quitting keeps them), and reopened by restoreMonitorWindows at launch.
    QWidget* showMonitorWindow(const ActivityMonitorRequest& request);
    QWidget* monitorWindow(const ActivityMonitorRequest& request) const;
    // The requests kept open, in the order they were opened.
    std::vector<ActivityMonitorRequest> keptMonitorRequests() const;
    // The application is ending: windows closed from now on keep their requests for the next
    // launch, as the quit closes every window before the scenes themselves go.
    void prepareToEnd() { m_ending = true; }
    void restoreMonitorWindows();
    static QString monitorRequestsKey() { return QStringLiteral("activityMonitorWindows"); }

    // The trace windows by value: a live one per request (every start makes a fresh request, so
    // each opens its own window) and one per parked document. Each is made by its maker on first
    // asking and brought forward when asked again; it goes when the user closes it.
    QWidget* showTraceWindow(const TraceWindowRequest& request);
    QWidget* showTraceDocumentWindow(const TraceDocumentRequest& request);
    QWidget* traceWindow(const TraceWindowRequest& request) const;
    QWidget* traceDocumentWindow(const TraceDocumentRequest& request) const;
    // The trace windows open now, live and documents, oldest first.
    std::vector<QWidget*> traceWindows() const override;

    // The settings window, made on first use (and prepared by the makers), on `pane` when given.
    SettingsWindow* showSettings(std::optional<SettingsPane> pane = std::nullopt);
    SettingsWindow* settingsWindow() const;

private:
    void keepMonitorRequests(const std::vector<ActivityMonitorRequest>& requests);
    void showTraceDocument(const TraceDocumentRequest& request) override;
    void showSingleWindow(SingleWindow window) override;
    void openInEditor(const QStringList& paths) override;
    void openLinkQuery(const AppURL::NewQuery& query) override;

    EditorHub& m_hub;
    StudioWindowMakers& m_makers;
    SettingsServices m_settingsServices;
    SettingsNavigation& m_navigation;
    QPointer<QWidget> m_editor;
    QPointer<QWidget> m_settings; // a SettingsWindow
    std::map<SingleWindow, QPointer<QWidget>> m_windows;
    QHash<ActivityMonitorRequest, QPointer<QWidget>> m_monitors;
    QHash<TraceWindowRequest, QPointer<QWidget>> m_traces;
    QHash<TraceDocumentRequest, QPointer<QWidget>> m_documents;
    std::vector<QPointer<QWidget>> m_traceOrder;
    bool m_ending = false;
    WindowOpener m_opener;
};

} // namespace orvek

#pragma once
// How the scenes' windows are made: the studio implements it over its hub and contexts and hands
// itself to the scenes at their construction; tests hand in one that makes what they look at. A
// maker that returns none leaves its window unopened (the editor window: a bare one instead).
// Main thread only.

#include "AppLogic/Environment/ActivityMonitorRequest.h"
#include "AppLogic/Environment/TraceWindowRequest.h"
#include "AppLogic/Trace/TraceDocumentRequest.h"
#include "StudioUI/Shell/SingleWindow.h"

class QWidget;

namespace orvek {

class StudioWindowMakers {
public:
    // The editor window, made once, on its first showing.
    virtual QWidget* makeEditorWindow() = 0;
    // Every other single window, made once, on its first showing (the editor: makeEditorWindow).
    virtual QWidget* makeSingleWindow(SingleWindow window) = 0;
    // The activity monitor window of a request.
    virtual QWidget* makeMonitorWindow(const ActivityMonitorRequest& request) = 0;
    // The live trace window of a request.
    virtual QWidget* makeTraceWindow(const TraceWindowRequest& request) = 0;
    // The window of a parked trace document.
    virtual QWidget* makeTraceDocumentWindow(const TraceDocumentRequest& request) = 0;
    // Given the settings window once, when it is made: it has no menu bar, so the application's
    // window-wide commands (Quit) reach it through this.
    virtual void prepareSettingsWindow(QWidget* window) = 0;

protected:
    ~StudioWindowMakers() = default;
};

} // namespace orvek

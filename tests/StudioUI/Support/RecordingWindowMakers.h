#pragma once
// The makers of the scenes' windows as a test sets them: each maker a test sets makes its window;
// one not set makes none. The settings window's preparations are counted.

#include "StudioUI/Shell/StudioWindowMakers.h"

#include <functional>
#include <map>

namespace orvek::testing {

class RecordingWindowMakers final : public StudioWindowMakers {
public:
    QWidget* makeEditorWindow() override { return editor ? editor() : nullptr; }
    QWidget* makeSingleWindow(SingleWindow window) override {
        const auto maker = single.find(window);
        return maker != single.end() && maker->second ? maker->second() : nullptr;
    }
    QWidget* makeMonitorWindow(const ActivityMonitorRequest& request) override {
        return monitor ? monitor(request) : nullptr;
    }
    QWidget* makeTraceWindow(const TraceWindowRequest& request) override {
        return trace ? trace(request) : nullptr;
    }
    QWidget* makeTraceDocumentWindow(const TraceDocumentRequest& request) override {
        return document ? document(request) : nullptr;
    }
    void prepareSettingsWindow(QWidget*) override { ++settingsPrepared; }

    std::function<QWidget*()> editor;
    std::map<SingleWindow, std::function<QWidget*()>> single;
    std::function<QWidget*(const ActivityMonitorRequest&)> monitor;
    std::function<QWidget*(const TraceWindowRequest&)> trace;
    std::function<QWidget*(const TraceDocumentRequest&)> document;
    int settingsPrepared = 0;
};

} // namespace orvek::testing

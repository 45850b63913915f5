#pragma once
// The window of one trace document parked in OpenDocuments: on first coming on screen it takes the
// document (so only one window ever gets it) and shows the trace window over a viewing model; a
// request whose document is gone says "This trace is no longer available. Open the file again."
// and closes. Main thread only.

#include "AppLogic/Trace/TraceDocumentRequest.h"
#include "StudioUI/Trace/TraceWindowContext.h"

#include <QMainWindow>
#include <QSize>

#include <memory>

namespace orvek {

class TraceViewModel;
class TraceWindow;

class TraceDocumentHost : public QMainWindow {
    Q_OBJECT
public:
    static constexpr QSize defaultSize{1100, 760};
    static QString missingText() {
        return QStringLiteral("This trace is no longer available. Open the file again.");
    }

    TraceDocumentHost(TraceDocumentRequest request, TraceWindowContext context, QWidget* parent = nullptr);
    ~TraceDocumentHost() override;

    const TraceDocumentRequest& request() const { return m_request; }
    TraceViewModel* model() const { return m_model.get(); }
    TraceWindow* traceWindow() const { return m_window; }

private:
    TraceDocumentRequest m_request;
    TraceWindowContext m_context;
    std::shared_ptr<TraceViewModel> m_model; // shared: a stop under way outlives the window
    TraceWindow* m_window = nullptr;
};

} // namespace orvek

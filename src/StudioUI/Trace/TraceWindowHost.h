#pragma once
// The window of one live trace request: on first coming on screen it builds the window's one trace
// model from the saved connection (its last setup, a template or a goal) and shows the trace window
// over it; "This connection no longer exists." for good when the connection is gone. It never
// starts a capture itself. Main thread only.

#include "AppLogic/Environment/TraceWindowRequest.h"
#include "StudioUI/Trace/TraceWindowContext.h"

#include <QMainWindow>
#include <QSize>

#include <memory>

namespace orvek {

class ConnectionsViewModel;
class TraceViewModel;
class TraceWindow;

class TraceWindowHost : public QMainWindow {
    Q_OBJECT
public:
    static constexpr QSize defaultSize{1100, 760};
    static QString missingText() { return QStringLiteral("This connection no longer exists."); }

    TraceWindowHost(TraceWindowRequest request, ConnectionsViewModel& connections, TraceWindowContext context,
                    QWidget* parent = nullptr);
    ~TraceWindowHost() override;

    const TraceWindowRequest& request() const { return m_request; }
    // None before the first showing, and for good when the connection is gone.
    TraceViewModel* model() const { return m_model.get(); }
    TraceWindow* traceWindow() const { return m_window; }

private:
    TraceWindowRequest m_request;
    ConnectionsViewModel& m_connections;
    TraceWindowContext m_context;
    std::shared_ptr<TraceViewModel> m_model; // shared: a stop under way outlives the window
    TraceWindow* m_window = nullptr;
};

} // namespace orvek

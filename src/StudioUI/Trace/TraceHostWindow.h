#pragma once
// What the windows of a live trace and of a trace document share: the application's menus acting on
// the window's model (the host is the holder of the model its File items save and export), a stack
// of pages the host fills while it has no model, the trace window over the model once there is one,
// and the stop of that model when the window closes. Main thread only.

#include "StudioUI/Trace/TraceHolder.h"
#include "StudioUI/Trace/TraceWindowContext.h"

#include <QMainWindow>
#include <QSize>

#include <memory>

class QCloseEvent;
class QStackedWidget;

namespace orvek {

class TraceViewModel;
class TraceWindow;

class TraceHostWindow : public QMainWindow, public TraceHolder {
    Q_OBJECT
public:
    static constexpr QSize defaultSize{1200, 760};

    ~TraceHostWindow() override;

    // None until the host has built or taken one.
    TraceViewModel* model() const { return m_model.get(); }
    TraceViewModel* heldTrace() const override { return model(); }
    TraceWindow* traceWindow() const { return m_window; }
    void saveTrace(TraceViewModel& trace, bool saveAs, QWidget* window) override;
    void exportTrace(TraceViewModel& trace, ExportFormat format, QWidget* window) override;

protected:
    TraceHostWindow(const QString& objectName, TraceWindowContext context, QWidget* parent);

    // Shows the trace window over the model, which the window and the host then share.
    void showTrace(std::shared_ptr<TraceViewModel> model, bool goal);
    // After QMainWindow's closing: an accepted close stops the model, once.
    void stopWhenClosed(QCloseEvent* event);

    TraceWindowContext m_context;
    QStackedWidget* m_stack = nullptr;
    std::shared_ptr<TraceViewModel> m_model; // shared: a stop under way outlives the window
    TraceWindow* m_window = nullptr;

private:
    bool m_stopped = false;
};

} // namespace orvek

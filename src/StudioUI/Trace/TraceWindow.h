#pragma once
// The content of every trace window, live or from a document, over one trace model: the filter
// bar, the row filters, the mode bar, the events or query groups over the details pane and the
// status bar, with the file actions in the toolbar and, for a live trace, the capture controls and
// the first-run flow (the goal at once, else the goal picker). Closing it stops the trace.

#include "StudioUI/Trace/TraceWindowContext.h"

#include <QWidget>

#include <functional>

namespace orvek {

class TraceViewModel;

class TraceWindow : public QWidget {
    Q_OBJECT
public:
    // `onCloseWindow` closes the window (cancelling the first goal picker or properties sheet).
    TraceWindow(TraceViewModel& model, bool startsWithGoal, std::function<void()> onCloseWindow,
                TraceWindowContext context, QWidget* parent = nullptr);
    ~TraceWindow() override;

    TraceViewModel& model() const { return m_model; }

private:
    TraceViewModel& m_model;
    bool m_startsWithGoal = false;
    std::function<void()> m_onCloseWindow;
    TraceWindowContext m_context;
};

} // namespace orvek

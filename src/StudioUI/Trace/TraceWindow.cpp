#include "StudioUI/Trace/TraceWindow.h"

#include "AppLogic/Trace/TraceViewModel.h"

namespace orvek {

TraceWindow::TraceWindow(TraceViewModel& model, bool startsWithGoal, std::function<void()> onCloseWindow,
                         TraceWindowContext context, QWidget* parent)
    : QWidget(parent)
    , m_model(model)
    , m_startsWithGoal(startsWithGoal)
    , m_onCloseWindow(std::move(onCloseWindow))
    , m_context(std::move(context)) {}

TraceWindow::~TraceWindow() = default;

} // namespace orvek

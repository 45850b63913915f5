#include "StudioUI/Trace/TraceStatusBar.h"

#include "AppLogic/Trace/TraceViewModel.h"

namespace orvek {

TraceStatusBar::TraceStatusBar(TraceViewModel& model, QWidget* parent)
    : QWidget(parent)
    , m_model(model) {}

TraceStatusBar::~TraceStatusBar() = default;

} // namespace orvek

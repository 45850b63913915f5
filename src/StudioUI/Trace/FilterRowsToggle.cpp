#include "StudioUI/Trace/FilterRowsToggle.h"

#include "AppLogic/Trace/TraceViewModel.h"

namespace orvek {

FilterRowsToggle::FilterRowsToggle(TraceViewModel& model, QWidget* parent)
    : QToolButton(parent)
    , m_model(model) {
    setCheckable(true);
}

FilterRowsToggle::~FilterRowsToggle() = default;

} // namespace orvek

#include "StudioUI/Trace/FilterChips.h"

#include "AppLogic/Trace/TraceViewModel.h"

namespace orvek {

FilterChips::FilterChips(TraceViewModel& model, QWidget* parent)
    : QWidget(parent)
    , m_model(model) {}

FilterChips::~FilterChips() = default;

void FilterChips::focusSearch() {}

} // namespace orvek

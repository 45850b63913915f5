#include "StudioUI/Trace/FilterRowsView.h"

#include "AppLogic/Trace/TraceViewModel.h"

namespace orvek {

FilterRowsView::FilterRowsView(TraceViewModel& model, QWidget* parent)
    : QWidget(parent)
    , m_model(model) {
    setVisible(false);
}

FilterRowsView::~FilterRowsView() = default;

void FilterRowsView::setExpanded(bool expanded) {
    m_expanded = expanded;
    setVisible(expanded);
}

} // namespace orvek

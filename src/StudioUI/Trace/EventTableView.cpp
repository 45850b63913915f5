#include "StudioUI/Trace/EventTableView.h"

#include "AppLogic/Trace/TraceViewModel.h"

namespace orvek {

EventTableView::EventTableView(TraceViewModel& model, QWidget* parent)
    : QTableView(parent)
    , m_model(model) {}

EventTableView::~EventTableView() = default;

} // namespace orvek

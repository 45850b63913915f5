/*
 * Hands its parent to QWidget; a non-null parent owns the row.
 */
#include "StudioUI/Monitor/OverviewCharts.h"

namespace orvek {

OverviewCharts::OverviewCharts(ActivityMonitorModel&, MonitorViewState&, QWidget* parent)
    : QWidget(parent) {}

} // namespace orvek

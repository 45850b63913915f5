/*
 * Hands its parent to QWidget; a non-null parent owns the section.
 */
#include "StudioUI/Monitor/ExpensiveQueriesSection.h"

namespace orvek {

ExpensiveQueriesSection::ExpensiveQueriesSection(ActivityMonitorModel&, MonitorViewState&, QWidget* parent)
    : QWidget(parent) {}

} // namespace orvek

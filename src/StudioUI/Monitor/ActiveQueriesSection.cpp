/*
 * Hands its parent to QWidget; a non-null parent owns the section.
 */
#include "StudioUI/Monitor/ActiveQueriesSection.h"

namespace orvek {

ActiveQueriesSection::ActiveQueriesSection(ActivityMonitorModel&, MonitorViewState&, QWidget* parent)
    : QWidget(parent) {}

} // namespace orvek

/*
 * Hands its parent to QWidget; a non-null parent owns the section.
 */
#include "StudioUI/Monitor/ProcessesSection.h"

namespace orvek {

ProcessesSection::ProcessesSection(ActivityMonitorModel&, MonitorViewState&, QWidget* parent)
    : QWidget(parent) {}

} // namespace orvek

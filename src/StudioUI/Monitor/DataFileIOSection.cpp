/*
 * Hands its parent to QWidget; a non-null parent owns the section.
 */
#include "StudioUI/Monitor/DataFileIOSection.h"

namespace orvek {

DataFileIOSection::DataFileIOSection(ActivityMonitorModel&, MonitorViewState&, QWidget* parent)
    : QWidget(parent) {}

} // namespace orvek

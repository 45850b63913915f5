/*
 * Hands its parent to QWidget; a non-null parent owns the header.
 */
#include "StudioUI/Monitor/MonitorHeader.h"

namespace orvek {

MonitorHeader::MonitorHeader(ActivityMonitorModel&, MonitorViewState&, QWidget* parent)
    : QWidget(parent) {}

} // namespace orvek

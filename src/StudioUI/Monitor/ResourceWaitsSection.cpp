/*
 * Constructs a bare child widget, owned by its Qt parent when given one.
 */
#include "StudioUI/Monitor/ResourceWaitsSection.h"

namespace orvek {

ResourceWaitsSection::ResourceWaitsSection(ActivityMonitorModel&, MonitorViewState&, QWidget* parent)
    : QWidget(parent) {}

} // namespace orvek

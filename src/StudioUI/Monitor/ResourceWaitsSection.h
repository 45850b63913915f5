#pragma once
// The activity monitor's Resource Waits section: waits by category since the last refresh.

#include <QWidget>

namespace orvek {

class ActivityMonitorModel;
class MonitorViewState;

class ResourceWaitsSection : public QWidget {
    Q_OBJECT
public:
    ResourceWaitsSection(ActivityMonitorModel& model, MonitorViewState& state, QWidget* parent = nullptr);
};

} // namespace orvek

#pragma once
// The activity monitor's Active Expensive Queries section: requests running longer than a second.

#include <QWidget>

namespace orvek {

class ActivityMonitorModel;
class MonitorViewState;

class ActiveQueriesSection : public QWidget {
    Q_OBJECT
public:
    ActiveQueriesSection(ActivityMonitorModel& model, MonitorViewState& state, QWidget* parent = nullptr);
};

} // namespace orvek

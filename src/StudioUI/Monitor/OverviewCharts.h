#pragma once
// The activity monitor's overview row: four sparklines of the last five minutes.

#include <QWidget>

namespace orvek {

class ActivityMonitorModel;
class MonitorViewState;

class OverviewCharts : public QWidget {
    Q_OBJECT
public:
    OverviewCharts(ActivityMonitorModel& model, MonitorViewState& state, QWidget* parent = nullptr);
};

} // namespace orvek

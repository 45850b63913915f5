#pragma once
// The activity monitor window's header row: server, last refresh, interval, pause, refresh now.

#include <QWidget>

namespace orvek {

class ActivityMonitorModel;
class MonitorViewState;

class MonitorHeader : public QWidget {
    Q_OBJECT
public:
    MonitorHeader(ActivityMonitorModel& model, MonitorViewState& state, QWidget* parent = nullptr);
};

} // namespace orvek

#pragma once
// The activity monitor's Processes section: sessions, the selected statement and blocking chains.

#include <QWidget>

namespace orvek {

class ActivityMonitorModel;
class MonitorViewState;

class ProcessesSection : public QWidget {
    Q_OBJECT
public:
    ProcessesSection(ActivityMonitorModel& model, MonitorViewState& state, QWidget* parent = nullptr);
};

} // namespace orvek

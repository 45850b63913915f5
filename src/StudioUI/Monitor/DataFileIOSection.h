#pragma once
// The activity monitor's Data File I/O section: reads and writes per database file.

#include <QWidget>

namespace orvek {

class ActivityMonitorModel;
class MonitorViewState;

class DataFileIOSection : public QWidget {
    Q_OBJECT
public:
    DataFileIOSection(ActivityMonitorModel& model, MonitorViewState& state, QWidget* parent = nullptr);
};

} // namespace orvek

#pragma once
// The activity monitor's Recent Expensive Queries section: the costliest cached statements.

#include <QWidget>

namespace orvek {

class ActivityMonitorModel;
class MonitorViewState;

class ExpensiveQueriesSection : public QWidget {
    Q_OBJECT
public:
    ExpensiveQueriesSection(ActivityMonitorModel& model, MonitorViewState& state, QWidget* parent = nullptr);
};

} // namespace orvek

#pragma once
// The activity monitor's overview row: four sparklines of the last five minutes (processor time,
// waiting tasks, database I/O, batch requests), each with its latest value.

#include <QPointer>
#include <QWidget>

#include <array>

namespace orvek {

class ActivityMonitorModel;
class MonitorViewState;
class Sparkline;

class OverviewCharts : public QWidget {
    Q_OBJECT
public:
    static constexpr int rowHeight = 96;

    OverviewCharts(ActivityMonitorModel& model, MonitorViewState& state, QWidget* parent = nullptr);

    // In order: "% Processor Time", "Waiting Tasks", "Database I/O", "Batch Requests/sec".
    const std::array<Sparkline*, 4>& charts() const { return m_charts; }

private:
    void sync();

    QPointer<ActivityMonitorModel> m_model;
    std::array<Sparkline*, 4> m_charts{};
};

} // namespace orvek

#pragma once
// The activity monitor window's content once its model exists: the header row, a divider, and a
// scroll view holding the overview charts and the five sections, each in its frame with its row
// count and status. It owns the view state every part shares (never stored) and shows the one
// alert, titled "Activity Monitor", that the sections' actions report through. Main thread only.

#include <QMessageBox>
#include <QPointer>
#include <QSize>
#include <QString>
#include <QUuid>
#include <QWidget>

#include <memory>
#include <vector>

class QScrollArea;

namespace orvek {

class ActivityMonitorModel;
class ActiveQueriesSection;
class DataFileIOSection;
class ExpensiveQueriesSection;
class MonitorHeader;
class MonitorSectionFrame;
class MonitorViewState;
class OverviewCharts;
class ProcessesSection;
class ResourceWaitsSection;

class ActivityMonitorView : public QWidget {
    Q_OBJECT
public:
    static constexpr QSize minimumContentSize{900, 600};
    // "Activity Monitor — " and the server's name.
    static QString title(const QString& serverName);
    static QString alertTitle() { return QStringLiteral("Activity Monitor"); }

    ActivityMonitorView(ActivityMonitorModel& model, const QUuid& serverID, QWidget* parent = nullptr);
    ~ActivityMonitorView() override;

    ActivityMonitorModel& model() const { return m_model; }
    MonitorViewState& state() const { return *m_state; }

    MonitorHeader* header() const { return m_header; }
    OverviewCharts* charts() const { return m_charts; }
    QScrollArea* scrollArea() const { return m_scroll; }
    // The frames in window order: processes, waits, files, expensive, active.
    const std::vector<MonitorSectionFrame*>& frames() const { return m_frames; }
    MonitorSectionFrame* frame(const QString& key) const;
    // The alert while it is up (outside a test host); none otherwise.
    QMessageBox* alert() const { return m_alert; }

private:
    void sync();
    void showMessage();

    ActivityMonitorModel& m_model;
    MonitorViewState* m_state = nullptr;
    MonitorHeader* m_header = nullptr;
    OverviewCharts* m_charts = nullptr;
    QScrollArea* m_scroll = nullptr;
    std::vector<MonitorSectionFrame*> m_frames;
    QPointer<QMessageBox> m_alert;
};

} // namespace orvek

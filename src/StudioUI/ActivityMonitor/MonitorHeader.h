#pragma once
// The activity monitor window's header row: the server, when it was last refreshed, the production
// mark, and the refresh controls (interval, pause and resume, refresh now with Ctrl+R).

#include <QDateTime>
#include <QPointer>
#include <QWidget>

#include <optional>

class QComboBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QShortcut;

namespace orvek {

class ActivityMonitorModel;
class MonitorViewState;

class MonitorHeader : public QWidget {
    Q_OBJECT
public:
    MonitorHeader(ActivityMonitorModel& model, MonitorViewState& state, QWidget* parent = nullptr);

    // "Not refreshed yet", else "Last refreshed " and the time of day with seconds in the user's
    // locale, and " · paused" while paused.
    static QString lastRefreshedText(const std::optional<QDateTime>& lastRefreshed, bool paused);

    QLabel* serverLabel() const { return m_server; }
    QLabel* lastRefreshedLabel() const { return m_lastRefreshed; }
    QLabel* productionBadge() const { return m_production; }
    QProgressBar* spinner() const { return m_spinner; }
    QComboBox* intervalPicker() const { return m_interval; }
    QPushButton* pauseButton() const { return m_pause; }
    QPushButton* refreshButton() const { return m_refresh; }

protected:
    void changeEvent(QEvent* event) override;

private:
    void sync();
    void applyColours();
    void refreshNow();

    QPointer<ActivityMonitorModel> m_model;
    QLabel* m_symbol = nullptr;
    QLabel* m_server = nullptr;
    QLabel* m_lastRefreshed = nullptr;
    QLabel* m_production = nullptr;
    QProgressBar* m_spinner = nullptr;
    QComboBox* m_interval = nullptr;
    QPushButton* m_pause = nullptr;
    QPushButton* m_refresh = nullptr;
    QShortcut* m_refreshKey = nullptr;
};

} // namespace orvek

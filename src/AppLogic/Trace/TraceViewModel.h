#pragma once
// The model behind one trace window: the captured events in a bounded store, the revision the event
// grid reloads on (bumped at most once per throttle for arriving events), and what the grid and the
// query-groups view show of the events: the search, the row conditions (applied after a short
// pause), the noise rules shown, the visible columns, the view mode with its group focus, and the
// selected event. Changes of the row conditions, shown noise and columns are stored as the saved
// connection's last setup. Main thread.

#include "AppLogic/Environment/AppEnvironment.h"
#include "AppLogic/Environment/AppError.h"
#include "Persistence/SavedConnection.h"
#include "Persistence/TraceSetup.h"
#include "ProfilerCore/EventStore.h"

#include <QObject>

#include <expected>
#include <functional>
#include <map>
#include <optional>
#include <vector>

namespace orvek {

class TraceViewModel : public QObject {
    Q_OBJECT
public:
    enum class ViewMode { events, queries };
    // Delays an action; returns a function that cancels it if it has not run yet. Main thread.
    using Schedule = std::function<std::function<void()>(double seconds, std::function<void()> action)>;
    // Seconds on a monotonic clock.
    using Clock = std::function<double()>;

    static constexpr double filterDebounce = 0.25;

    // A live model of the saved connection: its last setup, else the default one, over an empty
    // store of that capacity. No schedule or clock: a main-thread timer and the monotonic clock.
    TraceViewModel(AppEnvironment env, SavedConnection connection, QString password, qsizetype capacity,
                   double throttle, Schedule schedule = {}, Clock clock = {}, QObject* parent = nullptr);
    ~TraceViewModel() override;

    const EventStore& store() const { return m_store; }
    qint64 revision() const { return m_revision; }
    const TraceSetup& setup() const { return m_setup; }
    const std::optional<SavedConnection>& connection() const { return m_connection; }
    const QString& title() const { return m_title; }
    double throttle() const { return m_throttle; }

    // --- Arriving events: into the store at once; the grid sees them with the next throttled bump.
    void appendEvents(std::vector<TraceEvent> events);

    // --- Search, row conditions, columns and noise.
    const QString& searchText() const { return m_searchText; }
    void setSearchText(const QString& text); // re-filters at once; never stored
    const std::vector<RowCondition>& rowFilters() const { return m_setup.rowFilters; }
    // The setup takes the list at once; the grid is filtered and the setup stored filterDebounce
    // after the last of a run of edits.
    void setRowFilters(std::vector<RowCondition> filters);
    void updateVisibleColumns(std::vector<Column> columns); // an empty list is ignored
    bool isNoiseShown(NoiseRule rule) const;
    void setNoise(NoiseRule rule, bool shown);
    void showAllNoise(bool shown);
    const std::map<NoiseRule, qsizetype>& noiseCounts() const { return m_store.noiseCounts(); }
    qsizetype hiddenNoiseCount() const { return m_store.hiddenNoise(); }

    // --- Query groups, focus and selection.
    ViewMode viewMode() const { return m_viewMode; }
    void setViewMode(ViewMode mode);
    QueryGroupSort querySort() const { return m_querySort; }
    void setQuerySort(QueryGroupSort sort);
    std::vector<QueryGroup> queryGroups() const { return m_store.queryGroups(m_querySort); }
    std::optional<QString> focusedQuery() const { return m_store.focusedGroup(); }
    // Shows only the group's events (in the event grid), or all again; clears the selection.
    void focus(const std::optional<QueryGroup>& group);
    const std::optional<qint64>& selectedEventID() const { return m_selectedEventID; }
    void setSelectedEventID(std::optional<qint64> id);
    // None once the selected event has left the store.
    std::optional<TraceEvent> selectedEvent() const;

    // The connection's last setup as stored now; none for a document or a deleted connection.
    std::expected<std::optional<TraceSetup>, AppError> savedLastSetup() const;

Q_SIGNALS:
    void storeChanged();
    void revisionChanged();
    void setupChanged();
    void searchTextChanged();
    void viewModeChanged();
    void querySortChanged();
    void selectedEventIDChanged();

private:
    void applyView();
    void saveLastSetup() const;
    void bumpNow();
    void scheduleBump();
    void setSetup(TraceSetup setup);

    AppEnvironment m_env;
    std::optional<SavedConnection> m_connection;
    QString m_password;
    double m_throttle = 0.25;
    Schedule m_schedule;
    Clock m_clock;

    EventStore m_store;
    qint64 m_revision = 0;
    std::optional<qint64> m_selectedEventID;
    QString m_searchText;
    std::function<void()> m_cancelFilterApply; // the debounced re-filter, while it waits
    ViewMode m_viewMode = ViewMode::events;
    QueryGroupSort m_querySort = QueryGroupSort::totalDuration;
    TraceSetup m_setup;
    QString m_title;
    std::function<void()> m_cancelBump; // while a throttled bump waits
    double m_lastBump = 0;
};

} // namespace orvek

#pragma once
// The model behind one trace window: a live capture of a saved connection (start, pause, resume,
// clear, stop, restart) or a trace document; the captured events in a bounded store, the revision the
// event grid reloads on (bumped at most once per throttle for arriving events), and what the grid and
// the query-groups view show of the events: the search, the row conditions (applied after a short
// pause), the noise rules shown, the visible columns, the view mode with its group focus, and the
// selected event. Changes of the row conditions, shown noise and columns are stored as the saved
// connection's last setup. Also the status bar's texts, saving as a trace document and exporting
// the visible rows. Main thread.

#include "AppLogic/Environment/AppEnvironment.h"
#include "AppLogic/Environment/AppError.h"
#include "Persistence/SavedConnection.h"
#include "Persistence/TraceSetup.h"
#include "ProfilerCore/EventStore.h"
#include "ProfilerCore/TraceExport.h"
#include "ProfilerCore/TraceFile.h"
#include "ProfilerCore/TraceSession.h"
#include "TextKit/TimeSource.h"

#include <QObject>
#include <QPointer>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <expected>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace orvek {

class TraceViewModel : public QObject {
    Q_OBJECT
public:
    enum class ViewMode { events, queries };

    // The capture state. Only `stopped` carries a message: the failure text, none for a normal end.
    struct State {
        enum class Kind { stopped, idle, starting, capturing, paused, viewing };
        Kind kind = Kind::idle;
        std::optional<QString> message;

        static State stopped(std::optional<QString> message = std::nullopt) {
            return {Kind::stopped, std::move(message)};
        }
        static State of(Kind kind) { return {kind, std::nullopt}; }
        bool operator==(const State&) const = default;
    };

    static constexpr double filterDebounce = 0.25;

    // A live model of the saved connection: its last setup, else the default one, over an empty
    // store of that capacity. No time source: the environment's.
    TraceViewModel(AppEnvironment env, SavedConnection connection, QString password, qsizetype capacity,
                   double throttle, std::shared_ptr<TimeSource> time = {}, QObject* parent = nullptr);
    // A document model: every event of the document in a store that holds them all (at least the
    // maximum-rows setting); it never captures.
    TraceViewModel(AppEnvironment env, TraceDocument document, QString title, std::optional<QString> filePath,
                   std::shared_ptr<TimeSource> time = {}, QObject* parent = nullptr);
    // A document model over a store made with documentStore (off the main thread, for a large
    // document); `document` gives the header and the reader's marks, its events are not read.
    TraceViewModel(AppEnvironment env, const TraceDocument& document, EventStore store, QString title,
                   std::optional<QString> filePath, std::shared_ptr<TimeSource> time = {},
                   QObject* parent = nullptr);
    // The store of a document model: the events in a store holding them all (at least `maxRows`),
    // tagged and filtered by the header's setup. A pure function, safe on any thread.
    static EventStore documentStore(std::vector<TraceEvent>&& events, const TraceFileHeader& header,
                                    qsizetype maxRows);
    // The maximum-rows setting a store is made with. Main thread.
    static qsizetype maxRowsSetting();
    ~TraceViewModel() override;

    const EventStore& store() const { return m_store; }
    qint64 revision() const { return m_revision; }
    const TraceSetup& setup() const { return m_setup; }
    const std::optional<SavedConnection>& connection() const { return m_connection; }
    const QString& title() const { return m_title; }
    const std::optional<QString>& filePath() const { return m_filePath; }
    double throttle() const { return m_throttle; }
    // The clocks and timers the model reads; its views wait by them too.
    const std::shared_ptr<TimeSource>& time() const { return m_time; }

    // --- Capture.
    const State& state() const { return m_state; }
    bool isRunning() const;
    const std::vector<TraceEvent>& pending() const { return m_pending; }
    qsizetype pendingWhilePaused() const { return qsizetype(m_pending.size()); }
    qsizetype droppedWhilePaused() const { return m_droppedWhilePaused; }
    qint64 serverDropped() const { return m_serverDropped; }
    bool readerLostEvents() const { return m_readerLostEvents; }
    const std::optional<QString>& fileLocation() const { return m_fileLocation; }
    const std::optional<QString>& sessionName() const { return m_sessionName; }
    qint64 skippedEvents() const { return m_skippedEvents; }
    bool truncatedAtLimit() const { return m_truncatedAtLimit; }

    // Stops a running capture, takes the setup, empties the model and captures with that setup. A
    // start still under way is waited for, so the new setup's capture always begins. The setup is
    // not stored. Nothing for a document model.
    QCoro::Task<> restart(TraceSetup setup);
    // Captures with the current setup; nothing while running or for a document model.
    QCoro::Task<> start();
    // Returns once the model has stopped; while starting, once the session was asked to stop (the
    // start then ends the capture). A start still waiting for the keyring stops at once.
    QCoro::Task<> stop();
    void pause();  // capturing only; arriving events then wait in pending()
    void resume(); // paused only; the waiting events go into the store
    void clear();  // any state; the capture goes on

    // One update of the session's stream. Events arriving while paused wait, at most the store's
    // capacity of them: the oldest beyond it are dropped and counted.
    void handle(TraceUpdate update);
    // Arriving events: into the store (or pending() while paused); the grid sees them with the next
    // throttled bump.
    void appendEvents(std::vector<TraceEvent> events);
    // A document read while its window shows it: the events read join the store, which the grid
    // shows with the next throttled bump; they are the file's, so none of them is unsaved.
    void appendRead(std::vector<TraceEvent>&& events);

    // "1,234,567": a comma before every group of three digits, whatever the locale.
    static QString grouped(qint64 number);

    // --- Status, saving and export.
    // The status bar's items in display order.
    QStringList statusItems() const;
    // Every stored event, then those waiting while paused, oldest first, whatever the view shows.
    TraceDocument makeDocument() const;
    // Encodes off the main thread and replaces the file at once, owner-only (it holds whole
    // statements); then the model's file is that one and its title the file's base name.
    QCoro::Task<std::expected<void, AppError>> save(QString path);
    // The visible rows in view order, the visible columns in order; title and file stay.
    QCoro::Task<std::expected<void, AppError>> exportTo(QString path, ExportFormat format);
    // Events arrived since the last successful save that no file holds yet: closing the window or
    // quitting asks before they go. A document read from a file has none; clearing the events, or
    // a restart that empties the store, leaves none.
    bool hasUnsavedEvents() const;
    // The events held now, stored and waiting while paused.
    qsizetype heldEventCount() const { return m_store.count() + qsizetype(m_pending.size()); }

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
    void stateChanged();
    void statusChanged(); // pending, dropped counts, reader loss, session name, file location
    void titleChanged();
    void storeChanged();
    void revisionChanged();
    void setupChanged();
    void searchTextChanged();
    void viewModeChanged();
    void querySortChanged();
    void selectedEventIDChanged();
    void consumerEnded(); // the stream of a capture was read to its end

private:
    struct Consumer;
    static QCoro::Task<> consume(QPointer<TraceViewModel> self, TraceUpdateStream stream,
                                 std::shared_ptr<Consumer> consumer);
    void setState(State state);
    void finish(State final);
    void flushPending();
    void applyView();
    void saveLastSetup() const;
    void bumpNow();
    void scheduleBump();
    void setSetup(TraceSetup setup);

    AppEnvironment m_env;
    std::optional<SavedConnection> m_connection;
    QString m_password;
    double m_throttle = 0.25;
    std::shared_ptr<TimeSource> m_time;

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

    State m_state;
    std::optional<QString> m_filePath;
    std::vector<TraceEvent> m_pending;
    qsizetype m_droppedWhilePaused = 0;
    qint64 m_serverDropped = 0;
    bool m_readerLostEvents = false;
    std::optional<QString> m_fileLocation;
    std::optional<QString> m_sessionName;
    qint64 m_skippedEvents = 0;
    bool m_truncatedAtLimit = false;
    qint64 m_documentEventCount = 0; // the events the document's file holds, read or not
    bool m_stopRequested = false;
    quint64 m_startAttempt = 0;  // a start waiting for the keyring gives up once this moves on
    quint64 m_arrivals = 0;      // bumped by every batch of arriving events
    quint64 m_savedArrivals = 0; // the arrivals the last successful save held
    std::shared_ptr<TraceSessionProtocol> m_session;
    std::shared_ptr<Consumer> m_consumer;
};

} // namespace orvek

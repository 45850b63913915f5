#include "AppLogic/Trace/TraceViewModel.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QTimer>

#include <algorithm>

namespace orvek {

namespace {

// The default schedule: a single-shot timer on the main thread, cancelled by deleting it.
std::function<void()> mainThreadSchedule(double seconds, std::function<void()> action) {
    auto* timer = new QTimer();
    timer->setSingleShot(true);
    QPointer<QTimer> guard(timer);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, action = std::move(action)] {
        action();
        timer->deleteLater();
    });
    timer->start(int(std::max(0.0, seconds) * 1000));
    return [guard] {
        if (guard) guard->deleteLater();
    };
}

double monotonicSeconds() {
    static const QElapsedTimer started = [] {
        QElapsedTimer timer;
        timer.start();
        return timer;
    }();
    return double(started.nsecsElapsed()) / 1e9;
}

} // namespace

TraceViewModel::TraceViewModel(AppEnvironment env, SavedConnection connection, QString password,
                               qsizetype capacity, double throttle, Schedule schedule, Clock clock,
                               QObject* parent)
    : QObject(parent)
    , m_env(std::move(env))
    , m_connection(std::move(connection))
    , m_password(std::move(password))
    , m_throttle(throttle)
    , m_schedule(schedule ? std::move(schedule) : Schedule(&mainThreadSchedule))
    , m_clock(clock ? std::move(clock) : Clock(&monotonicSeconds))
    , m_store(capacity)
    , m_setup(m_connection->lastSetup.value_or(TraceSetup::defaultSetup()))
    , m_title(m_connection->name) {
    m_lastBump = m_clock() - 60; // the first arriving events are shown at once
    m_store.setNoiseHidden(m_setup.hiddenNoise());
}

TraceViewModel::~TraceViewModel() {
    if (m_cancelFilterApply) m_cancelFilterApply();
    if (m_cancelBump) m_cancelBump();
}

// --- Revision.

void TraceViewModel::bumpNow() {
    ++m_revision;
    m_lastBump = m_clock();
    Q_EMIT revisionChanged();
}

void TraceViewModel::scheduleBump() {
    if (m_cancelBump) return; // one bump already waits
    const double wait = std::max(0.0, m_throttle - (m_clock() - m_lastBump));
    QPointer<TraceViewModel> self(this);
    m_cancelBump = m_schedule(wait, [self] {
        if (!self) return;
        self->m_cancelBump = nullptr;
        self->bumpNow();
    });
}

void TraceViewModel::appendEvents(std::vector<TraceEvent> events) {
    if (events.empty()) return;
    m_store.append(std::move(events));
    Q_EMIT storeChanged();
    scheduleBump();
}

// --- Search, row conditions, columns and noise.

void TraceViewModel::setSetup(TraceSetup setup) {
    if (setup == m_setup) return;
    m_setup = std::move(setup);
    Q_EMIT setupChanged();
}

void TraceViewModel::applyView() {
    m_store.setView(m_searchText, m_setup.rowFilters, m_setup.visibleColumns, m_setup.hiddenNoise());
    Q_EMIT storeChanged();
    bumpNow();
}

void TraceViewModel::setSearchText(const QString& text) {
    if (text == m_searchText) return;
    m_searchText = text;
    Q_EMIT searchTextChanged();
    applyView();
}

void TraceViewModel::setRowFilters(std::vector<RowCondition> filters) {
    if (filters == m_setup.rowFilters) return;
    TraceSetup changed = m_setup;
    changed.rowFilters = std::move(filters);
    setSetup(std::move(changed));
    if (auto cancel = std::exchange(m_cancelFilterApply, nullptr)) cancel();
    QPointer<TraceViewModel> self(this);
    m_cancelFilterApply = m_schedule(filterDebounce, [self] {
        if (!self) return;
        self->m_cancelFilterApply = nullptr;
        self->applyView();
        self->saveLastSetup();
    });
}

void TraceViewModel::updateVisibleColumns(std::vector<Column> columns) {
    if (columns.empty() || columns == m_setup.visibleColumns) return;
    TraceSetup changed = m_setup;
    changed.visibleColumns = std::move(columns);
    setSetup(std::move(changed));
    applyView();
    saveLastSetup();
}

bool TraceViewModel::isNoiseShown(NoiseRule rule) const {
    return m_setup.shownNoise.contains(rule);
}

void TraceViewModel::setNoise(NoiseRule rule, bool shown) {
    TraceSetup changed = m_setup;
    if (shown)
        changed.shownNoise.insert(rule);
    else
        changed.shownNoise.erase(rule);
    setSetup(std::move(changed));
    applyView(); // also when nothing changed
    saveLastSetup();
}

void TraceViewModel::showAllNoise(bool shown) {
    TraceSetup changed = m_setup;
    changed.shownNoise = shown ? NoiseRules::defaultHidden() : std::set<NoiseRule>{};
    setSetup(std::move(changed));
    applyView();
    saveLastSetup();
}

// --- Query groups, focus and selection.

void TraceViewModel::setViewMode(ViewMode mode) {
    if (mode == m_viewMode) return;
    m_viewMode = mode;
    Q_EMIT viewModeChanged();
}

void TraceViewModel::setQuerySort(QueryGroupSort sort) {
    if (sort == m_querySort) return;
    m_querySort = sort;
    Q_EMIT querySortChanged();
}

void TraceViewModel::focus(const std::optional<QueryGroup>& group) {
    m_store.setGroupFocus(group ? std::optional(group->key) : std::nullopt);
    Q_EMIT storeChanged();
    if (group) setViewMode(ViewMode::events); // the grid shows the group's events
    setSelectedEventID(std::nullopt);
    bumpNow();
}

void TraceViewModel::setSelectedEventID(std::optional<qint64> id) {
    if (id == m_selectedEventID) return;
    m_selectedEventID = id;
    Q_EMIT selectedEventIDChanged();
}

std::optional<TraceEvent> TraceViewModel::selectedEvent() const {
    if (!m_selectedEventID) return std::nullopt;
    const TraceEvent* event = m_store.event(*m_selectedEventID);
    return event ? std::optional(*event) : std::nullopt;
}

// --- The connection's last setup.

// Failures are silent: the view keeps the new settings either way.
void TraceViewModel::saveLastSetup() const {
    if (!m_connection || !m_env.connectionStore) return;
    auto connections = m_env.connectionStore->load();
    if (!connections) return;
    const auto it = std::find_if(connections->begin(), connections->end(),
                                 [this](const SavedConnection& c) { return c.id == m_connection->id; });
    if (it == connections->end()) return; // deleted meanwhile
    it->lastSetup = m_setup;
    (void)m_env.connectionStore->save(*connections);
}

std::expected<std::optional<TraceSetup>, AppError> TraceViewModel::savedLastSetup() const {
    if (!m_connection || !m_env.connectionStore) return std::nullopt;
    auto connections = m_env.connectionStore->load();
    if (!connections) return std::unexpected(connections.error());
    for (const SavedConnection& c : *connections)
        if (c.id == m_connection->id) return c.lastSetup;
    return std::nullopt;
}

} // namespace orvek

/*
 * Turns a session's update stream, or an opened document, into a bounded event store plus signals
 * that the grid follows. start() fetches the password, makes and registers a session, then lets
 * consume() feed each update to handle(), which appends to the store or, while paused, to
 * m_pending. Arriving events reach the grid through scheduleBump(), while actions of the user call
 * bumpNow() directly. A capture ends in finish(), whichever of the stream, stop() or a failed
 * start gets there first. Coroutines and timers hold the model through a QPointer and test it
 * after a wait before they touch members again.
 */
#include "AppLogic/Trace/TraceViewModel.h"

#include "AppLogic/Async/OffMainThread.h"
#include "AppLogic/Async/SignalWait.h"
#include "AppLogic/Environment/SavedPassword.h"
#include "AppLogic/Settings/AppSettings.h"
#include "AppLogic/Trace/TraceRegistry.h"
#include "Persistence/AtomicFile.h"
#include "Persistence/ExportFile.h"
#include "Persistence/UserDefaults.h"

#include <QDateTime>
#include <QFileInfo>
#include <QPointer>

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace orvek {

// The end of one capture's stream reader, shared by the reader and the model.
struct TraceViewModel::Consumer {
    // Set once, when the reader leaves its loop. start() makes a new Consumer for each capture, so
    // a late reader of an earlier capture can't mark the current one as ended.
    bool done = false;
};

namespace {

// A free coroutine, so the registry's closure may be released while the stop runs.
QCoro::Task<> stopSession(std::shared_ptr<TraceSessionProtocol> session) {
    // The by-value parameter lives in the coroutine's frame and keeps the session alive until its
    // stop has returned, even if finish() drops the model's reference and the registry entry in
    // between.
    auto stopping = session->stop();
    co_await stopping;
}

} // namespace

// The initializers read m_connection and m_env, not the parameters, which are already moved from.
// That relies on the declaration order in the class: m_env before m_time, and m_connection before
// m_setup and m_title.
TraceViewModel::TraceViewModel(AppEnvironment env, SavedConnection connection, QString password,
                               qsizetype capacity, double throttle, std::shared_ptr<TimeSource> time,
                               QObject* parent)
    : QObject(parent)
    , m_env(std::move(env))
    , m_connection(std::move(connection))
    , m_password(std::move(password))
    , m_throttle(throttle)
    , m_time(time ? std::move(time) : m_env.timeSource())
    , m_store(capacity)
    , m_setup(m_connection->lastSetup.value_or(TraceSetup::defaultSetup()))
    , m_title(m_connection->name) {
    m_lastBump = m_time->monotonicSeconds() - 60; // the first arriving events are shown at once
    // Set before any event arrives. start() passes no noise to setView and relies on the rules set
    // here or by a later applyView().
    m_store.setNoiseHidden(m_setup.hiddenNoise());
}

// The document is bound by const reference while its events are moved into the store, so the
// delegated constructor still finds the header, the skipped count and the truncation mark intact,
// but no events.
TraceViewModel::TraceViewModel(AppEnvironment env, TraceDocument document, QString title,
                               std::optional<QString> filePath, std::shared_ptr<TimeSource> time,
                               QObject* parent)
    : TraceViewModel(std::move(env), document,
                     documentStore(std::move(document.events), document.header, maxRowsSetting()),
                     std::move(title), std::move(filePath), std::move(time), parent) {}

// m_connection stays empty here, and that is what makes start(), restart() and saveLastSetup()
// return at once for a document. The state starts as viewing, which isRunning() doesn't count, so
// stop() does nothing either.
TraceViewModel::TraceViewModel(AppEnvironment env, const TraceDocument& document, EventStore store,
                               QString title, std::optional<QString> filePath,
                               std::shared_ptr<TimeSource> time, QObject* parent)
    : QObject(parent)
    , m_env(std::move(env))
    , m_throttle(0.25)
    , m_time(time ? std::move(time) : m_env.timeSource())
    , m_store(std::move(store))
    , m_setup(document.header.setup.value_or(TraceSetup::defaultSetup()))
    , m_title(std::move(title))
    , m_state(State::of(State::Kind::viewing))
    , m_filePath(std::move(filePath))
    , m_sessionName(document.header.sessionName)
    , m_skippedEvents(document.skippedEvents)
    , m_truncatedAtLimit(document.truncated)
    , m_documentEventCount(document.header.eventCount) {
    // Puts the last bump far enough back that the first batch from appendRead() is shown without a
    // throttle wait: 0.25 - 60 is negative, so scheduleBump() waits 0.
    m_lastBump = m_time->monotonicSeconds() - 60;
}

EventStore TraceViewModel::documentStore(std::vector<TraceEvent>&& events, const TraceFileHeader& header,
                                         qsizetype maxRows) {
    // The events move into the store, which keeps the list itself: no second copy of them is made.
    EventStore store(std::max(qsizetype(events.size()), maxRows));
    // A document whose header has no setup is shown with the default one, the same choice the
    // constructor makes for m_setup, so the store's view and the model's setup agree.
    const TraceSetup setup = header.setup.value_or(TraceSetup::defaultSetup());
    // The capacity was computed from events.size() above, before this move empties the list. With
    // 5,000 events and maxRows 1,000 the store holds 5,000, so the document's own events all fit.
    store.append(std::move(events));
    store.setView(QString(), setup.rowFilters, setup.visibleColumns, setup.hiddenNoise());
    return store;
}

// Reads the setting at each call. A changed limit therefore applies to the next document or
// restart(), not to a store that already exists.
qsizetype TraceViewModel::maxRowsSetting() {
    return qsizetype(AppSettings::maxRows(UserDefaults::standard()));
}

TraceViewModel::~TraceViewModel() {
    // Cancels the timers still waiting. Their callbacks also test a QPointer, so one that runs
    // after the model is gone does nothing.
    if (m_cancelFilterApply) m_cancelFilterApply();
    if (m_cancelBump) m_cancelBump();
}

// --- Revision.

void TraceViewModel::bumpNow() {
    // The revision and the time are updated before the signal, so a slot that reads revision() or
    // causes another scheduleBump() sees the new values. A bump already scheduled is left waiting
    // and still fires.
    ++m_revision;
    m_lastBump = m_time->monotonicSeconds();
    Q_EMIT revisionChanged();
}

void TraceViewModel::scheduleBump() {
    if (m_cancelBump) return; // one bump already waits
    // Waits out what is left of the throttle. With a throttle of 0.25 and the last bump 0.1 s ago
    // the wait is 0.15 s; after 2 s it is 0.
    const double wait = std::max(0.0, m_throttle - (m_time->monotonicSeconds() - m_lastBump));
    QPointer<TraceViewModel> self(this);
    m_cancelBump = m_time->schedule(wait, [self] {
        if (!self) return;
        // Emptied before bumpNow(), because a set canceller means a bump is waiting. Left set, it
        // would make every later scheduleBump() return early, and arriving events would no longer
        // reach the grid by themselves.
        self->m_cancelBump = nullptr;
        self->bumpNow();
    });
}

void TraceViewModel::appendEvents(std::vector<TraceEvent> events) {
    if (events.empty()) return;
    handle(TraceUpdate::eventsOf(std::move(events)));
}

// Goes around handle(), so m_arrivals doesn't move and hasUnsavedEvents() stays false for events
// that came from the file.
void TraceViewModel::appendRead(std::vector<TraceEvent>&& events) {
    if (events.empty()) return;
    m_store.append(std::move(events));
    Q_EMIT storeChanged();
    scheduleBump();
}

QString TraceViewModel::grouped(qint64 number) {
    // The magnitude as unsigned, so the lowest value has one too.
    const quint64 magnitude = number < 0 ? quint64(0) - quint64(number) : quint64(number);
    // For the lowest qint64 the unsigned subtraction gives 9223372036854775808, which has no
    // signed counterpart; negating the signed value would overflow.
    const QString digits = QString::number(magnitude);
    QString text;
    text.reserve(digits.size() + digits.size() / 3 + 1);
    if (number < 0) text += u'-';
    for (qsizetype i = 0; i < digits.size(); ++i) {
        // A comma goes in where the digits left are a multiple of three. For 1234567 that is at i
        // = 1 (6 left) and i = 4 (3 left), giving 1,234,567; i > 0 keeps 123456 from starting with
        // a comma.
        if (i > 0 && (digits.size() - i) % 3 == 0) text += u',';
        text += digits[i];
    }
    return text;
}

// --- Capture.

bool TraceViewModel::isRunning() const {
    using K = State::Kind;
    // Starting counts as running, so a second start() is refused while the first still waits for
    // its password or session, and finish() can end a start that failed.
    return m_state.kind == K::starting || m_state.kind == K::capturing || m_state.kind == K::paused;
}

void TraceViewModel::setState(State state) {
    // The comparison includes the message, so two stops with different failure texts count as a
    // change. An equal state emits nothing.
    if (state == m_state) return;
    m_state = std::move(state);
    Q_EMIT stateChanged();
}

void TraceViewModel::flushPending() {
    if (m_pending.empty()) return;
    // The exchange empties m_pending before the signals go out, so a slot that reads
    // pendingWhilePaused() sees 0 and no event is both stored and waiting.
    m_store.append(std::exchange(m_pending, {}));
    Q_EMIT storeChanged();
    Q_EMIT statusChanged();
}

void TraceViewModel::handle(TraceUpdate update) {
    switch (update.kind) {
    case TraceUpdate::Kind::events:
        if (update.events.empty()) return;
        // Counts batches, not events. hasUnsavedEvents() just compares this with the count at the
        // last save, so an empty batch must return before it gets here.
        ++m_arrivals;
        if (m_state.kind == State::Kind::paused) {
            m_pending.insert(m_pending.end(), std::make_move_iterator(update.events.begin()),
                             std::make_move_iterator(update.events.end()));
            // The waiting list is bounded like the store. With a capacity of 1,000 and 900
            // waiting, a batch of 300 makes 1,200, so the 200 oldest are erased from the front and
            // added to the dropped count.
            const qsizetype overflow = qsizetype(m_pending.size()) - m_store.capacity();
            if (overflow > 0) {
                m_pending.erase(m_pending.begin(), m_pending.begin() + overflow);
                m_droppedWhilePaused += overflow;
            }
            Q_EMIT statusChanged();
        } else {
            m_store.append(std::move(update.events));
            Q_EMIT storeChanged();
        }
        // Also reached while paused: the revision then moves although the store has not changed.
        scheduleBump();
        return;
    case TraceUpdate::Kind::serverDropped:
        if (m_serverDropped == update.serverDropped) return;
        // The value replaces the earlier one and is not added to it.
        m_serverDropped = update.serverDropped;
        Q_EMIT statusChanged();
        return;
    case TraceUpdate::Kind::fileLocation:
        if (m_fileLocation == update.fileLocation) return;
        m_fileLocation = update.fileLocation;
        Q_EMIT statusChanged();
        return;
    case TraceUpdate::Kind::stopped:
        // A stream that reports its own end takes the same way out as stop(). If stop() is waiting
        // at that moment, its later finish() finds the capture no longer running.
        finish(State::stopped(update.message));
        return;
    case TraceUpdate::Kind::readerLostEvents:
        if (m_readerLostEvents) return;
        m_readerLostEvents = true;
        Q_EMIT statusChanged();
        return;
    }
}

void TraceViewModel::finish(State final) {
    if (!isRunning()) return; // a second end (an update and a stop) changes nothing
    flushPending();           // the waiting events are kept, before the state changes
    setState(std::move(final));
    // The name itself is kept after the end: the status bar still shows it and makeDocument()
    // writes it into the header.
    if (m_sessionName) TraceRegistry::shared().unregister(*m_sessionName);
    // An empty m_session tells a stop() or start() still awaiting this session that the capture
    // has already ended, since they compare the two before calling finish().
    m_session.reset();
    bumpNow();
}

// Static and given everything by value, so the coroutine's frame owns the stream and the reader
// mark and does not depend on the model's lifetime.
QCoro::Task<> TraceViewModel::consume(QPointer<TraceViewModel> self, TraceUpdateStream stream,
                                      std::shared_ptr<Consumer> consumer) {
    for (;;) {
        auto next = stream.next();
        std::optional<TraceUpdate> update = co_await next;
        if (!update || !self) break; // a released model only stops reading
        self->handle(std::move(*update));
    }
    // Set before the signal: stop() tests the flag again when consumerEnded wakes it and would go
    // on waiting if it were still false.
    consumer->done = true;
    if (self) Q_EMIT self->consumerEnded();
}

QCoro::Task<> TraceViewModel::start() {
    if (isRunning() || !m_connection) co_return;
    QPointer<TraceViewModel> self(this);
    // Entered before the first wait, so a start() called meanwhile returns at the check above and
    // stop() sees a start to end.
    setState(State::of(State::Kind::starting));
    m_stopRequested = false;
    m_serverDropped = 0;
    m_readerLostEvents = false;
    m_fileLocation.reset();
    m_store.setView(m_searchText, m_setup.rowFilters, m_setup.visibleColumns); // noise stays
    Q_EMIT storeChanged();

    // Read again at each start (the user may have changed it), on the password thread: a locked
    // keyring's unlock prompt holds up this start only, and a stop meanwhile ends it (its late answer
    // then starts nothing). A store that fails stops here; one that holds none leaves the password
    // the window was opened with, and stops here when it was given none.
    const quint64 attempt = ++m_startAttempt;
    auto fetching = SavedPassword::fetch(
        m_env, m_connection->id, m_password.isEmpty() ? std::nullopt : std::optional<QString>(m_password));
    const auto password = co_await std::move(fetching);
    // The model may be gone, or stop() may have moved the attempt on. If attempt 3 waits and
    // stop() makes it 4, the answer for 3 returns here, even when a new start() has since put the
    // state back to starting.
    if (!self || self->m_startAttempt != attempt || self->m_state.kind != State::Kind::starting) co_return;
    if (!password) {
        finish(State::stopped(userMessage(AppError(password.error()))));
        bumpNow();
        co_return;
    }
    const ConnectionConfig config = m_connection->config(*password, m_env.installID, false);
    std::shared_ptr<TraceSessionProtocol> session =
        m_env.makeTrace ? m_env.makeTrace(config, m_setup, m_env.installID) : nullptr;
    if (!session) { // an environment without traces
        finish(State::stopped(u"Traces aren't available here."_s));
        co_return;
    }
    // From here on stop() asks the session itself; before this line it ends the start without one.
    m_session = session;
    m_sessionName = session->sessionName();
    Q_EMIT statusChanged();
    // The closure holds the session, not the model.
    TraceRegistry::shared().registerStop(*m_sessionName, [session] { return stopSession(session); });

    // The stop was registered before this, so stopAll() also reaches a session that is still
    // starting.
    auto starting = session->start();
    TraceStartResult started = co_await starting;
    if (!self) co_return;
    if (!started) {
        finish(State::stopped(userMessage(toAppError(started.error()))));
        bumpNow();
        co_return;
    }
    if (m_stopRequested) { // stop() came while the session started
        // stop() has returned or still waits for its own request; the state is left to this
        // coroutine, which asks the now started session to stop and then finishes.
        auto stopping = session->stop();
        co_await stopping;
        if (!self) co_return;
        if (m_session == session) finish(State::stopped());
        co_return;
    }
    // Set before consume(), which runs at once up to its first wait. A stopped update handled
    // there calls finish(), and setting capturing afterwards would bring an ended capture back to
    // life.
    setState(State::of(State::Kind::capturing));
    auto consumer = std::make_shared<Consumer>();
    m_consumer = consumer;
    consume(self, std::move(*started), consumer); // runs on by itself; the task is not kept
    bumpNow();
}

QCoro::Task<> TraceViewModel::stop() {
    if (!isRunning()) co_return;
    if (!m_session) {
        // The start still waits for the keyring: nothing reached the server, so the stop is done here.
        ++m_startAttempt;
        // Raising the attempt first makes the password's late answer return without effect, so
        // finish() can report the stop now.
        finish(State::stopped());
        co_return;
    }
    QPointer<TraceViewModel> self(this);
    const std::shared_ptr<TraceSessionProtocol> session = m_session;
    if (m_state.kind == State::Kind::starting) {
        // Set before the wait below, so start() finds the request when its session answers. The
        // state may still be starting when this call returns, which is why restart() loops.
        m_stopRequested = true; // start() completes the stop
        auto stopping = session->stop();
        co_await stopping;
        co_return;
    }
    auto stopping = session->stop();
    co_await stopping;
    if (!self) co_return;
    // The session ends its stream when it stops; every update sent before is handled first.
    const std::shared_ptr<Consumer> consumer = m_consumer;
    // consumerEnded is one signal for all captures of this model, so an emission may belong to
    // another reader. The loop trusts the flag of this capture's Consumer and waits again while it
    // is false.
    while (consumer && !consumer->done) {
        auto ended = nextEmission(this, &TraceViewModel::consumerEnded);
        co_await std::move(ended);
        if (!self) co_return;
    }
    // False when a stopped update has already ended this capture, or when a new one began during
    // the wait; ending that one here would be wrong.
    if (m_session == session) finish(State::stopped());
}

QCoro::Task<> TraceViewModel::restart(TraceSetup setup) {
    if (!m_connection) co_return;
    QPointer<TraceViewModel> self(this);
    // Stop what runs; a start under way only takes the stop request, so wait for it to end too.
    while (isRunning()) {
        // The first pass sends the stop request and the next passes wait for a state change.
        // Calling stop() again would only repeat the request without waiting for start() to
        // finish.
        if (m_state.kind == State::Kind::starting) {
            if (!m_stopRequested) {
                auto stopping = stop();
                co_await stopping;
            } else {
                auto changed = nextEmission(this, &TraceViewModel::stateChanged);
                co_await std::move(changed);
            }
        } else {
            auto stopping = stop();
            co_await stopping;
        }
        if (!self) co_return;
    }
    setSetup(std::move(setup));
    // A new store rather than clear(), so a changed row limit takes effect. It knows no noise
    // rules yet, so the view below passes them explicitly, which start() does not.
    m_store = EventStore(maxRowsSetting());
    m_store.setView(m_searchText, m_setup.rowFilters, m_setup.visibleColumns, m_setup.hiddenNoise());
    m_pending.clear();
    m_droppedWhilePaused = 0;
    setSelectedEventID(std::nullopt);
    Q_EMIT storeChanged();
    Q_EMIT statusChanged();
    auto starting = start();
    co_await starting;
}

void TraceViewModel::pause() {
    // A capture still starting can't be paused, and the call is not remembered for later.
    if (m_state.kind == State::Kind::capturing) setState(State::of(State::Kind::paused));
}

void TraceViewModel::resume() {
    if (m_state.kind != State::Kind::paused) return;
    setState(State::of(State::Kind::capturing));
    flushPending();
    // Shows the events that waited at once, without the throttle. The count dropped while paused
    // stays in the status until clear() or restart().
    bumpNow();
}

void TraceViewModel::clear() {
    // m_arrivals is left alone: with no events held, hasUnsavedEvents() is already false, and the
    // next batch makes it true again.
    m_store.clear();
    m_pending.clear();
    m_droppedWhilePaused = 0;
    setSelectedEventID(std::nullopt);
    Q_EMIT storeChanged();
    Q_EMIT statusChanged();
    bumpNow();
}

// --- Status, saving and export.

QStringList TraceViewModel::statusItems() const {
    QStringList items;
    switch (m_state.kind) {
    case State::Kind::stopped:
        items << (m_state.message ? u"\u25A0 Stopped: "_s + *m_state.message : u"\u25A0 Stopped"_s);
        break;
    case State::Kind::idle:
        items << u"Not started"_s;
        break;
    case State::Kind::starting:
        items << u"Starting\u2026"_s;
        break;
    case State::Kind::capturing:
        items << u"\u25CF Capturing"_s;
        break;
    case State::Kind::paused:
        items << u"\u275A\u275A Paused \u2014 "_s + grouped(pendingWhilePaused()) + u" new events waiting"_s;
        break;
    case State::Kind::viewing:
        items << u"Opened file"_s;
        break;
    }
    items << grouped(m_store.totalCaptured()) + u" events \u00B7 "_s + grouped(m_store.visibleCount()) +
                 u" shown"_s;
    if (m_serverDropped > 0) items << u"Server dropped "_s + grouped(m_serverDropped) + u" events"_s;
    // One figure for both kinds of loss: 1,200 pushed out of the store and 300 dropped while
    // paused read as 1,500 events removed.
    const qint64 removed = qint64(m_store.droppedOldest()) + qint64(m_droppedWhilePaused);
    if (removed > 0)
        items << u"Oldest "_s + grouped(removed) + u" events removed (limit "_s +
                     grouped(m_store.capacity()) + u")"_s;
    if (m_readerLostEvents) items << u"Some events were lost: the reader fell behind"_s;
    // The longer text needs a header count above what was read: 50,000 in the file and 10,000 read
    // names both numbers. Otherwise the total would say nothing, and the shorter text names the
    // row limit.
    if (m_truncatedAtLimit && m_documentEventCount > m_store.totalCaptured())
        items << u"This trace holds "_s + grouped(m_documentEventCount) + u" events; the first "_s +
                     grouped(m_store.totalCaptured()) + u" are shown."_s;
    else if (m_truncatedAtLimit)
        items << u"Showing the first "_s + grouped(m_store.totalCaptured()) +
                     u" events (row limit in Settings)"_s;
    if (m_skippedEvents > 0) items << grouped(m_skippedEvents) + u" events of other types were skipped"_s;
    if (m_sessionName) items << u"Session: "_s + *m_sessionName;
    if (m_fileLocation) items << u"Trace files: "_s + *m_fileLocation;
    return items;
}

TraceDocument TraceViewModel::makeDocument() const {
    TraceDocument document;
    // Event IDs run on from the oldest one, so ID plus offset walks the store in order of arrival.
    // An empty store has no oldest ID, yet the waiting events are still added below.
    if (const auto oldest = m_store.oldestID()) {
        document.events.reserve(std::size_t(m_store.count()) + m_pending.size());
        for (qsizetype offset = 0; offset < m_store.count(); ++offset)
            if (const TraceEvent* event = m_store.event(*oldest + offset)) document.events.push_back(*event);
    }
    document.events.insert(document.events.end(), m_pending.begin(), m_pending.end());
    document.header.format = TraceFile::format;
    document.header.version = TraceFile::version;
    document.header.savedAt = double(m_time->now().toMSecsSinceEpoch()) / 1000.0;
    if (m_connection) document.header.connectionName = m_connection->name;
    document.header.sessionName = m_sessionName;
    document.header.setup = m_setup;
    // Counts what this document holds, not what was captured: events dropped earlier are not
    // included.
    document.header.eventCount = qint64(document.events.size());
    return document;
}

bool TraceViewModel::hasUnsavedEvents() const {
    return m_arrivals != m_savedArrivals && heldEventCount() > 0;
}

QCoro::Task<std::expected<void, AppError>> TraceViewModel::save(QString path) {
    QPointer<TraceViewModel> self(this);
    // Events arriving while the file is written are not in it: they stay unsaved.
    const quint64 arrivals = m_arrivals;
    // makeDocument() runs here, in the capture's initializer, before the work leaves the main
    // thread. The encoder works on that copy while the store goes on changing.
    auto encoding = offMainThread([document = makeDocument()] { return TraceFile::encode(document); });
    const QByteArray bytes = co_await encoding;
    auto written = AtomicFile::write(path, bytes, AtomicFile::Access::ownerOnly);
    if (!written) co_return std::unexpected(AppError(written.error()));
    // The file is written even when the model went away during the encoding; just its bookkeeping
    // is skipped. A failed write has returned above and leaves the events unsaved and the path
    // unchanged.
    if (self) {
        // Takes the count from before the encoding. Saved at 7 with two batches arriving
        // meanwhile, m_arrivals is 9, so hasUnsavedEvents() stays true.
        self->m_savedArrivals = arrivals;
        self->m_filePath = path;
        // Removes the last suffix alone: run.1.trace gives the title run.1.
        const QString title = QFileInfo(path).completeBaseName();
        if (title != self->m_title) {
            self->m_title = title;
            Q_EMIT self->titleChanged();
        }
    }
    co_return std::expected<void, AppError>();
}

QCoro::Task<std::expected<void, AppError>> TraceViewModel::exportTo(QString path, ExportFormat format) {
    std::vector<TraceEvent> events;
    events.reserve(std::size_t(m_store.visibleCount()));
    // The rows are copied before the work moves to another thread, since the store belongs to the
    // main thread and may change during the export.
    for (qsizetype row = 0; row < m_store.visibleCount(); ++row)
        events.push_back(m_store.visible(row));
    auto writing = offMainThread([events = std::move(events), columns = m_setup.visibleColumns, format,
                                  path]() -> std::expected<void, QString> {
        const QByteArray bytes = format == ExportFormat::json ? TraceExport::json(events, columns)
                                                              : TraceExport::csv(events, columns);
        // The road every export takes: the file keeps its mode and stays a link, a read-only one is
        // refused, and a failed write leaves it as it was. The events carry the captured SQL, so a
        // new export is the user's alone, like a saved trace.
        auto file = ExportFile::open(path, {.cancelled = {}, .ownerOnly = true});
        if (!file) return std::unexpected(file.error());
        if (!(*file)->append(bytes)) return std::unexpected((*file)->errorText());
        return (*file)->commit();
    });
    const std::expected<void, QString> written = co_await writing;
    // No member is read after the wait, so no QPointer is needed. m_savedArrivals isn't touched
    // either: an export doesn't count as a save.
    if (!written) co_return std::unexpected(AppError(StoreError{StoreError::Kind::write, written.error()}));
    co_return std::expected<void, AppError>();
}

// --- Search, row conditions, columns and noise.

void TraceViewModel::setSetup(TraceSetup setup) {
    // Neither filters nor stores anything; the callers follow with applyView() and saveLastSetup()
    // where they want them, and restart() leaves out the storing.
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
    // Each edit restarts the wait. Edits at 0, 0.1 and 0.2 s lead to one filtering and one save at
    // 0.45 s. An applyView() from elsewhere in that time already uses the new conditions, as
    // m_setup holds them.
    if (auto cancel = std::exchange(m_cancelFilterApply, nullptr)) cancel();
    QPointer<TraceViewModel> self(this);
    m_cancelFilterApply = m_time->schedule(filterDebounce, [self] {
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
    // Replaces the whole set of exceptions: showing all lists every rule that is hidden by
    // default, and hiding all leaves the set empty.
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
    // The store is focused by the group's key, not by its events. Without a group the focus is
    // lifted and the view mode stays as it is.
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
    // Returns a copy, so the caller keeps no pointer into a store that may drop the event. An ID
    // whose event has left the store stays selected but gives nothing here.
    return event ? std::optional(*event) : std::nullopt;
}

// --- The connection's last setup.

// Failures are silent: the view keeps the new settings either way.
void TraceViewModel::saveLastSetup() const {
    if (!m_connection || !m_env.connectionStore) return;
    // The list is loaded afresh and one entry's setup replaced, so changes made to other
    // connections since this window opened survive the save.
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
    // A failed load is reported as an error, apart from an empty result, which stands for no
    // stored setup, no connection or a deleted one.
    if (!connections) return std::unexpected(connections.error());
    for (const SavedConnection& c : *connections)
        if (c.id == m_connection->id) return c.lastSetup;
    return std::nullopt;
}

} // namespace orvek

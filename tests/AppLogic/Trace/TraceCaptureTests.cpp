// The capture state machine of the trace window's model, its status texts, saving and export, and
// the document model, driven by a scripted session and time that moves only when the test says.
#include "AppLogic/Settings/AppSettings.h"
#include "AppLogic/Trace/TraceRegistry.h"
#include "AppLogic/Trace/TraceViewModel.h"
#include "Persistence/UserDefaults.h"
#include "ProfilerCore/TimeLimit.h"
#include "TextKit/TimeSource.h"
#include "TraceFakes.h"
#include "support/EventLoopWait.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <memory>

using namespace orvek;
using namespace orvek::testing;
using namespace Qt::Literals::StringLiterals;
using Kind = TraceViewModel::State::Kind;
using State = TraceViewModel::State;

namespace {

// Times and duration are fixed, so the events of a test differ only in text and reads.
TraceEvent batch(QString text, qint64 reads = 0) {
    TraceEvent e;
    e.kind = EventKind::sql_batch_completed;
    e.timestamp = e.startTime = 1'800'000'000;
    e.durationMicros = 1000;
    e.reads = reads;
    e.text = std::move(text);
    return e;
}

// Both ends are included: batches(3, 7) makes five events, SELECT 3 to SELECT 7.
std::vector<TraceEvent> batches(int from, int to) {
    std::vector<TraceEvent> events;
    for (int n = from; n <= to; ++n)
        events.push_back(batch(u"SELECT "_s + QString::number(n)));
    return events;
}

// An event without text gives an empty string, so the positions still match those of the events.
std::vector<QString> texts(const std::vector<TraceEvent>& events) {
    std::vector<QString> all;
    for (const auto& e : events)
        all.push_back(e.text.value_or(QString()));
    return all;
}

// False for a model that has no session name yet as well as for a name the registry doesn't hold.
bool registered(const std::optional<QString>& name) {
    return name && TraceRegistry::shared().openSessionNames().contains(*name);
}

struct TraceCapture : ::testing::Test {
    QTemporaryDir dir;
    ManualTime time;
    // The environment keeps live time; the manual clock reaches the models only through the source
    // handed to their constructors.
    AppEnvironment env{.time = TimeSource::live()};
    std::shared_ptr<MemoryPasswordStore> passwords =
        std::make_shared<MemoryPasswordStore>(QStringLiteral("Locked."));
    SavedConnection connection{
        QUuid::createUuid(), u"Orders"_s, u"127.0.0.1"_s, 1433,         u"sa"_s,
        std::nullopt,        false,       false,          std::nullopt, ConnectionColorTag::none};
    // Shared with the model, so a test can drive a session and still read its counters after the
    // capture has ended. The index is the order of creation and matches configs and setups until a
    // test clears this list alone.
    std::vector<std::shared_ptr<ScriptedSession>> sessions;
    std::vector<ConnectionConfig> configs;
    std::vector<TraceSetup> setups;
    std::function<void(ScriptedSession&)> script; // applied to each new session

    void SetUp() override {
        env.installID = u"0a1b2c3d"_s;
        env.passwords = passwords;
        env.connectionStore = std::make_shared<ConnectionStore>(dir.path(), TimeSource::live());
        // The store has to hold the connection so that later checks can tell whether a model wrote
        // a setup back into it.
        ASSERT_TRUE(env.connectionStore->save({connection}));
        env.makeTrace = [this](ConnectionConfig config, TraceSetup setup, QString install) {
            // The number of sessions made so far ends the name, so two captures of one test never
            // share a registry entry: the first ends in 0, the second in 1.
            auto session = std::make_shared<ScriptedSession>(u"orvek_"_s + install + u"_0000000"_s +
                                                             QString::number(sessions.size()));
            if (script) script(*session);
            configs.push_back(std::move(config));
            setups.push_back(std::move(setup));
            sessions.push_back(session);
            return std::shared_ptr<TraceSessionProtocol>(session);
        };
    }
    // The 0.25 is the throttle in seconds between two revision bumps for arriving events.
    std::unique_ptr<TraceViewModel> make(qsizetype capacity) {
        return std::make_unique<TraceViewModel>(env, connection, u"given"_s, capacity, 0.25, time.source);
    }
    // Draining the event loop here means the model has handled the update when this returns, so
    // tests can check at once.
    void send(std::size_t session, TraceUpdate update) {
        sessions.at(session)->send(std::move(update));
        drainEvents();
    }
};

TEST_F(TraceCapture, ACaptureRunsPausesWithACappedWaitAndStopsKeepingWhatItSaw) {
    auto model = make(3); // start() alone keeps this capacity
    QCoro::waitFor(model->start());
    ASSERT_EQ(sessions.size(), 1u);
    EXPECT_EQ(model->state(), State::of(Kind::capturing));
    EXPECT_EQ(configs[0].password, u"given"_s); // the store has none
    EXPECT_EQ(configs[0].host, u"127.0.0.1"_s);
    EXPECT_EQ(model->sessionName(), sessions[0]->sessionName());
    EXPECT_TRUE(registered(model->sessionName()));
    EXPECT_EQ(model->statusItems().front(), u"\u25CF Capturing"_s);

    send(0, TraceUpdate::location(u"/var/opt/mssql/log/s*.xel"_s));
    send(0, TraceUpdate::dropped(4));
    send(0, TraceUpdate::lostEvents());
    send(0, TraceUpdate::eventsOf(batches(1, 2)));
    EXPECT_EQ(storedTexts(model->store()), (std::vector<QString>{u"SELECT 1"_s, u"SELECT 2"_s}));

    model->pause();
    // Five events meet a waiting list that holds as many as the store, three: 3 and 4 fall out and
    // count as dropped, 5 to 7 wait.
    send(0, TraceUpdate::eventsOf(batches(3, 7)));
    EXPECT_EQ(texts(model->pending()), (std::vector<QString>{u"SELECT 5"_s, u"SELECT 6"_s, u"SELECT 7"_s}));
    EXPECT_EQ(model->droppedWhilePaused(), 2);
    // Waiting events don't count as captured until they reach the store.
    EXPECT_EQ(model->store().totalCaptured(), 2);
    EXPECT_EQ(model->statusItems().front(), u"\u275A\u275A Paused \u2014 3 new events waiting"_s);

    const qint64 revision = model->revision();
    model->resume();
    // The whole waiting list goes over with a single bump, not one per event.
    EXPECT_EQ(model->revision(), revision + 1);
    EXPECT_TRUE(model->pending().empty());
    // Two stored and three waiting make five for three places, so SELECT 1 and SELECT 2 are pushed
    // out.
    EXPECT_EQ(storedTexts(model->store()),
              (std::vector<QString>{u"SELECT 5"_s, u"SELECT 6"_s, u"SELECT 7"_s}));
    // Resuming doesn't reset the count; the status text after the stop still needs it.
    EXPECT_EQ(model->droppedWhilePaused(), 2);

    // The stop reads once more; every update before the end of the stream is handled.
    sessions[0]->lastRead = batches(8, 8);
    QCoro::waitFor(model->stop());
    EXPECT_EQ(model->state(), State::stopped());
    EXPECT_EQ(sessions[0]->stops, 1);
    EXPECT_EQ(storedTexts(model->store()),
              (std::vector<QString>{u"SELECT 6"_s, u"SELECT 7"_s, u"SELECT 8"_s}));
    EXPECT_FALSE(registered(model->sessionName()));
    // Six events reached the store: two, then three from the pause, then the last read. Five are
    // gone: two dropped while paused and SELECT 1, 2 and 5 pushed out of the store.
    EXPECT_EQ(model->statusItems(), (QStringList{
                                        u"\u25A0 Stopped"_s,
                                        u"6 events \u00B7 3 shown"_s,
                                        u"Server dropped 4 events"_s,
                                        u"Oldest 5 events removed (limit 3)"_s,
                                        u"Some events were lost: the reader fell behind"_s,
                                        u"Session: "_s + sessions[0]->sessionName(),
                                        u"Trace files: /var/opt/mssql/log/s*.xel"_s,
                                    }));
    QCoro::waitFor(model->stop()); // nothing runs: nothing happens
    EXPECT_EQ(sessions[0]->stops, 1);

    // The next capture starts afresh where the status is concerned, with the stored password.
    passwords->passwords.insert(connection.id, u"stored"_s);
    QCoro::waitFor(model->start());
    ASSERT_EQ(sessions.size(), 2u);
    // The password store goes before the password given to the constructor, which serves only when
    // the store has none.
    EXPECT_EQ(configs[1].password, u"stored"_s);
    // Server drops, lost events and the file location describe one capture, so a new start must
    // clear them.
    EXPECT_EQ(model->serverDropped(), 0);
    EXPECT_FALSE(model->readerLostEvents());
    EXPECT_FALSE(model->fileLocation());
    EXPECT_EQ(model->sessionName(), sessions[1]->sessionName());
    QCoro::waitFor(model->stop());
}

TEST_F(TraceCapture, AStopWhileStartingIsCompletedByTheStart) {
    const TraceError refused = TraceError::sessionCreateFailed(u"The event session already exists."_s);
    struct Case {
        const char* name;
        std::optional<TraceFailure> failure;
        State end;
        int stops;
    };
    // The first stop comes before the session is up. A start that then succeeds must stop the
    // session again, hence 2; after a failed start nothing runs and 1 is enough. The failure text
    // survives as the reason for stopping.
    const std::vector<Case> cases{
        {"start succeeds", std::nullopt, State::stopped(), 2},
        {"start fails", TraceFailure(refused), State::stopped(refused.description()), 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared so that index 0 is the session of the current case.
        sessions.clear();
        script = [&c](ScriptedSession& s) {
            s.holdStart = true;
            s.startFailure = c.failure;
        };
        auto model = make(100);
        QCoro::Task<> starting = model->start();
        EXPECT_EQ(model->state(), State::of(Kind::starting));
        // The saved password comes from the password thread first.
        ASSERT_TRUE(test::waitUntil([&] { return !sessions.empty(); }));
        EXPECT_EQ(model->statusItems().front(), u"Starting\u2026"_s);
        // The name is registered before the start has finished, so quitting at this moment would
        // find the session too.
        EXPECT_TRUE(registered(model->sessionName()));
        QCoro::waitFor(model->start()); // already starting: nothing
        EXPECT_EQ(sessions.size(), 1u);

        // The stop reaches the session but leaves the state alone; the pending start has to end
        // it, or two paths would both set the final state.
        QCoro::waitFor(model->stop());
        EXPECT_EQ(model->state(), State::of(Kind::starting)); // the start ends it
        EXPECT_EQ(sessions[0]->stops, 1);

        sessions[0]->startGate.open();
        QCoro::waitFor(std::move(starting));
        EXPECT_EQ(model->state(), c.end);
        EXPECT_EQ(sessions[0]->stops, c.stops);
        EXPECT_FALSE(registered(model->sessionName()));
        // Runs what is still queued while the model of this case exists.
        drainEvents();
    }
}

TEST_F(TraceCapture, AFailedStartOrAStoppedUpdateEndsWithItsTextAndKeepsTheWaitingEvents) {
    const TraceError missing = TraceError::missingPermission(u"trace_user"_s, {u"ALTER ANY EVENT SESSION"_s});
    script = [&missing](ScriptedSession& s) { s.startFailure = TraceFailure(missing); };
    auto failed = make(100);
    QCoro::waitFor(failed->start());
    EXPECT_EQ(failed->state(), State::stopped(missing.description()));
    EXPECT_EQ(failed->statusItems().front(), u"\u25A0 Stopped: "_s + missing.description());
    EXPECT_FALSE(registered(failed->sessionName()));

    script = nullptr;
    auto model = make(100);
    QCoro::waitFor(model->start());
    // Session 0 belongs to the model that failed, so this one's session is number 1.
    send(1, TraceUpdate::eventsOf(batches(1, 1)));
    model->pause();
    send(1, TraceUpdate::eventsOf(batches(2, 3)));
    // Stays at -1 if the signal never comes. Reading the store inside the handler is what proves
    // the order: listeners to the state must already find the one stored and the two waiting
    // events.
    qsizetype storedWhenStopped = -1;
    QObject::connect(model.get(), &TraceViewModel::stateChanged, model.get(),
                     [&] { storedWhenStopped = model->store().count(); });
    const QString gone = u"The trace session was removed from the server."_s;
    // Here the stream reports the end, the model didn't ask for it. The session must not be told
    // to stop afterwards, so its counter stays at 0.
    send(1, TraceUpdate::stopped(gone));
    EXPECT_EQ(model->state(), State::stopped(gone));
    EXPECT_EQ(storedWhenStopped, 3); // flushed before the state changed
    EXPECT_TRUE(model->pending().empty());
    EXPECT_FALSE(registered(model->sessionName()));
    QCoro::waitFor(model->stop()); // already ended: nothing more
    EXPECT_EQ(sessions[1]->stops, 0);
    EXPECT_EQ(model->state(), State::stopped(gone));
}

TEST_F(TraceCapture, ARestartWhileStartingWaitsForThatStartAndCapturesWithTheNewSetup) {
    // The script runs before the new session joins the list, so an empty list means the first
    // session; only that one is held.
    script = [this](ScriptedSession& s) { s.holdStart = sessions.empty(); };
    auto model = make(100);
    // From idle, a restart is simply a start with the given setup.
    QCoro::Task<> first = model->restart(TraceSetup::defaultSetup());
    EXPECT_EQ(model->state(), State::of(Kind::starting));
    // Past the password thread: the session is starting.
    ASSERT_TRUE(test::waitUntil([&] { return sessions.size() == 1; }));

    TraceSetup narrow = TraceSetup::defaultSetup();
    narrow.visibleColumns = {Column::text, Column::reads};
    // The second restart asks the starting session to stop, then waits for the first task. Making
    // its own session right away would leave two of them running.
    QCoro::Task<> second = model->restart(narrow);
    EXPECT_EQ(model->state(), State::of(Kind::starting));
    EXPECT_EQ(sessions.size(), 1u); // waits for the first start to end
    EXPECT_EQ(sessions[0]->stops, 1);

    // One gate settles both tasks: the first start ends and is stopped, then the second goes on
    // with the narrow setup.
    sessions[0]->startGate.open();
    QCoro::waitFor(std::move(first));
    QCoro::waitFor(std::move(second));
    ASSERT_EQ(sessions.size(), 2u);
    EXPECT_EQ(setups[1], narrow);
    EXPECT_EQ(model->setup(), narrow);
    EXPECT_EQ(model->state(), State::of(Kind::capturing));
    EXPECT_EQ(model->sessionName(), sessions[1]->sessionName());
    EXPECT_FALSE(registered(sessions[0]->sessionName()));
    EXPECT_TRUE(registered(sessions[1]->sessionName()));
    EXPECT_EQ(env.connectionStore->load().value().front().lastSetup, std::nullopt); // not stored
    // The new store takes the maximum-rows setting, not the capacity the model was made with.
    EXPECT_EQ(model->store().capacity(), AppSettings::defaultMaxRows);

    // A restart from a running capture stops it first and empties the model.
    send(1, TraceUpdate::eventsOf(batches(1, 2)));
    // The selection names an event of the store that the restart throws away, so it must go along
    // with it.
    model->setSelectedEventID(model->store().visible(0).id);
    QCoro::waitFor(model->restart(TraceSetup::defaultSetup()));
    EXPECT_EQ(sessions[1]->stops, 1);
    EXPECT_EQ(sessions.size(), 3u);
    EXPECT_EQ(model->store().count(), 0);
    EXPECT_FALSE(model->selectedEventID());
    EXPECT_EQ(model->state(), State::of(Kind::capturing));
    QCoro::waitFor(model->stop());
}

TEST_F(TraceCapture, ArrivingBatchesBumpAtMostOncePerThrottleAfterTheStartsOwnBump) {
    auto model = make(100);
    QCoro::waitFor(model->start());
    // The start bumps the revision itself, so counting begins from here and the throttle runs from
    // that bump.
    const qint64 started = model->revision();
    // 0.1 s after the start's bump: the batch waits until 0.25 s have passed since it.
    time.advance(0.1);
    send(0, TraceUpdate::eventsOf(batches(1, 1)));
    time.advance(0.1);
    EXPECT_EQ(model->revision(), started);
    // 0.1 + 0.1 + 0.05 reaches 0.25 s, and the waiting bump comes without another event.
    time.advance(0.05);
    EXPECT_EQ(model->revision(), started + 1);

    // Ten batches within 0.1 s, long after the last bump: one bump at once, one a throttle later.
    time.advance(5);
    // The first of the ten bumps at once, since the last bump is 5 s old. The loop then moves the
    // clock by 0.1 s, and 0.15 s more completes the throttle, so one second bump covers the other
    // nine batches.
    for (int i = 0; i < 10; ++i) {
        send(0, TraceUpdate::eventsOf(batches(10 + i, 10 + i)));
        time.advance(0.01);
    }
    EXPECT_EQ(model->revision(), started + 2);
    time.advance(0.15);
    EXPECT_EQ(model->revision(), started + 3);
    // Time alone must not bump: with no new events the views have nothing to redraw.
    time.advance(5);
    EXPECT_EQ(model->revision(), started + 3);
    // One event from the first part and ten from the loop; throttling holds back the bumps, never
    // the events.
    EXPECT_EQ(model->store().count(), 11);
    QCoro::waitFor(model->stop());
}

TEST_F(TraceCapture, OperationsOutsideTheirStatesDoNothing) {
    // bring puts the model into a state, act tries the operation that doesn't fit, and stays is
    // the state that must remain.
    struct Case {
        const char* name;
        std::function<void(TraceViewModel&)> bring;
        std::function<void(TraceViewModel&)> act;
        Kind stays;
    };
    const auto capture = [](TraceViewModel& m) { QCoro::waitFor(m.start()); };
    const auto paused = [](TraceViewModel& m) {
        QCoro::waitFor(m.start());
        m.pause();
    };
    const auto none = [](TraceViewModel&) {};
    const std::vector<Case> cases{
        {"stop when idle", none, [](TraceViewModel& m) { QCoro::waitFor(m.stop()); }, Kind::idle},
        {"pause when idle", none, [](TraceViewModel& m) { m.pause(); }, Kind::idle},
        {"resume when idle", none, [](TraceViewModel& m) { m.resume(); }, Kind::idle},
        {"clear when idle", none, [](TraceViewModel& m) { m.clear(); }, Kind::idle},
        {"start when capturing", capture, [](TraceViewModel& m) { QCoro::waitFor(m.start()); },
         Kind::capturing},
        {"resume when capturing", capture, [](TraceViewModel& m) { m.resume(); }, Kind::capturing},
        {"clear when capturing", capture, [](TraceViewModel& m) { m.clear(); }, Kind::capturing},
        {"start when paused", paused, [](TraceViewModel& m) { QCoro::waitFor(m.start()); }, Kind::paused},
        {"pause when paused", paused, [](TraceViewModel& m) { m.pause(); }, Kind::paused},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sessions.clear();
        auto model = make(100);
        c.bring(*model);
        // Counted after bring, so a start that wrongly made a second session would show up.
        const std::size_t made = sessions.size();
        c.act(*model);
        EXPECT_EQ(model->state(), State::of(c.stays));
        EXPECT_EQ(sessions.size(), made);
        QCoro::waitFor(model->stop());
        drainEvents();
    }

    // A document model never captures.
    sessions.clear();
    // Built from a document, the model is in the viewing state, from which start, restart and
    // pause must not lead out or call makeTrace.
    TraceDocument document;
    document.events = batches(1, 2);
    TraceViewModel viewer(env, document, u"saved"_s, std::nullopt, time.source);
    QCoro::waitFor(viewer.restart(TraceSetup::defaultSetup()));
    QCoro::waitFor(viewer.start());
    viewer.pause();
    EXPECT_EQ(viewer.state(), State::of(Kind::viewing));
    EXPECT_TRUE(sessions.empty());
}

TEST(TraceViewModelNumbers, GroupedWritesACommaBeforeEveryThreeDigits) {
    // No comma may follow the sign directly, as -999 shows. The smallest qint64 has no positive
    // counterpart in its type, so grouping it by negating the number first would overflow.
    const std::vector<std::pair<qint64, QString>> cases{
        {0, u"0"_s},
        {999, u"999"_s},
        {1000, u"1,000"_s},
        {1234567, u"1,234,567"_s},
        {-1234, u"-1,234"_s},
        {-999, u"-999"_s},
        {std::numeric_limits<qint64>::min(), u"-9,223,372,036,854,775,808"_s},
    };
    for (const auto& [number, text] : cases)
        EXPECT_EQ(TraceViewModel::grouped(number), text) << number;
}

TEST_F(TraceCapture, SavingTakesEveryEventOwnerOnlyAndExportOnlyTheVisibleRowsAndColumns) {
    // Room for the 4 stored and the 1500 waiting events, so nothing is dropped before the save.
    auto model = make(2000);
    QCoro::waitFor(model->start());
    // Two of the four end up visible: the connection reset is noise, and the UPDATE doesn't
    // contain the search text set below.
    send(0, TraceUpdate::eventsOf(
                {batch(u"SELECT * FROM dbo.Orders"_s, 5), batch(u"exec sp_reset_connection"_s),
                 batch(u"UPDATE dbo.Stock SET qty = 1"_s, 9), batch(u"SELECT id FROM dbo.Orders"_s, 7)}));
    model->updateVisibleColumns({Column::text, Column::reads});
    model->setSearchText(u"orders"_s);
    model->pause();
    // These stay in the waiting list, apart from the store, so the save has to gather from both
    // places.
    send(0, TraceUpdate::eventsOf(batches(1, 1500)));
    EXPECT_EQ(model->statusItems().front(), u"\u275A\u275A Paused \u2014 1,500 new events waiting"_s);

    const QString path = dir.filePath(u"Orders at noon.orvektrace"_s);
    auto saved = QCoro::waitFor(model->save(path));
    ASSERT_TRUE(saved) << userMessage(saved.error()).toStdString();
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &info), 0);
    // The mask keeps only the permission bits; 0600 is read and write for the owner and nothing
    // for others.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    // A save gives the model its title, the file name without the extension, and its path.
    EXPECT_EQ(model->title(), u"Orders at noon"_s);
    EXPECT_EQ(model->filePath(), path);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const auto document = TraceFile::decode(file.readAll());
    ASSERT_TRUE(document);
    // 4 from the store and 1500 from the waiting list, whatever the search and the noise filter
    // hide.
    ASSERT_EQ(document->events.size(), 1504u); // noise and the waiting events too, oldest first
    EXPECT_EQ(document->events[1].text, u"exec sp_reset_connection"_s);
    EXPECT_EQ(document->events.back().text, u"SELECT 1500"_s);
    EXPECT_EQ(document->header.eventCount, 1504);
    EXPECT_EQ(document->header.connectionName, u"Orders"_s);
    EXPECT_EQ(document->header.sessionName, sessions[0]->sessionName());
    EXPECT_EQ(document->header.setup, model->setup());

    const QString exported = dir.filePath(u"orders.json"_s);
    ASSERT_TRUE(QCoro::waitFor(model->exportTo(exported, ExportFormat::json)));
    QFile json(exported);
    ASSERT_TRUE(json.open(QIODevice::ReadOnly));
    // The expected bytes are built from the visible rows alone, so a hidden or waiting event in
    // the export would break the comparison.
    const std::vector<TraceEvent> shown{model->store().visible(0), model->store().visible(1)};
    EXPECT_EQ(model->store().visibleCount(), 2);
    EXPECT_EQ(json.readAll(), TraceExport::json(shown, {Column::text, Column::reads}));
    ASSERT_TRUE(QCoro::waitFor(model->exportTo(dir.filePath(u"orders.csv"_s), ExportFormat::csv)));
    QFile csv(dir.filePath(u"orders.csv"_s));
    ASSERT_TRUE(csv.open(QIODevice::ReadOnly));
    EXPECT_EQ(csv.readAll(), TraceExport::csv(shown, {Column::text, Column::reads}));
    // Unlike a save, an export leaves title and path alone.
    EXPECT_EQ(model->title(), u"Orders at noon"_s);
    // Exports carry the captured SQL like the saved trace: a new one is the owner's alone, while
    // writing over a file the user shared keeps its mode.
    for (const QString& written : {exported, dir.filePath(u"orders.csv"_s)}) {
        ASSERT_EQ(::stat(QFile::encodeName(written).constData(), &info), 0);
        EXPECT_EQ(info.st_mode & 0777, 0600u) << written.toStdString();
    }
    ::chmod(QFile::encodeName(exported).constData(), 0644);
    ASSERT_TRUE(QCoro::waitFor(model->exportTo(exported, ExportFormat::json)));
    ASSERT_EQ(::stat(QFile::encodeName(exported).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0644u);
    // Through a link the file it names is written and the link stays; a file marked read-only is
    // refused and kept, whoever runs the export.
    const QString link = dir.filePath(u"latest.json"_s);
    ASSERT_TRUE(QFile::link(exported, link));
    // Emptied first, so that the size checked below can only come from writing through the link.
    QFile(exported).resize(0);
    ASSERT_TRUE(QCoro::waitFor(model->exportTo(link, ExportFormat::json)));
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(QFileInfo(exported).size(), TraceExport::json(shown, {Column::text, Column::reads}).size());
    ::chmod(QFile::encodeName(exported).constData(), 0444);
    // Another format is asked for than the file holds, so a write that got through would change
    // the content; the size of the JSON afterwards shows that it didn't.
    const auto refused = QCoro::waitFor(model->exportTo(exported, ExportFormat::csv));
    ASSERT_FALSE(refused);
    EXPECT_EQ(userMessage(refused.error()), u"“orders.json” is read-only, so it was left as it was."_s);
    EXPECT_EQ(QFileInfo(exported).size(), TraceExport::json(shown, {Column::text, Column::reads}).size());
    ::chmod(QFile::encodeName(exported).constData(), 0644);

    // A file that cannot be written: the error, and the model stays as it was.
    QFile blocker(dir.filePath(u"plain"_s));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    EXPECT_FALSE(QCoro::waitFor(model->save(dir.filePath(u"plain/inside.orvektrace"_s))));
    EXPECT_FALSE(QCoro::waitFor(model->exportTo(dir.filePath(u"plain/inside.csv"_s), ExportFormat::csv)));
    EXPECT_EQ(model->title(), u"Orders at noon"_s);
    EXPECT_EQ(model->filePath(), path);
    QCoro::waitFor(model->stop());
}

// The maximum-rows setting of the test process, set for one test.
struct MaxRowsSetting {
    explicit MaxRowsSetting(qint64 rows) {
        UserDefaults::standard().setInteger(AppSettings::maxRowsKey(), rows);
    }
    // Removes the key even when a test ends early on a failed ASSERT, so later tests in the
    // process get the default again.
    ~MaxRowsSetting() { UserDefaults::standard().remove(AppSettings::maxRowsKey()); }
};

TEST_F(TraceCapture, ADocumentModelKeepsEveryEventAppliesSettingsAndNeverStoresThem) {
    // A limit below the document's 1500 events: opening must not cut them down to it.
    const MaxRowsSetting setting(1000);
    TraceDocument document;
    document.header.sessionName = u"orvek_0a1b2c3d_1a2b3c4d"_s;
    TraceSetup setup = TraceSetup::defaultSetup();
    setup.visibleColumns = {Column::text, Column::duration};
    document.header.setup = setup;
    document.events = batches(1, 1500);
    document.skippedEvents = 12;
    document.truncated = true;
    const QString path = dir.filePath(u"noon.orvektrace"_s);
    TraceViewModel viewer(env, document, u"noon"_s, path, time.source);
    EXPECT_EQ(viewer.state(), State::of(Kind::viewing));
    EXPECT_EQ(viewer.store().count(), 1500);
    // Filling the store from a document isn't a change, so the count starts at zero.
    EXPECT_EQ(viewer.revision(), 0);
    EXPECT_EQ(viewer.setup(), setup);
    EXPECT_EQ(viewer.title(), u"noon"_s);
    EXPECT_EQ(viewer.filePath(), path);
    // The first 1,500 is the number of events in the document, not the 1000 set above. The skipped
    // events and the cut are facts from opening and are shown only here.
    EXPECT_EQ(viewer.statusItems(), (QStringList{
                                        u"Opened file"_s,
                                        u"1,500 events \u00B7 1,500 shown"_s,
                                        u"Showing the first 1,500 events (row limit in Settings)"_s,
                                        u"12 events of other types were skipped"_s,
                                        u"Session: orvek_0a1b2c3d_1a2b3c4d"_s,
                                    }));

    QFile connections(dir.filePath(u"connections.json"_s));
    ASSERT_TRUE(connections.open(QIODevice::ReadOnly));
    const QByteArray before = connections.readAll();
    viewer.setSearchText(u"SELECT 15"_s);
    viewer.updateVisibleColumns({Column::text});
    viewer.showAllNoise(true);
    // Every event has 0 reads and passes, so the search alone decides which rows remain.
    viewer.setRowFilters(
        {RowCondition{QUuid::createUuid(), true, Column::reads, RowConditionOp::greaterOrEqual, u"0"_s}});
    time.advance(1);
    EXPECT_EQ(viewer.store().visibleCount(), 12); // 15, 150 to 159 and 1500
    connections.seek(0);
    EXPECT_EQ(connections.readAll(), before);

    // The new document takes all events despite the active search. Its skipped count and truncated
    // mark start afresh, since they described the reading of the old file and not these events.
    const TraceDocument again = viewer.makeDocument();
    EXPECT_EQ(again.events.size(), 1500u);
    EXPECT_EQ(again.skippedEvents, 0);
    EXPECT_FALSE(again.truncated);
    EXPECT_EQ(again.header.connectionName, std::nullopt);
    EXPECT_EQ(again.header.sessionName, document.header.sessionName);
    // Dated by the viewer's clock, a day on from the trace's own date.
    time.source->setNow(QDateTime(QDate(2024, 1, 2), QTime(12, 0), QTimeZone::utc()));
    // Counted in seconds since the Unix epoch, not in milliseconds as many Qt calls return it.
    EXPECT_EQ(viewer.makeDocument().header.savedAt, 1704196800.0);
}

TEST_F(TraceCapture, QuittingStopsEveryRunningCaptureThroughTheRegistry) {
    auto first = make(100);
    auto second = make(100);
    QCoro::waitFor(first->start());
    QCoro::waitFor(second->start());
    // One capture is running and one paused, so the quit path is tried on both states.
    second->pause();
    sessions[1]->lastRead = batches(1, 2);
    ASSERT_TRUE(registered(first->sessionName()));
    ASSERT_TRUE(registered(second->sessionName()));

    // The quit path: every registered stop, bounded as the application bounds it.
    QCoro::waitFor(
        withTimeLimit(std::chrono::milliseconds(5000), [] { return TraceRegistry::shared().stopAll(); }));
    // Lets the models handle whatever the stopped sessions left in the event queue before their
    // state is checked.
    drainEvents();
    EXPECT_EQ(sessions[0]->stops, 1);
    EXPECT_EQ(sessions[1]->stops, 1);
    EXPECT_EQ(first->state(), State::stopped());
    EXPECT_EQ(second->state(), State::stopped());
    // The two events arrive while the model is paused, so the stop must also move the waiting list
    // into the store.
    EXPECT_EQ(second->store().count(), 2); // the last read, kept
    EXPECT_FALSE(registered(first->sessionName()));
    EXPECT_FALSE(registered(second->sessionName()));
}

TEST_F(TraceCapture, ANeverStartedModelShowsTwoStatusItems) {
    auto model = make(100);
    // Session, drops and files have their status items only once there is something to tell. Until
    // a save, the title is the connection's name and there is no path.
    EXPECT_EQ(model->statusItems(), (QStringList{u"Not started"_s, u"0 events \u00B7 0 shown"_s}));
    EXPECT_EQ(model->title(), u"Orders"_s);
    EXPECT_FALSE(model->filePath());
}

} // namespace

// The trace models on their server roads, through FreeTDS against the TDS test server's Extended
// Events stand-in: opening an event file that lies on the server, and one live capture end to end,
// saved and opened again as a document.
#include "AppLogic/Trace/OpenDocuments.h"
#include "AppLogic/Trace/ServerFileOpenModel.h"
#include "AppLogic/Trace/TraceDocumentLoader.h"
#include "AppLogic/Trace/TraceRegistry.h"
#include "AppLogic/Trace/TraceViewModel.h"
#include "SQLClient/FreeTDSConnection.h"
#include "TextKit/TimeSource.h"
#include "TraceFakes.h"
#include "XEventsStandIn.h"
#include "support/EventLoopWait.h"
#include "support/TdsTestServer.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>

using namespace orvek;
using namespace orvek::testing;
using namespace Qt::Literals::StringLiterals;
using namespace std::chrono_literals;

namespace {

// Builds one event whose number shows in both the text and the last digit of the seconds: 3 gives
// "SELECT 3" at 10:20:33.123Z. From 10 on the times repeat (13 has the same time as 3), so tests
// tell events apart by text or file offset.
QString batchXML(int n) {
    return u"<event name=\"sql_batch_completed\" package=\"sqlserver\" timestamp=\"2024-01-15T10:20:3"_s +
           QString::number(n % 10) +
           u".123Z\"><data name=\"duration\"><value>1500</value></data><data name=\"batch_text\"><value>SELECT "_s +
           QString::number(n) +
           u"</value></data><action name=\"session_id\" package=\"sqlserver\"><value>61</value></action></event>"_s;
}

struct TraceServerRoads : ::testing::Test {
    test::TdsTestServer server;
    XEventsStandIn xe;
    QTemporaryDir dir;
    AppEnvironment env{.time = TimeSource::live()};
    std::shared_ptr<MemoryPasswordStore> passwords =
        std::make_shared<MemoryPasswordStore>(QStringLiteral("Locked."));
    SavedConnection connection;
    std::vector<std::optional<QString>> statuses; // every status the server file model showed

    void SetUp() override {
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs without
        // its server.
        ASSERT_TRUE(server.start()) << server.lastError().toStdString();
        server.addRule(xe.rule());
        // Built only after start(), because the saved connection needs the port the server listens
        // on.
        connection = SavedConnection(QUuid::createUuid(), u"Test server"_s, u"127.0.0.1"_s, server.port(),
                                     server.options().user, std::nullopt, false, false);
        // Stored under the connection's id, so the id has to exist before the password can be
        // filed.
        passwords->passwords.insert(connection.id, server.options().password);
        env.installID = u"0a1b2c3d"_s;
        env.passwords = passwords;
        env.connectionStore = std::make_shared<ConnectionStore>(dir.path(), TimeSource::live());
        ASSERT_TRUE(env.connectionStore->save({connection}));
        env.connect = FreeTDSConnection::connectFunction();
        env.makeTrace = [](ConnectionConfig config, TraceSetup setup, QString install) {
            // No real pauses: poll on every event-loop turn.
            return std::shared_ptr<TraceSessionProtocol>(std::make_shared<TraceSession>(
                std::move(config), std::move(setup), install, TraceTuning{0ms, 10, 5, 0ms},
                FreeTDSConnection::connectFunction(), TraceBudgets{5000ms, 5000ms}));
        };
    }

    // Records status changes from after construction on; a status set by the constructor itself
    // would not appear in statuses. The model is also the context object, so the handler goes away
    // with it, but the handler writes to the fixture, which must outlive the model.
    std::unique_ptr<ServerFileOpenModel> makeFileModel(std::vector<SavedConnection> connections) {
        auto model = std::make_unique<ServerFileOpenModel>(env, std::move(connections));
        ServerFileOpenModel* raw = model.get();
        QObject::connect(raw, &ServerFileOpenModel::statusChanged, raw,
                         [this, raw] { statuses.push_back(raw->status()); });
        return model;
    }

    // Every session the server saw has closed: the models close their short connections.
    bool allClosed() const { return server.waitForClosedSessions(int(server.sessions().size()), 5000ms); }
};

// Runs one listing for each server state and checks the file list, the status line and that the
// connection is closed again. It then changes the chosen connection to see when the results are
// thrown away.
TEST_F(TraceServerRoads, ListingTheLogFolderSaysWhatTheServerHasOrThatItCannotList) {
    // The last field is empty because the scripted row below carries a null QVariant in that
    // place.
    const ServerFileEntry health{u"/var/opt/mssql/log/system_health_0_2.xel"_s, 2048, std::nullopt};
    struct Case {
        const char* name;
        std::function<void(XEventsState&)> script;
        std::optional<std::vector<ServerFileEntry>> files;
        std::optional<QString> status;
    };
    // An empty list and no list are different results: the first means the folder was read and
    // held nothing, the second that the server could not list it at all.
    const std::vector<Case> cases{
        {"files",
         [&](XEventsState& s) {
             s.folder = {{health.path, qlonglong(2048), QVariant()}};
         },
         std::vector<ServerFileEntry>{health}, std::nullopt},
        {"no files", [](XEventsState& s) { s.folder.clear(); }, std::vector<ServerFileEntry>{},
         u"No .xel files in the server's log folder. Type a path."_s},
        {"SQL Server 2016", [](XEventsState& s) { s.majorVersion = qlonglong(13); }, std::nullopt,
         u"This server can't list files (SQL Server 2016 or earlier). Type the path."_s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        xe.with([&](XEventsState& s) {
            s = XEventsState();
            c.script(s);
        });
        // Cleared before the model exists, so that front() below is this case's first status.
        statuses.clear();
        auto model = makeFileModel({connection});
        EXPECT_EQ(model->connectionID(), connection.id);
        // The task is held rather than awaited at once, because the busy state can only be seen
        // while it is suspended.
        QCoro::Task<> listing = model->connectAndList();
        EXPECT_TRUE(model->isBusy());
        QCoro::waitFor(std::move(listing));
        EXPECT_FALSE(model->isBusy());
        EXPECT_EQ(model->files(), c.files);
        EXPECT_EQ(model->status(), c.status);
        EXPECT_EQ(statuses.front(), u"Connecting\u2026"_s);
        EXPECT_TRUE(allClosed());

        // Picking the same connection changes nothing; another clears the list and the status.
        model->setConnectionID(connection.id);
        EXPECT_EQ(model->files(), c.files);
        // A new id matches no saved connection, yet it counts as a change and drops the old
        // results.
        model->setConnectionID(QUuid::createUuid());
        EXPECT_EQ(model->files(), std::nullopt);
        EXPECT_EQ(model->status(), std::nullopt);
    }
}

// Follows one successful read from the typed path to the parked document, then reuses the same
// model for two paths that give no document.
TEST_F(TraceServerRoads, OpeningReadsTheTrimmedPathAndParksTheDocumentUnderItsFileName) {
    // Three events, each at its own offset: 4096, 8192 and 12288.
    xe.with([](XEventsState& s) {
        for (int n = 1; n <= 3; ++n)
            s.rows.push_back({u"C:\\Logs\\a.xel"_s, qint64(n) * 4096, batchXML(n)});
    });
    auto model = makeFileModel({connection});
    // The blanks around the path stay in the field. The scripted rows carry the path without them,
    // so the read has to trim before it asks the server.
    model->choose(ServerFileEntry{u"  C:\\Logs\\a.xel "_s, 10, std::nullopt});
    EXPECT_EQ(model->path(), u"  C:\\Logs\\a.xel "_s); // kept as typed
    QCoro::Task<std::optional<TraceDocumentRequest>> opening = model->open();
    EXPECT_TRUE(model->isReading());
    const auto request = QCoro::waitFor(std::move(opening));
    ASSERT_TRUE(request);
    EXPECT_FALSE(model->isReading());
    EXPECT_EQ(model->status(), std::nullopt);
    drainEvents(); // the progress report queued during the read comes after its end: dropped
    EXPECT_EQ(model->status(), std::nullopt);
    // The whole sequence is compared, so a late progress report would show up as a fourth entry
    // even if the status were cleared again afterwards.
    EXPECT_EQ(statuses, (std::vector<std::optional<QString>>{u"Connecting\u2026"_s,
                                                             u"Reading\u2026 0 events"_s, std::nullopt}));
    EXPECT_TRUE(allClosed());

    // The request carries the id under which the document waits in the shared OpenDocuments;
    // take() hands the document over and removes it.
    auto parked = OpenDocuments::shared().take(request->id);
    ASSERT_TRUE(parked);
    // The title is the part after the last backslash, so Windows paths are split correctly
    // whatever system the test runs on.
    EXPECT_EQ(parked->title, u"a.xel"_s);
    // The path belongs to the server's disk, so the document gets no local file path.
    EXPECT_EQ(parked->filePath, std::nullopt);
    EXPECT_EQ(parked->document.events.size(), 3u);
    EXPECT_FALSE(OpenDocuments::shared().take(request->id)); // handed out once

    // Refusals and failures, each in the status line.
    struct Case {
        const char* name;
        QString path;
        std::optional<QString> status;
    };
    const std::vector<Case> cases{
        {"blank path", u" \t "_s, u"Choose a connection and a file."_s},
        {"no such files", u"C:\\Logs\\none.xel"_s,
         u"Couldn't open C:\\Logs\\none.xel on the server: no trace files match this path, or they're empty."_s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // sessions() still counts closed sessions, so an equal count afterwards means that no new
        // connection was made.
        const std::size_t sessionsBefore = server.sessions().size();
        model->setPath(c.path);
        EXPECT_FALSE(QCoro::waitFor(model->open()));
        EXPECT_EQ(model->status(), c.status);
        EXPECT_FALSE(model->isReading());
        EXPECT_TRUE(allClosed());
        // Only the blank path is refused before connecting. The other path needs the server's
        // answer to learn that nothing matches.
        if (c.path.trimmed().isEmpty()) {
            EXPECT_EQ(server.sessions().size(), sessionsBefore);
        }
    }
}

TEST_F(TraceServerRoads, NoChosenConnectionOrAFailingConnectEndsInTheStatusLine) {
    // With no saved connections nothing is preselected, whereas the listing test finds the only
    // one already chosen.
    auto none = makeFileModel({});
    EXPECT_EQ(none->connectionID(), std::nullopt);
    none->setPath(u"C:\\Logs\\a.xel"_s);
    EXPECT_FALSE(QCoro::waitFor(none->open()));
    EXPECT_EQ(none->status(), u"Choose a connection and a file."_s);
    QCoro::waitFor(none->connectAndList());
    EXPECT_EQ(none->status(), u"Choose a connection and a file."_s);
    // Both calls were refused before reaching the server.
    EXPECT_TRUE(server.sessions().empty());

    const SQLError refused = SQLError::driver(u"Connection refused"_s);
    // Every connect now fails without touching the network. It is set before the next model is
    // made from env.
    env.connect = [refused](ConnectionConfig) -> QCoro::Task<ConnectResult> {
        co_return std::unexpected(refused);
    };
    auto failing = makeFileModel({connection});
    failing->setPath(u"C:\\Logs\\a.xel"_s);
    EXPECT_FALSE(QCoro::waitFor(failing->open()));
    // Opening and listing report a failed connect with the same text, and both leave their running
    // state afterwards.
    EXPECT_EQ(failing->status(), userMessage(AppError(refused)));
    EXPECT_FALSE(failing->isReading());
    QCoro::waitFor(failing->connectAndList());
    EXPECT_EQ(failing->status(), userMessage(AppError(refused)));
    EXPECT_FALSE(failing->isBusy());
}

// Cancels at two points, during the connect and between two pages of a read. A gate holds the work
// at each point, so the outcome does not depend on timing.
TEST_F(TraceServerRoads, CancellingWhileConnectingOrReadingEndsWithCancelledAndClosesTheConnection) {
    // While the connection opens.
    Gate connected;
    // Kept as a copy, because env.connect is overwritten next and the replacement still has to
    // call the real function.
    const ConnectFunction real = env.connect;
    // Waits at the gate before it really connects, which leaves the open suspended for as long as
    // the test needs.
    env.connect = [&connected, real](ConnectionConfig config) -> QCoro::Task<ConnectResult> {
        auto passing = connected.pass();
        co_await passing;
        auto connecting = real(std::move(config));
        co_return co_await connecting;
    };
    auto model = makeFileModel({connection});
    model->cancel(); // nothing runs: only remembered, and the next open() forgets it
    model->setPath(u"C:\\Logs\\a.xel"_s);
    QCoro::Task<std::optional<TraceDocumentRequest>> opening = model->open();
    EXPECT_EQ(model->status(), u"Connecting\u2026"_s);
    // This cancel arrives while the open is suspended at the gate, so it has to be remembered
    // until the connect returns.
    model->cancel();
    connected.open();
    EXPECT_FALSE(QCoro::waitFor(std::move(opening)));
    EXPECT_EQ(model->status(), u"Cancelled."_s);
    // The cancel does not stop the connect already under way: one session reaches the server after
    // the gate opens, and the model has to close it.
    EXPECT_EQ(server.sessions().size(), 1u);
    EXPECT_TRUE(allClosed());

    // While the read runs: progress shows until the cancel, which the read sees before its next page.
    // The file holds two full pages and more; the server holds the second until the cancel.
    auto page = std::make_shared<test::TdsGate>();
    xe.with([&page](XEventsState& s) {
        // Each event has an offset of its own, so leaving out a page's last block leaves out
        // exactly one event. That is how a page of 5,000 rows comes to show 4,999.
        for (int n = 1; n <= 2 * ServerFileOpenModel::pageSize + 1; ++n)
            s.rows.push_back({u"C:\\Logs\\a.xel"_s, qint64(n) * 4096, batchXML(n)});
        // Counted from the reads made so far, so it means the second read from here on, whatever
        // the first half of the test did.
        s.heldRead = s.reads + 2;
        s.readGate = page;
    });
    auto reading = makeFileModel({connection});
    reading->setPath(u"C:\\Logs\\a.xel"_s);
    QCoro::Task<std::optional<TraceDocumentRequest>> second = reading->open();
    // Once the server holds the second read, the first page has been handled. The progress report
    // may still be queued, so the events are drained before the status is checked.
    ASSERT_TRUE(test::waitUntil([&] { return page->held() == 1; }));
    drainEvents();
    // A full page gives all but its last block, which comes again whole with the next.
    EXPECT_EQ(reading->status(), u"Reading\u2026 4,999 events"_s);
    // Cancel first, then release the page; in the other order the read could move on to its next
    // page before it sees the cancel.
    reading->cancel();
    page->open();
    EXPECT_FALSE(QCoro::waitFor(std::move(second)));
    EXPECT_EQ(reading->status(), u"Cancelled."_s);
    EXPECT_FALSE(reading->isReading());
    drainEvents();
    // Checked again after draining, since a progress report still in the queue must not replace
    // the final status.
    EXPECT_EQ(reading->status(), u"Cancelled."_s);
    EXPECT_TRUE(allClosed());
}

// Takes one trace through its whole life: start, arrival of events, stop, save, load and
// reopening. The reopened model is compared with the one that made the capture.
TEST_F(TraceServerRoads, ALiveCaptureIsSavedAndOpensAgainAsTheSameTrace) {
    ManualTime time;
    TraceViewModel model(env, connection, QString(), 100, 0.25, time.source);
    // Not awaited yet: the scripted rows need a file name that contains the session name, which
    // the model only has once the start is under way.
    QCoro::Task<> starting = model.restart(TraceSetup::defaultSetup());
    // The saved password comes from the password thread first.
    ASSERT_TRUE(test::waitUntil([&] { return model.sessionName().has_value(); }));
    const QString name = *model.sessionName();
    EXPECT_TRUE(TraceRegistry::shared().openSessionNames().contains(name));
    const QString file = u"/var/opt/mssql/log/"_s + name + u"_0_133497.xel"_s;
    xe.with([&](XEventsState& s) {
        // The offsets are 0, 0 and 4096, because n / 2 is integer division. Events 0 and 1
        // therefore share a block, and both must arrive.
        for (int n = 0; n < 3; ++n)
            s.rows.push_back({file, qint64(n / 2) * 4096, batchXML(n)});
    });
    QCoro::waitFor(std::move(starting));
    ASSERT_EQ(model.state(), TraceViewModel::State::of(TraceViewModel::State::Kind::capturing))
        << model.statusItems().join(u" | "_s).toStdString();
    ASSERT_TRUE(test::waitUntil([&] { return model.store().count() == 3; }));
    // The location has a wildcard where the real file has its _0_133497 ending.
    EXPECT_EQ(model.fileLocation(), u"/var/opt/mssql/log/"_s + name + u"*.xel"_s);

    // Event 3 lies in a new block at 8192 and is added after the first three were counted, so it
    // must be in the store when stop() ends.
    xe.with([&](XEventsState& s) { s.rows.push_back({file, 8192, batchXML(3)}); }); // the stop's last read
    QCoro::waitFor(model.stop());
    EXPECT_EQ(model.state(), TraceViewModel::State::stopped());
    EXPECT_EQ(storedTexts(model.store()),
              (std::vector<QString>{u"SELECT 0"_s, u"SELECT 1"_s, u"SELECT 2"_s, u"SELECT 3"_s}));
    EXPECT_FALSE(TraceRegistry::shared().openSessionNames().contains(name));
    EXPECT_TRUE(allClosed());
    EXPECT_TRUE(xe.snapshot().sessions.empty()); // dropped on the server

    const QString path = dir.filePath(u"capture.orvektrace"_s);
    ASSERT_TRUE(QCoro::waitFor(model.save(path)));
    auto loaded = QCoro::waitFor(TraceDocumentLoader::load(path));
    ASSERT_TRUE(loaded) << userMessage(loaded.error()).toStdString();
    // The loaded document is moved into the shared store, so from here on it is reached through
    // the id alone.
    const QUuid id = OpenDocuments::shared().add(std::move(*loaded), model.title(), path);
    auto parked = OpenDocuments::shared().take(id);
    ASSERT_TRUE(parked);
    TraceViewModel reopened(env, parked->document, parked->title, parked->filePath);
    // The title is the saved file's name without folder and extension.
    EXPECT_EQ(reopened.title(), u"capture"_s);
    EXPECT_EQ(reopened.sessionName(), name);
    EXPECT_EQ(reopened.setup(), model.setup());
    EXPECT_EQ(storedTexts(reopened.store()), storedTexts(model.store()));
    // Equal texts would not reveal a changed number, so one duration is compared as well.
    EXPECT_EQ(reopened.store().visible(0).durationMicros, model.store().visible(0).durationMicros);
}

} // namespace

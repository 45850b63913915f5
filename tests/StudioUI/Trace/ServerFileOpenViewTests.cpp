// The "Open Server Trace File" window driven as users drive it, against the TDS test server's
// Extended Events stand-in through FreeTDS: listing the log folder, picking and typing paths,
// reading a pattern into a parked document that the window opener is asked to show, the status
// line of every outcome, Cancel, and the keys that belong to the form only while nothing is read.

#include "../Support/RecordingWindowMenus.h"
#include "AppLogic/Trace/OpenDocuments.h"
#include "OrvekUI/Modal/Modal.h"
#include "OrvekUI/Style/ElidedLabel.h"
#include "SQLClient/FreeTDSConnection.h"
#include "StudioUI/Shell/SavedConnectionSource.h"
#include "StudioUI/Shell/WindowOpener.h"
#include "StudioUI/Trace/FileSizeText.h"
#include "StudioUI/Trace/ServerFileOpenContent.h"
#include "StudioUI/Trace/ServerFileOpenView.h"
#include "TextKit/TimeSource.h"
#include "TracePanelFixture.h"
#include "XEventsStandIn.h"
#include "support/EventLoopWait.h"
#include "support/TdsTestServer.h"

#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QTreeWidget>

namespace orvek::testing {
namespace {

// One batch event as the server would return it, with the text SELECT n. The last digit of the
// seconds is n % 10, so events 3 and 13 carry the same time and only the text tells them apart.
QString serverFileBatchXML(int n) {
    return u"<event name=\"sql_batch_completed\" package=\"sqlserver\" timestamp=\"2024-01-15T10:20:3"_s +
           QString::number(n % 10) +
           u".123Z\"><data name=\"duration\"><value>1500</value></data><data name=\"batch_text\"><value>"
           u"SELECT "_s +
           QString::number(n) +
           u"</value></data><action name=\"session_id\" package=\"sqlserver\"><value>61</value></action>"
           u"</event>"_s;
}

// The saved connections a test lists, counting the window's reads of them.
class ListedConnections final : public SavedConnectionSource {
public:
    // Counted on each call, so a test can tell whether a new opening read the connections again or
    // kept the old ones.
    std::vector<SavedConnection> savedConnections() override {
        ++reads;
        return list;
    }

    // Filled by showWindow before the window is made.
    std::vector<SavedConnection> list;
    int reads = 0;
};

// Runs the real window and a real FreeTDS login against a test server in the same process.
// Passwords come from memory, and documents go to a recording target in place of real windows.
class ServerFileWindow : public ::testing::Test {
protected:
    void SetUp() override {
        // The port used below exists once the server has started, so a failed start ends the
        // setup.
        ASSERT_TRUE(server.start()) << server.lastError().toStdString();
        server.addRule(xe.rule());
        // Both connections lead to the same server and differ in ID and name, which is enough to
        // tell which one the window has chosen.
        connection = SavedConnection(QUuid::createUuid(), u"Shop (production)"_s, u"127.0.0.1"_s,
                                     server.port(), server.options().user, std::nullopt, false, false);
        other = SavedConnection(QUuid::createUuid(), u"Reporting"_s, u"127.0.0.1"_s, server.port(),
                                server.options().user, std::nullopt, false, false);
        // Passwords are looked up by the connection's ID, so each connection needs its own entry
        // even on the same server.
        passwords->passwords.insert(connection.id, server.options().password);
        passwords->passwords.insert(other.id, server.options().password);
        env.installID = u"0a1b2c3d"_s;
        env.passwords = passwords;
        env.connect = FreeTDSConnection::connectFunction();
        xe.with([](XEventsState& s) {
            // Each entry is a path, a size in bytes and the time it was changed. The second has no
            // time, to cover a null from the server.
            s.folder = {{u"/var/opt/mssql/log/app_0_133497.xel"_s, qlonglong(12'345'678),
                         u"2024-05-01T10:20:30.1234567"_s},
                        {u"/var/opt/mssql/log/system_health_0_2.xel"_s, qlonglong(2048), QVariant()}};
            // The middle value grows by 4096 with each event: 4096, 8192 and 12288. It starts over
            // at 4096 in the next file, so a position is unique only together with its path. A
            // pattern of app* covers four events and system_health* covers one.
            for (int n = 1; n <= 3; ++n)
                s.rows.push_back(
                    {u"/var/opt/mssql/log/app_0_133497.xel"_s, qint64(n) * 4096, serverFileBatchXML(n)});
            s.rows.push_back({u"/var/opt/mssql/log/app_1_133498.xel"_s, 4096, serverFileBatchXML(4)});
            s.rows.push_back({u"/var/opt/mssql/log/system_health_0_2.xel"_s, 4096, serverFileBatchXML(5)});
        });
    }
    void TearDown() override {
        // The window goes first, while the members it uses are still alive. The events it leaves
        // behind are then handled before any message still shown is cleared.
        view.reset();
        drainEvents();
        Modal::clearShown();
    }

    ServerFileOpenView& showWindow(std::vector<SavedConnection> connections) {
        // Set before the window is shown, because each opening reads the connections.
        listed.list = std::move(connections);
        view = std::make_unique<ServerFileOpenView>(
            ServerFileOpenContext{.env = env, .connections = listed, .menus = menus, .opener = opener});
        view->show();
        view->activateWindow();
        // Key presses and focus need an active window, and every typing test depends on that.
        EXPECT_TRUE(QTest::qWaitForWindowActive(view.get()));
        drainEvents();
        return *view;
    }
    // Works only while a window exists, so tests call it after showWindow.
    ServerFileOpenContent& form() const { return *view->content(); }
    // The full text and not the drawn one, which may be shortened with an ellipsis.
    QString status() const { return static_cast<ElidedLabel*>(form().statusLabel())->fullText(); }
    std::vector<QString> rowTexts(int column) const {
        std::vector<QString> texts;
        for (int i = 0; i < form().fileList()->topLevelItemCount(); ++i)
            texts.push_back(form().fileList()->topLevelItem(i)->text(column));
        return texts;
    }
    // The path of each read the server was asked for, by its first page, in order.
    std::vector<QString> readsStarted() const {
        // A read that starts a file or pattern passes three NULLs after the path, so this leaves
        // out requests that carry on from a position. A quote inside the path is doubled in the
        // SQL, which the pattern allows for.
        static const QRegularExpression first(
            u"fn_xe_file_target_read_file\\(N'((?:[^']|'')*)', NULL, NULL, NULL\\)"_s);
        std::vector<QString> paths;
        // Goes session by session, and within each by request. A request that does not match, such
        // as a folder listing, is passed over.
        for (const auto& session : server.sessions())
            for (const auto& request : session.requests)
                if (const auto m = first.match(request.text); m.hasMatch())
                    paths.push_back(m.captured(1).replace(u"''"_s, u"'"_s));
        return paths;
    }
    // The server holds read number `read` of the window's reads (its pages counted from 1) until the
    // test opens the gate.
    std::shared_ptr<test::TdsGate> holdRead(int read) {
        auto gate = std::make_shared<test::TdsGate>();
        xe.with([&](XEventsState& s) {
            // Counted on from the reads already served: after 3 of them, holdRead(1) holds number
            // 4. It must therefore be called before the read it is meant to hold begins.
            s.heldRead = s.reads + read;
            s.readGate = gate;
        });
        // The test and the server's state share the gate, so it lives until both have let go of
        // it.
        return gate;
    }

    void listFiles() {
        QTest::mouseClick(form().listButton(), Qt::LeftButton);
        // Listing runs while the event loop turns, so this waits until the model is idle again. A
        // timeout ends this helper, not the calling test.
        ASSERT_TRUE(test::waitUntil([&] { return !view->model()->isBusy(); }));
    }
    // The bottom row as shown: which of its controls are visible, and Open's state.
    struct BottomRow {
        // The expectations are written by position, so this order matters: {true, true, false,
        // false, true, false} is a window that is reading, with Cancel in place of Close and Open.
        bool busy, cancel, close, open, openEnabled, listEnabled;
        bool operator==(const BottomRow&) const = default;
    };
    BottomRow bottomRow() const {
        return {form().busyIndicator()->isVisible(), form().cancelButton()->isVisible(),
                form().closeButton()->isVisible(),   form().openButton()->isVisible(),
                form().openButton()->isEnabled(),    form().listButton()->isEnabled()};
    }
    // Uses real key presses so that the field reports an edit as it does for a user. The old text
    // is removed first, so an empty argument simply clears the field.
    void typePath(const QString& text) {
        form().pathField()->setFocus();
        form().pathField()->selectAll();
        QTest::keyClick(form().pathField(), Qt::Key_Backspace);
        QTest::keyClicks(form().pathField(), text);
    }

    // Saves the window in light and then dark colours when ORVEK_GRAB_DIR is set.
    void grabServerFileWindow(const QString& name) {
        const QString folder = qEnvironmentVariable("ORVEK_GRAB_DIR");
        if (folder.isEmpty()) return;
        drainEvents();
        EXPECT_TRUE(view->grab().save(QDir(folder).filePath(name + u"-light.png"_s)));
        // Only this window is turned dark, and the default palette is put back below so that later
        // checks see it unchanged.
        view->setPalette(grabDarkPalette());
        drainEvents();
        EXPECT_TRUE(view->grab().save(QDir(folder).filePath(name + u"-dark.png"_s)));
        view->setPalette(QPalette());
        drainEvents();
    }

    // Declared first, so it is in force before the other members are made and until they are gone.
    // The expected sizes and dates are English.
    TracePanelLocale locale;
    test::TdsTestServer server;
    XEventsStandIn xe;
    AppEnvironment env{.time = TimeSource::live()};
    // The text is the error the store reports once it is told to fail, which the status test looks
    // for.
    std::shared_ptr<MemoryPasswordStore> passwords =
        std::make_shared<MemoryPasswordStore>(QStringLiteral("Locked."));
    SavedConnection connection;
    SavedConnection other;
    // The document windows as the opener sees them: each request recorded.
    struct DocumentWindows : WindowOpenerTargets {
        // Keeps the request and opens nothing. The document itself stays parked under the ID in
        // the request.
        void showTraceDocument(const TraceDocumentRequest& request) override { opened.push_back(request); }
        void showSingleWindow(SingleWindow) override {}
        void openInEditor(const QStringList&) override {}
        void openLinkQuery(const AppURL::NewQuery&) override {}
        std::vector<TraceDocumentRequest> opened;
    } documents;
    // A shorter name for the recorded list, not a second copy.
    std::vector<TraceDocumentRequest>& opened = documents.opened;
    // Parks documents in the store shared by the whole process, so the tests that open one take it
    // out again.
    WindowOpener opener{documents, OpenDocuments::shared()};
    ListedConnections listed;
    RecordingWindowMenus menus;
    // Declared last so that it would be destroyed first, before the connections, menus and opener
    // it was given.
    std::unique_ptr<ServerFileOpenView> view;
};

TEST_F(ServerFileWindow, ReadsAPatternIntoADocumentWindowAndClosesItself) {
    ServerFileOpenView& window = showWindow({connection, other});
    EXPECT_EQ(window.windowTitle(), u"Open Server Trace File"_s);
    EXPECT_EQ(window.menuBar()->actions().size(), 1);
    ASSERT_TRUE(window.model());
    // Showing the window reads the connections once, and neither making it nor making its form
    // adds another read.
    EXPECT_EQ(listed.reads, 1);
    EXPECT_EQ(form().serverPicker()->count(), 2);
    EXPECT_EQ(form().serverPicker()->currentText(), u"Shop (production) \u2014 127.0.0.1,"_s +
                                                        QString::number(server.port()) + u" \u00b7 "_s +
                                                        server.options().user);
    EXPECT_EQ(form().pathField()->placeholderText(),
              u"Path or pattern, e.g. /var/opt/mssql/log/app*.xel or D:\\traces\\app*.xel"_s);
    // Idle with a blank path: Close and Open are visible, but Open cannot be pressed yet. Listing
    // needs no path and is available.
    EXPECT_EQ(bottomRow(), (BottomRow{false, false, true, true, false, true}));

    typePath(u"  /var/opt/mssql/log/app*.xel "_s);
    // The model keeps the spaces as typed. They are taken off when the file is opened, as the
    // title below shows.
    EXPECT_EQ(window.model()->path(), u"  /var/opt/mssql/log/app*.xel "_s);
    EXPECT_TRUE(form().openButton()->isEnabled());
    QTest::keyClick(form().pathField(), Qt::Key_Return);
    // Checked before the event loop runs, so the read is under way as soon as the key press
    // returns.
    EXPECT_TRUE(window.model()->isReading());
    // Open keeps its enabled state while it is hidden, since the path is still good. List is
    // disabled so that it cannot run beside the read.
    EXPECT_EQ(bottomRow(), (BottomRow{true, true, false, false, true, false}));
    ASSERT_TRUE(test::waitUntil([&] { return !opened.empty(); }));

    ASSERT_EQ(opened.size(), 1u);
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(window.model(), nullptr); // the next opening starts afresh
    // Taking the document removes it from the shared store, so later tests do not find it there.
    // Its title is the last part of the path, with the spaces gone.
    auto parked = OpenDocuments::shared().take(opened.front().id);
    ASSERT_TRUE(parked);
    EXPECT_EQ(parked->title, u"app*.xel"_s);
    // The trace was read from a server, so there is no local file to save back to.
    EXPECT_EQ(parked->filePath, std::nullopt);
    std::vector<QString> texts;
    for (const TraceEvent& e : parked->document.events)
        texts.push_back(e.text.value_or(QString()));
    // The pattern matched both app files, in order, and left out SELECT 5 from the system_health
    // file.
    EXPECT_EQ(texts, (std::vector<QString>{u"SELECT 1"_s, u"SELECT 2"_s, u"SELECT 3"_s, u"SELECT 4"_s}));
    // The window must not leave a login open on the server once it is done.
    EXPECT_TRUE(server.waitForClosedSessions(int(server.sessions().size()), std::chrono::seconds(5)));

    // Opened again: connections read afresh, and no memory of the path.
    window.show();
    // Lets the opening finish, so the model and the form are new ones.
    drainEvents();
    ASSERT_TRUE(window.model());
    EXPECT_EQ(listed.reads, 2);
    EXPECT_EQ(form().pathField()->text(), QString());
    EXPECT_EQ(window.model()->status(), std::nullopt);
}

TEST_F(ServerFileWindow, ListsTheLogFolderAndTakesAPickedRowsFullPath) {
    showWindow({connection, other});
    listFiles();
    EXPECT_EQ(status(), QString());
    // Only the file names are shown, without the folder. The full path comes back when a row is
    // picked.
    EXPECT_EQ(rowTexts(0), (std::vector<QString>{u"app_0_133497.xel"_s, u"system_health_0_2.xel"_s}));
    // Sizes use powers of ten: 12'345'678 bytes are 12.3 MB, and 2048 bytes are 2 KB.
    EXPECT_EQ(rowTexts(1), (std::vector<QString>{u"12.3 MB"_s, u"2 KB"_s}));
    const std::vector<QString> modified = rowTexts(2);
    // The start and the end are checked apart, which leaves open what stands between the minutes
    // and AM.
    EXPECT_TRUE(modified[0].startsWith(u"May 1, 2024, 10:20"_s)) << modified[0].toStdString();
    EXPECT_TRUE(modified[0].endsWith(u"AM"_s)) << modified[0].toStdString();
    // A file without a time gives an empty cell and not an invalid date.
    EXPECT_EQ(modified[1], QString());
    QHeaderView* header = form().fileList()->header();
    EXPECT_EQ(header->sectionSize(1), ServerFileOpenContent::sizeColumnWidth);
    EXPECT_EQ(header->sectionSize(2), ServerFileOpenContent::modifiedColumnWidth);

    // A picked row gives its full server path; clearing the pick leaves the field alone.
    typePath(u"something typed"_s);
    // The second row is picked so that a result taken from the first would show.
    QTreeWidgetItem* health = form().fileList()->topLevelItem(1);
    QTest::mouseClick(form().fileList()->viewport(), Qt::LeftButton, {},
                      form().fileList()->visualItemRect(health).center());
    EXPECT_EQ(form().pathField()->text(), u"/var/opt/mssql/log/system_health_0_2.xel"_s);
    // Losing the selection is not a choice, so the path the user had must survive it.
    form().fileList()->clearSelection();
    EXPECT_EQ(form().pathField()->text(), u"/var/opt/mssql/log/system_health_0_2.xel"_s);

    // Another server empties the list and the status line; the path stays.
    xe.with([](XEventsState& s) { s.folder.clear(); });
    // Listing again replaces the old rows, and an empty folder is explained in the status line.
    listFiles();
    EXPECT_EQ(status(), u"No .xel files in the server's log folder. Type a path."_s);
    // Setting the index from code is enough here, so the window follows each change of the picker
    // and not just a user's own choice.
    form().serverPicker()->setCurrentIndex(1);
    EXPECT_EQ(view->model()->connectionID(), other.id);
    EXPECT_EQ(form().fileList()->topLevelItemCount(), 0);
    EXPECT_EQ(status(), QString());
    EXPECT_EQ(form().pathField()->text(), u"/var/opt/mssql/log/system_health_0_2.xel"_s);
}

TEST_F(ServerFileWindow, DoubleClickingARowReadsThatFileWhateverTheFieldHeld) {
    showWindow({connection});
    listFiles();
    // A path that is different from the row's, so a read of the field's text would be noticed.
    typePath(u"D:\\traces\\other*.xel"_s);
    QTreeWidgetItem* health = form().fileList()->topLevelItem(1);
    // A double-click as the system delivers it: a click, then the second press as a double-click.
    const QPoint at = form().fileList()->visualItemRect(health).center();
    QTest::mouseClick(form().fileList()->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(form().fileList()->viewport(), Qt::LeftButton, {}, at);
    ASSERT_TRUE(test::waitUntil([&] { return !opened.empty(); }))
        << status().toStdString() << " reads: " << readsStarted().size();
    // One path in the list also shows that the click and the double click together started a
    // single read.
    EXPECT_EQ(readsStarted(), std::vector<QString>{u"/var/opt/mssql/log/system_health_0_2.xel"_s});
    auto parked = OpenDocuments::shared().take(opened.front().id);
    ASSERT_TRUE(parked);
    EXPECT_EQ(parked->title, u"system_health_0_2.xel"_s);
    EXPECT_EQ(parked->document.events.size(), 1u);
}

TEST_F(ServerFileWindow, TheStatusLineTellsEachOutcome) {
    // Script sets up the server, act does what the user does, and the last two are the status line
    // and the number of rows expected afterwards.
    struct Case {
        const char* name;
        std::function<void(XEventsState&)> script;
        std::function<void()> act;
        QString status;
        int rows;
    };
    const auto list = [this] { listFiles(); };
    // Makes an action for a path. The path is copied into it, because the action runs long after
    // this call has returned.
    const auto openPath = [this](const QString& path) {
        return [this, path] {
            typePath(path);
            QTest::keyClick(form().pathField(), Qt::Key_Return);
            // With a blank path no read begins, so this wait is over at once and the message is
            // already there.
            ASSERT_TRUE(test::waitUntil([&] { return !view->model()->isReading(); }));
        };
    };
    // A listing that works leaves the line empty, and every other outcome says what to do or what
    // went wrong. Major version 13 stands for SQL Server 2016, which cannot list files.
    const std::vector<Case> cases{
        {"listed", [](XEventsState&) {}, list, QString(), 2},
        {"an empty folder", [](XEventsState& s) { s.folder.clear(); }, list,
         u"No .xel files in the server's log folder. Type a path."_s, 0},
        {"SQL Server 2016", [](XEventsState& s) { s.majorVersion = qlonglong(13); }, list,
         u"This server can't list files (SQL Server 2016 or earlier). Type the path."_s, 0},
        {"a blank path", [](XEventsState&) {}, openPath(u"   "_s), u"Choose a connection and a file."_s, 0},
        {"no matching file", [](XEventsState&) {}, openPath(u"/var/opt/mssql/log/none*.xel"_s),
         u"Couldn't open /var/opt/mssql/log/none*.xel on the server: no trace files match this path, or "
         u"they're empty."_s,
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The server is changed before the window exists, so the window never sees the state of
        // the case before.
        xe.with(c.script);
        showWindow({connection});
        c.act();
        EXPECT_EQ(status(), c.status);
        EXPECT_EQ(form().fileList()->topLevelItemCount(), c.rows);
        EXPECT_TRUE(view->isVisible());
        // None of these outcomes may open a document or close the window, so the user can correct
        // the path and try again.
        EXPECT_TRUE(opened.empty());
        EXPECT_EQ(bottomRow().close, true);
        view.reset();
        // Undoes what the scripts change, the version and the folder, so that each case starts
        // from a server that can list two files.
        xe.with([](XEventsState& s) {
            s.majorVersion = qlonglong(16);
            s.folder = {{u"/var/opt/mssql/log/app_0_133497.xel"_s, qlonglong(1), QVariant()},
                        {u"/var/opt/mssql/log/system_health_0_2.xel"_s, qlonglong(1), QVariant()}};
        });
    }

    // A password store that fails stops before any login, with its error in the line.
    passwords->failing = true;
    // Compared after the attempt: the same number of sessions shows that the server was never
    // contacted.
    const std::size_t sessions = server.sessions().size();
    showWindow({connection});
    listFiles();
    EXPECT_TRUE(status().contains(u"Locked."_s)) << status().toStdString();
    EXPECT_EQ(server.sessions().size(), sessions);
}

TEST_F(ServerFileWindow, WithoutConnectionsNothingCanBeListedOrOpened) {
    showWindow({});
    EXPECT_EQ(form().serverPicker()->count(), 0);
    typePath(u"/var/opt/mssql/log/app*.xel"_s);
    // With a path but no connection, neither Open nor List can be pressed.
    EXPECT_EQ(bottomRow(), (BottomRow{false, false, true, true, false, false}));
    // Return in the field still goes through although Open is disabled, and so it can say what is
    // missing.
    QTest::keyClick(form().pathField(), Qt::Key_Return);
    drainEvents();
    EXPECT_EQ(status(), u"Choose a connection and a file."_s);
    EXPECT_TRUE(server.sessions().empty());

    view.reset();

    // Return outside the field presses Open only when Open could be pressed: with a blank path it
    // does nothing there, while in the field it says what is missing.
    showWindow({connection});
    // Moves the focus out of the path field, because Return means something else there.
    form().fileList()->setFocus();
    QTest::keyClick(form().fileList(), Qt::Key_Return);
    drainEvents();
    EXPECT_EQ(status(), QString());
    EXPECT_FALSE(view->model()->isReading());
}

TEST_F(ServerFileWindow, CancelStopsTheOneReadAndTheKeysWaitForIt) {
    // Events for more than two pages: the first is read in, and the server holds the second, which
    // is full, so the read looks for the cancel before it asks for a third.
    xe.with([](XEventsState& s) {
        // Every event has a position of its own, so each is a block by itself. That is why a full
        // page gives one event less than its size until the next page arrives.
        for (int n = 1; n <= 2 * ServerFileOpenModel::pageSize; ++n)
            s.rows.push_back(
                {u"/var/opt/mssql/log/app_2_133499.xel"_s, qint64(n) * 4096, serverFileBatchXML(n)});
    });
    // The first page is let through and the second is held, which stops the read at a point where
    // some events are already in.
    const auto page = holdRead(2);
    showWindow({connection});
    typePath(u"/var/opt/mssql/log/app*.xel"_s);
    QTest::mouseClick(form().openButton(), Qt::LeftButton);
    // Once the server holds the second page, the first has been taken in and the count in the
    // status line is settled.
    ASSERT_TRUE(test::waitUntil([&] { return page->held() == 1; }));
    drainEvents();
    // A full page gives all but its last block, which comes again whole with the next.
    EXPECT_EQ(status(), u"Reading\u2026 4,999 events"_s);
    EXPECT_EQ(bottomRow(), (BottomRow{true, true, false, false, true, false}));
    grabServerFileWindow(u"server-file-window-reading"_s);

    // Neither Return nor Escape acts during the read, nor does a double-click start a second one.
    QTest::keyClick(form().pathField(), Qt::Key_Return);
    QTest::keyClick(form().pathField(), Qt::Key_Escape);
    // Calls what a double click on a row leads to, while the read is still held.
    form().open();
    drainEvents();
    EXPECT_EQ(readsStarted().size(), 1u);
    EXPECT_TRUE(view->isVisible());

    // Cancel comes before the gate opens. The other way round, the read could go on past the point
    // where it looks for the cancel.
    QTest::mouseClick(form().cancelButton(), Qt::LeftButton);
    page->open();
    ASSERT_TRUE(test::waitUntil([&] { return !view->model()->isReading(); }));
    drainEvents();
    EXPECT_EQ(status(), u"Cancelled."_s);
    // The events read so far are dropped and not opened as a part of the trace.
    EXPECT_TRUE(opened.empty());
    // Back to the idle row, and since the path is still there Open can be pressed again.
    EXPECT_EQ(bottomRow(), (BottomRow{false, false, true, true, true, true}));
    EXPECT_EQ(form().pathField()->text(), u"/var/opt/mssql/log/app*.xel"_s); // kept for another try

    // Idle again, Escape closes the window.
    QTest::keyClick(form().pathField(), Qt::Key_Escape);
    drainEvents();
    EXPECT_FALSE(view->isVisible());
    EXPECT_TRUE(server.waitForClosedSessions(int(server.sessions().size()), std::chrono::seconds(5)));
}

TEST_F(ServerFileWindow, ClosingTheWindowDuringAReadStillOpensItsDocument) {
    // Holds the first page, so the window closes before any event has arrived.
    const auto page = holdRead(1);
    showWindow({connection});
    typePath(u"/var/opt/mssql/log/system_health*.xel"_s);
    QTest::keyClick(form().pathField(), Qt::Key_Return);
    ASSERT_TRUE(test::waitUntil([&] { return page->held() == 1; }));
    view->close();
    // The window lets go of its model at once, yet the read goes on. What is reading must
    // therefore stay alive without the window.
    EXPECT_EQ(view->model(), nullptr);
    page->open();
    ASSERT_TRUE(test::waitUntil([&] { return !opened.empty(); }));
    auto parked = OpenDocuments::shared().take(opened.front().id);
    ASSERT_TRUE(parked);
    EXPECT_EQ(parked->title, u"system_health*.xel"_s);
    // The finished read opens its document but must not bring the closed window back.
    EXPECT_FALSE(view->isVisible());
}

TEST_F(ServerFileWindow, ALongStatusKeepsToTwoLines) {
    showWindow({connection});
    const QString longText =
        QString(u"The server couldn't read the file because of a very long reason. "_s).repeated(6);
    auto* line = static_cast<ElidedLabel*>(form().statusLabel());
    // Set on the label directly, so the length of the text does not depend on an error from the
    // server.
    line->setFullText(longText);
    drainEvents();
    EXPECT_EQ(line->shownLines(), ServerFileOpenContent::statusLines);
    // The text that is drawn ends in an ellipsis, while the tooltip checked below keeps the whole
    // of it.
    EXPECT_TRUE(line->text().endsWith(u"\u2026"_s)) << line->text().toStdString();
    EXPECT_EQ(line->toolTip(), longText);
    line->setFullText(u"Cancelled."_s);
    // A short text takes one line again, so the label does not stay at its largest height.
    EXPECT_EQ(line->shownLines(), 1);
}

TEST_F(ServerFileWindow, GrabsWithAListingInLightAndDark) {
    showWindow({connection, other});
    listFiles();
    // Picks a row first, so the pictures show a selection and a filled path field.
    QTest::mouseClick(form().fileList()->viewport(), Qt::LeftButton, {},
                      form().fileList()->visualItemRect(form().fileList()->topLevelItem(0)).center());
    grabServerFileWindow(u"server-file-window"_s);
    EXPECT_EQ(form().pathField()->text(), u"/var/opt/mssql/log/app_0_133497.xel"_s);
}

TEST(ServerFileSizes, ReadLikeAFileManagerDoes) {
    struct Case {
        qint64 bytes;
        const char16_t* text;
    };
    // Units step up by a thousand: KB have no decimals, MB up to one and GB up to two, and zeros
    // at the end are dropped, so 2'000'000 is 2 MB. The unit is chosen after rounding: 999'499
    // stays 999 KB, but 999'500 would round to 1000 KB and so becomes 1 MB.
    const std::vector<Case> cases{
        {0, u"Zero KB"},
        {1, u"1 byte"},
        {999, u"999 bytes"},
        {1'000, u"1 KB"},
        {2'048, u"2 KB"},
        {999'499, u"999 KB"},
        {999'500, u"1 MB"},
        {12'345'678, u"12.3 MB"},
        {2'000'000, u"2 MB"},
        {1'250'000'000, u"1.25 GB"},
        {3'000'000'000'000, u"3 TB"},
    };
    // The locale is passed in here, so these results do not depend on the machine or on a default
    // set elsewhere.
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    for (const Case& c : cases)
        EXPECT_EQ(FileSizeText::format(c.bytes, english), QString::fromUtf16(c.text)) << c.bytes;
    // Only the decimal sign changes with the language in this case. The unit stays MB.
    EXPECT_EQ(FileSizeText::format(12'345'678, QLocale(QLocale::German, QLocale::Germany)), u"12,3 MB"_s);
}

} // namespace
} // namespace orvek::testing

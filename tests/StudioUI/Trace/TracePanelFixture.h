/*
 * Builds one fixed set of eleven trace events and hands it to tests in two ways, through a live
 * model of a stored connection or through a loaded document. Both draw on tracePanelEvents, so a
 * panel can be checked against the same rows from either source. SetUp stores the connection, the
 * test makes a model and gives its panel to place, and TearDown deletes the window before the
 * fixture's members go. Event times are offsets from tracePanelStart and the models run on the
 * manual clock, so shown times stay the same from run to run.
 */
#pragma once
#include "QStringPrinting.h"
// The trace panels' models: a captured trace of a small shop's server (repeated query shapes, an
// sp_executesql call, the four kinds of background noise, a failed insert and a deadlock), held by
// a live model of a saved connection (stored in a temporary folder, time moved by hand) or by a
// document model, in an English (United States) locale.

#include "../GrabPalette.h"
#include "AppLogic/Trace/TraceFakes.h"
#include "AppLogic/Trace/TraceViewModel.h"
#include "Persistence/ConnectionStore.h"
#include "ProfilerCore/TraceFile.h"
#include "TextKit/TimeSource.h"

#include <QApplication>
#include <QDir>
#include <QLocale>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

namespace orvek::testing {

using namespace Qt::Literals::StringLiterals;

// 2027-01-15 14:03:07 UTC and on.
inline constexpr double tracePanelStart = 1'800'021'787;

// A deadlock report in the server's shape: two sessions updating the same two rows in opposite order.
inline const QString tracePanelDeadlockXML = uR"xml(<deadlock>
 <victim-list>
  <victimProcess id="process2a8f5c8c8" />
 </victim-list>
 <process-list>
  <process id="process2a8f5c8c8" taskpriority="0" logused="264" waitresource="KEY: 7:72057594045857792 (8194443284a0)" waittime="2186" ownerId="48213" transactionname="user_transaction" lasttranstarted="2027-01-15T14:03:10.917" XDES="0x2a6b1c428" lockMode="U" schedulerid="4" kpid="9312" status="suspended" spid="61" sbid="0" ecid="0" priority="0" trancount="2" lastbatchstarted="2027-01-15T14:03:12.913" lastbatchcompleted="2027-01-15T14:03:10.917" clientapp="OrdersService" hostname="web-01" hostpid="4120" loginname="shop_app" isolationlevel="read committed (2)" xactid="48213" currentdb="7" currentdbname="Shop" lockTimeout="4294967295">
   <executionStack>
    <frame procname="adhoc" line="1" stmtstart="58" sqlhandle="0x0200000076b8f5">UPDATE dbo.Stock SET Qty = Qty - @qty WHERE ProductID = @id</frame>
   </executionStack>
   <inputbuf>UPDATE dbo.Stock SET Qty = Qty - 1 WHERE ProductID = 3</inputbuf>
  </process>
  <process id="process2a8f5d468" taskpriority="0" logused="264" waitresource="KEY: 7:72057594045923328 (61a06abd401c)" waittime="4203" ownerId="48209" transactionname="user_transaction" lasttranstarted="2027-01-15T14:03:08.903" XDES="0x2a6b1d828" lockMode="U" schedulerid="2" kpid="10412" status="suspended" spid="58" sbid="0" ecid="0" priority="0" trancount="2" lastbatchstarted="2027-01-15T14:03:10.897" lastbatchcompleted="2027-01-15T14:03:08.903" clientapp="StockSync" hostname="batch-02" hostpid="7730" loginname="stock_sync" isolationlevel="read committed (2)" xactid="48209" currentdb="7" currentdbname="Shop" lockTimeout="4294967295">
   <executionStack>
    <frame procname="adhoc" line="1" stmtstart="40" sqlhandle="0x020000009c3a11">UPDATE dbo.Orders SET Status = @s WHERE OrderID = @o</frame>
   </executionStack>
   <inputbuf>UPDATE dbo.Orders SET Status = 2 WHERE OrderID = 1001</inputbuf>
  </process>
 </process-list>
 <resource-list>
  <keylock hobtid="72057594045857792" dbid="7" objectname="Shop.dbo.Stock" indexname="PK_Stock" id="lock2a71b9a00" mode="X" associatedObjectId="72057594045857792">
   <owner-list><owner id="process2a8f5d468" mode="X" /></owner-list>
   <waiter-list><waiter id="process2a8f5c8c8" mode="U" requestType="wait" /></waiter-list>
  </keylock>
  <keylock hobtid="72057594045923328" dbid="7" objectname="Shop.dbo.Orders" indexname="PK_Orders" id="lock2a71ba280" mode="X" associatedObjectId="72057594045923328">
   <owner-list><owner id="process2a8f5c8c8" mode="X" /></owner-list>
   <waiter-list><waiter id="process2a8f5d468" mode="U" requestType="wait" /></waiter-list>
  </keylock>
 </resource-list>
</deadlock>)xml"_s;

inline const QString tracePanelExecuteSQL =
    u"exec sp_executesql N'SELECT Name, Price FROM dbo.Products WHERE ProductID = @id', N'@id int', @id = 17"_s;

// Without a duration the event is a single moment: startTime equals timestamp, and endTime and
// cpuMicros are left untouched. With one, timestamp is the finish: offset 1 with 98'460
// microseconds starts at 1'800'021'788 and finishes 0.09846 seconds later.
inline TraceEvent tracePanelEvent(EventKind kind, const QString& text, double offset,
                                  std::optional<qint64> durationMicros, qint64 reads = 0,
                                  const QString& application = u"OrdersService"_s) {
    TraceEvent e;
    e.kind = kind;
    e.startTime = tracePanelStart + offset;
    e.timestamp = e.startTime + double(durationMicros.value_or(0)) / 1e6;
    if (durationMicros) {
        e.durationMicros = durationMicros;
        e.endTime = e.timestamp;
        // Integer division rounds down, so the 5 microsecond SET NOCOUNT ON gets 2.
        e.cpuMicros = *durationMicros / 2;
    }
    e.reads = reads;
    e.spid = 61;
    e.applicationName = application;
    e.databaseName = u"Shop"_s;
    e.loginName = u"shop_app"_s;
    e.hostName = u"web-01"_s;
    e.text = text;
    return e;
}

// In arrival order.
inline std::vector<TraceEvent> tracePanelEvents() {
    using K = EventKind;
    // Offsets rise and each event finishes before the next starts (the UPDATE runs from 5 to
    // 5.25), so arrival order is also the order by start and by finish. An event put in between
    // has to keep that.
    std::vector<TraceEvent> events{
        tracePanelEvent(K::rpc_completed, u"SELECT * FROM dbo.Orders WHERE CustomerID = 42"_s, 0, 1'500, 12),
        tracePanelEvent(K::rpc_completed, u"exec sp_reset_connection"_s, 0.5, 10),
        tracePanelEvent(K::rpc_completed, u"SELECT * FROM dbo.Orders WHERE CustomerID = 7"_s, 1, 98'460, 30),
        tracePanelEvent(K::rpc_completed, tracePanelExecuteSQL, 2, 3'200, 4),
        tracePanelEvent(K::sql_batch_completed, u"SET NOCOUNT ON"_s, 2.5, 5),
        tracePanelEvent(K::sql_batch_completed, u"SELECT name FROM sys.databases"_s, 3, 800, 2,
                        u"Microsoft SQL Server Management Studio - Transact-SQL IntelliSense"_s),
        tracePanelEvent(K::rpc_completed, u"exec sp_unprepare 5"_s, 3.5, 8),
        tracePanelEvent(K::rpc_completed, u"exec sp_reset_connection"_s, 4, 9),
        tracePanelEvent(K::sql_batch_completed, u"UPDATE dbo.Stock SET Qty = Qty - 1 WHERE ProductID = 3"_s,
                        5, 250'000, 180),
    };
    TraceEvent failed = tracePanelEvent(
        K::error_reported, u"INSERT INTO dbo.Orders (CustomerID) VALUES (999)"_s, 6, std::nullopt);
    // The helper filled in its default of 0 reads; resetting makes the count absent, which is not
    // the same as zero.
    failed.reads.reset();
    failed.errorNumber = 547;
    failed.severity = 16;
    failed.message =
        u"The INSERT statement conflicted with the FOREIGN KEY constraint \"FK_Orders_Customers\". "
        u"The conflict occurred in database \"Shop\", table \"dbo.Customers\", column 'CustomerID'."_s;
    events.push_back(failed);
    // Built without the helper, so session, application, database, login, host and text keep their
    // defaults; the sessions involved are named in the XML alone.
    TraceEvent deadlock;
    deadlock.kind = K::xml_deadlock_report;
    deadlock.startTime = deadlock.timestamp = tracePanelStart + 7;
    deadlock.deadlockXML = tracePanelDeadlockXML;
    events.push_back(deadlock);
    return events;
}

inline TraceDocument tracePanelDocument() {
    TraceDocument document;
    document.header.format = TraceFile::format;
    document.header.version = TraceFile::version;
    document.header.savedAt = tracePanelStart + 60;
    document.header.connectionName = u"Shop (production)"_s;
    document.events = tracePanelEvents();
    // Counted from the stored events, so it must follow their assignment to agree with them.
    document.header.eventCount = qint64(document.events.size());
    return document;
}

// Holds the locale as tests found it and sets English (United States) for the panel texts.
struct TracePanelLocale {
    // A default-constructed QLocale takes the current default. Members are initialised before the
    // constructor's body runs, so this is still the old locale.
    QLocale before;
    explicit TracePanelLocale(const QLocale& locale = QLocale(QLocale::English, QLocale::UnitedStates)) {
        QLocale::setDefault(locale);
    }
    ~TracePanelLocale() { QLocale::setDefault(before); }
};

// The saved connection the trace windows and panels show, each time with an id of its own.
inline SavedConnection shopConnection() {
    // Two calls give connections with different ids, so a test that needs the stored one uses the
    // fixture's connection member.
    return SavedConnection(QUuid::createUuid(), u"Shop (production)"_s, u"127.0.0.1"_s, 1433, u"shop_app"_s,
                           std::nullopt, false, false, std::nullopt, ConnectionColorTag::none);
}

class TracePanelTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure here skips the test body, but TearDown still runs; resetting an empty
        // host does nothing.
        ASSERT_TRUE(dir.isValid());
        // env has no store until this line, so models are made in the test body, not in a member
        // initialiser.
        env.connectionStore = std::make_shared<ConnectionStore>(dir.path(), TimeSource::live());
        ASSERT_TRUE(env.connectionStore->save({connection}));
    }
    // Runs after the test body, so a model held in a local there is already gone while its panel
    // still sits in host.
    void TearDown() override {
        host.reset();
        drainEvents();
    }

    // A live model of the saved connection holding the trace's events, shown at once.
    std::unique_ptr<TraceViewModel> liveModel(qsizetype capacity = 10'000) {
        auto model =
            std::make_unique<TraceViewModel>(env, connection, QString(), capacity, 0.25, time.source);
        model->appendEvents(tracePanelEvents());
        // Moves the manual clock by nothing, so the events show while the time stays where it was.
        time.advance(0);
        return model;
    }
    std::unique_ptr<TraceViewModel> documentModel() {
        // Each call builds a new document, so two models share no events. Unlike liveModel it
        // appends nothing and leaves the clock alone.
        return std::make_unique<TraceViewModel>(env, tracePanelDocument(), u"Shop trace"_s, std::nullopt,
                                                time.source);
    }
    std::optional<TraceSetup> storedSetup() const {
        // Read back from the store rather than from the connection member, so it shows what was
        // really written. A failed load, an empty list and a connection without a setup all give
        // nullopt.
        const auto list = env.connectionStore->load();
        return list && !list->empty() ? list->front().lastSetup : std::nullopt;
    }

    // A bare window holding the panel, shown and laid out.
    template <typename Panel>
    Panel* place(Panel* panel, QSize size) {
        // Replaces an earlier window and deletes the panel in it, so pointers from a previous call
        // end here. The new window owns the panel, which must therefore come from new.
        host = std::make_unique<QWidget>();
        auto* layout = new QVBoxLayout(host.get());
        layout->setContentsMargins(0, 0, 0, 0);
        panel->setParent(host.get());
        layout->addWidget(panel);
        host->resize(size);
        host->show();
        settle();
        return panel;
    }
    static void settle(int rounds = 3) {
        // Handling one event can post another, such as a repaint after a layout, hence several
        // passes.
        for (int i = 0; i < rounds; ++i)
            QApplication::processEvents();
    }
    // Draws the widget in light and then dark colours and checks both (saved when ORVEK_GRAB_DIR
    // is set).
    static void grabBoth(QWidget* widget, const QString& name) {
        settle();
        const QImage light = widget->grab().toImage();
        widget->setPalette(grabDarkPalette());
        settle();
        const QImage dark = widget->grab().toImage();
        // An empty palette makes the widget inherit its colours again; a palette of its own set
        // before the call is not brought back.
        widget->setPalette(QPalette());
        settle();
        expectDrawnInLightAndDark(light, dark, name);
    }

    // Members are destroyed in reverse, so the first one, the locale, is set before the others are
    // built and restored after they are gone.
    TracePanelLocale locale;
    // Removes its folder when destroyed; standing before env, it outlasts the fixture's own hold
    // on the store.
    QTemporaryDir dir;
    ManualTime time;
    AppEnvironment env{.time = TimeSource::live()};
    SavedConnection connection = shopConnection();
    std::unique_ptr<QWidget> host;
};

} // namespace orvek::testing

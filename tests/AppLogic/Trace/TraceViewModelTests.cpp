/*
 * Feeds hand-made events to a trace view model and checks what a view would see of them. Events
 * enter through appendEvents(), and time moves only when a test advances the manual clock, so
 * throttles and pauses are exact. The tests follow three results that change separately: the
 * visible rows, the revision counter, and the setup stored with the connection in a temporary
 * folder. Most tests start from the four events of SetUp, one of which is hidden as noise.
 */
#include "AppLogic/Trace/TraceViewModel.h"
#include "TextKit/TimeSource.h"
#include "TraceFakes.h"

#include <QCoro/QCoroTask>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

using namespace orvek;
using orvek::testing::ManualTime;
using namespace Qt::Literals::StringLiterals;

namespace {

// Time and duration are the same for all events made here, so tests tell them apart by kind, text
// and reads.
TraceEvent event(EventKind kind, QString text, qint64 reads = 0) {
    TraceEvent e;
    e.kind = kind;
    e.timestamp = e.startTime = 1'800'000'000;
    e.durationMicros = 1000;
    e.reads = reads;
    e.text = std::move(text);
    return e;
}

// Each call draws a new id, so a test that compares lists keeps the one it passed in.
RowCondition readsAtLeast(const QString& value) {
    return RowCondition{QUuid::createUuid(), true, Column::reads, RowConditionOp::greaterOrEqual, value};
}

struct TraceView : ::testing::Test {
    QTemporaryDir dir;
    ManualTime time;
    AppEnvironment env{.time = TimeSource::live()};
    SavedConnection connection{
        QUuid::createUuid(), u"Orders"_s, u"127.0.0.1"_s, 1433,         u"sa"_s,
        std::nullopt,        false,       false,          std::nullopt, ConnectionColorTag::none};
    // Declared last and so destroyed first, while the environment and the clock it was built with
    // still exist.
    std::unique_ptr<TraceViewModel> model;

    void SetUp() override {
        env.connectionStore = std::make_shared<ConnectionStore>(dir.path(), TimeSource::live());
        // The connection is saved first, because the model stores its setup in that entry.
        ASSERT_TRUE(env.connectionStore->save({connection}));
        model = make(100);
        // The reads are 10, 20, 0 and 500; the tests on filters and sorting rely on these values.
        model->appendEvents({
            event(EventKind::rpc_completed, u"SELECT * FROM dbo.Orders WHERE id = 1"_s, 10),
            event(EventKind::rpc_completed, u"SELECT * FROM dbo.Orders WHERE id = 2"_s, 20),
            event(EventKind::rpc_completed, u"exec sp_reset_connection"_s),
            event(EventKind::sql_batch_completed, u"UPDATE dbo.Stock SET qty = 3"_s, 500),
        });
        // Runs the bump that is already due, so each test begins at revision 1 with nothing
        // waiting.
        time.advance(0);
    }
    // The 0.25 is the spacing the tests measure against, both for bumps and for row conditions;
    // only the capacity differs between models.
    std::unique_ptr<TraceViewModel> make(qsizetype capacity) {
        return std::make_unique<TraceViewModel>(env, connection, QString(), capacity, 0.25, time.source);
    }
    // Gives nullopt for an unreadable store, an empty one and an entry without a setup alike;
    // savedLastSetup() is used where the difference matters.
    std::optional<TraceSetup> stored() const {
        const auto list = env.connectionStore->load();
        return list && !list->empty() ? list->front().lastSetup : std::nullopt;
    }
    // Raw bytes also reveal a change to the file that a parsed setup would not show.
    QByteArray storedBytes() const {
        QFile f(dir.filePath(u"connections.json"_s));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
};

TEST_F(TraceView, ArrivingEventsBumpTheRevisionAtMostOncePerThrottle) {
    // Set up: the first batch was shown on the next turn (the last bump was long ago).
    EXPECT_EQ(model->revision(), 1);
    // With the last bump at 0, the next is allowed at 0.25. The events come at 0.125, and two
    // steps of 0.0625 reach that point exactly, as these fractions have no rounding error in
    // binary.
    time.advance(0.125);
    model->appendEvents({event(EventKind::rpc_completed, u"SELECT 1"_s)});
    model->appendEvents({event(EventKind::rpc_completed, u"SELECT 2"_s)});
    EXPECT_EQ(time.waiting(), 1); // one bump waits for both
    time.advance(0.0625);
    EXPECT_EQ(model->revision(), 1);
    time.advance(0.0625); // the throttle after the last bump
    EXPECT_EQ(model->revision(), 2);
    // An immediate bump restarts the spacing.
    time.advance(1);
    // The search bumps at once, at 1.25, so the next arrivals are not shown before 1.5.
    model->setSearchText(u"select"_s);
    EXPECT_EQ(model->revision(), 3);
    model->appendEvents({event(EventKind::rpc_completed, u"SELECT 3"_s)});
    time.advance(0.125);
    EXPECT_EQ(model->revision(), 3);
    time.advance(0.125);
    EXPECT_EQ(model->revision(), 4);
    // The four events from SetUp and three more; the count includes the hidden one.
    EXPECT_EQ(model->store().count(), 7);
}

TEST_F(TraceView, RowConditionsApplyAfterAPauseAndAreStoredOnce) {
    const QByteArray before = storedBytes();
    const qint64 revision = model->revision();
    model->setRowFilters({}); // the same list: nothing scheduled, nothing stored
    EXPECT_EQ(time.waiting(), 0);

    QSignalSpy setupChanges(model.get(), &TraceViewModel::setupChanged);
    // The edits come at 0, 0.125 and 0.25, and the loop ends at 0.375. The first edit alone would
    // have been applied at 0.25, so an unchanged revision shows that each edit restarts the pause.
    const std::vector<std::vector<RowCondition>> edits{
        {readsAtLeast(u"1"_s)}, {readsAtLeast(u"15"_s)}, {readsAtLeast(u"100"_s)}};
    for (const auto& edit : edits) {
        model->setRowFilters(edit);
        EXPECT_EQ(model->rowFilters(), edit); // the setup has it at once
        EXPECT_EQ(model->setup().rowFilters, edit);
        time.advance(0.125);
    }
    EXPECT_EQ(setupChanges.count(), 3);
    EXPECT_EQ(model->revision(), revision); // not filtered yet
    EXPECT_EQ(model->store().visibleCount(), 3);
    EXPECT_EQ(storedBytes(), before);
    time.advance(0.125); // 0.25 after the third edit
    EXPECT_EQ(model->revision(), revision + 1);
    // The limits 1, 15 and 100 would leave 3, 2 and 1 rows, so a single row proves that the last
    // edit won.
    EXPECT_EQ(model->store().visibleCount(), 1); // the update with 500 reads
    EXPECT_EQ(stored(), model->setup());
    time.advance(10);
    EXPECT_EQ(model->revision(), revision + 1); // one re-filter only
}

TEST_F(TraceView, SearchColumnsAndNoiseApplyAtOnceAndOnlySettingsAreStored) {
    EXPECT_EQ(model->store().visibleCount(), 3); // the connection reset is hidden noise
    EXPECT_EQ(model->hiddenNoiseCount(), 1);
    EXPECT_EQ(model->noiseCounts().at(NoiseRule::connectionReset), 1);

    const qint64 revision = model->revision();
    // The event says "Stock", so a match shows that the search ignores case.
    model->setSearchText(u"STOCK"_s);
    EXPECT_EQ(model->store().visibleCount(), 1);
    EXPECT_EQ(model->revision(), revision + 1);
    model->setSearchText(u"STOCK"_s);
    EXPECT_EQ(model->revision(), revision + 1);
    EXPECT_EQ(stored(), std::nullopt); // the search is never stored
    model->setSearchText(QString());

    // An empty list would leave no columns to show, so the default ones stay and nothing is
    // stored.
    model->updateVisibleColumns({});
    EXPECT_EQ(model->setup().visibleColumns, TraceSetup::defaultSetup().visibleColumns);
    EXPECT_EQ(stored(), std::nullopt);
    model->updateVisibleColumns({Column::text, Column::reads});
    // The given order is kept, not just the choice of columns.
    EXPECT_EQ(stored().value().visibleColumns, (std::vector<Column>{Column::text, Column::reads}));

    model->showAllNoise(true);
    for (NoiseRule rule : NoiseRules::allCases)
        EXPECT_TRUE(model->isNoiseShown(rule));
    EXPECT_EQ(model->hiddenNoiseCount(), 0);
    EXPECT_EQ(model->store().visibleCount(), 4);
    model->showAllNoise(false);
    for (NoiseRule rule : NoiseRules::allCases)
        EXPECT_FALSE(model->isNoiseShown(rule));
    EXPECT_EQ(model->store().visibleCount(), 3);
    const qint64 beforeSame = model->revision();
    model->setNoise(NoiseRule::housekeeping, false); // unchanged, still applied and stored
    EXPECT_EQ(model->revision(), beforeSame + 1);
    model->setNoise(NoiseRule::connectionReset, true);
    EXPECT_EQ(model->store().visibleCount(), 4);
    // Only rules that are shown are stored; housekeeping, set to false above, is absent.
    EXPECT_EQ(stored().value().shownNoise, std::set<NoiseRule>{NoiseRule::connectionReset});
    EXPECT_EQ(model->savedLastSetup().value(), model->setup());
}

TEST_F(TraceView, FocusOnAGroupShowsItsEventsAndClearsTheSelection) {
    model->setViewMode(TraceViewModel::ViewMode::queries);
    // Highest reads come first: the stock update with 500, then the two lookups with 10 + 20 = 30.
    model->setQuerySort(QueryGroupSort::reads);
    const auto groups = model->queryGroups();
    ASSERT_EQ(groups.size(), 2u); // the two order lookups share one shape; noise is hidden
    EXPECT_TRUE(groups[0].fingerprint.contains(u"Stock"_s, Qt::CaseInsensitive));
    const QueryGroup orders = groups[1];
    EXPECT_EQ(orders.count, 2);

    model->setSelectedEventID(orders.eventIDs[0]);
    ASSERT_TRUE(model->selectedEvent());
    const qint64 revision = model->revision();
    model->focus(orders);
    EXPECT_EQ(model->viewMode(), TraceViewModel::ViewMode::events);
    EXPECT_FALSE(model->selectedEventID());
    EXPECT_EQ(model->focusedQuery(), orders.fingerprint);
    EXPECT_EQ(model->store().visibleCount(), 2);
    // The changes of mode, selection and filter together cost a single bump.
    EXPECT_EQ(model->revision(), revision + 1);
    EXPECT_EQ(stored(), std::nullopt); // focus is not part of the setup

    model->setViewMode(TraceViewModel::ViewMode::queries);
    model->setSelectedEventID(orders.eventIDs[1]);
    model->focus(std::nullopt);
    EXPECT_EQ(model->viewMode(), TraceViewModel::ViewMode::queries); // left alone
    EXPECT_FALSE(model->selectedEventID());
    EXPECT_FALSE(model->focusedQuery());
    // Without the focus all rows except the noise are back.
    EXPECT_EQ(model->store().visibleCount(), 3);
}

TEST_F(TraceView, ASelectedEventDroppedFromTheStoreIsGoneWhileItsIDStays) {
    // Room for two events, so the third one pushes out the first, which is the selected one.
    auto small = make(2);
    small->appendEvents({event(EventKind::rpc_completed, u"SELECT 1"_s)});
    const qint64 first = small->store().visible(0).id;
    small->setSelectedEventID(first);
    ASSERT_TRUE(small->selectedEvent());
    EXPECT_EQ(small->selectedEvent()->text, u"SELECT 1"_s);
    small->appendEvents(
        {event(EventKind::rpc_completed, u"SELECT 2"_s), event(EventKind::rpc_completed, u"SELECT 3"_s)});
    EXPECT_FALSE(small->selectedEvent());
    // A set id does not guarantee an event, so callers have to check selectedEvent().
    EXPECT_EQ(small->selectedEventID(), first);
}

TEST_F(TraceView, ADeletedOrUnreadableConnectionStoreChangesNothingButTheView) {
    // Stands for a connection deleted while its trace is still open.
    ASSERT_TRUE(env.connectionStore->save({}));
    model->updateVisibleColumns({Column::text});
    EXPECT_EQ(model->setup().visibleColumns, std::vector<Column>{Column::text});
    EXPECT_TRUE(env.connectionStore->load().value().empty()); // nothing written back
    // The outer value says the store was readable, the inner nullopt that it has no setup for this
    // connection. The damaged file below fails on the outer level instead.
    EXPECT_EQ(model->savedLastSetup().value(), std::nullopt);

    const auto damage = [this] {
        QFile f(dir.filePath(u"connections.json"_s));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("[{");
    };
    damage();
    EXPECT_FALSE(model->savedLastSetup().has_value()); // the caller hears of it
    // Damaged afresh, so this step does not depend on what the failed load left behind.
    damage();
    model->setNoise(NoiseRule::housekeeping, true); // here the failure stays silent
    EXPECT_TRUE(model->isNoiseShown(NoiseRule::housekeeping));
}

TEST_F(TraceView, EventsNoFileHoldsAreUnsavedUntilASaveOrAClearTakesThem) {
    // Set up captured four events: nothing holds them yet.
    EXPECT_TRUE(model->hasUnsavedEvents());
    // Held events include the hidden noise: four here, though only three rows are visible.
    EXPECT_EQ(model->heldEventCount(), 4);
    const QString path = dir.filePath(u"Orders.orvektrace"_s);
    ASSERT_TRUE(QCoro::waitFor(model->save(path)));
    EXPECT_FALSE(model->hasUnsavedEvents());

    // Arrivals after the save, paused ones too, are unsaved again; a failed save keeps them so.
    model->pause();
    model->appendEvents({event(EventKind::rpc_completed, u"SELECT 5"_s)});
    EXPECT_TRUE(model->hasUnsavedEvents());
    // Pausing does not turn events away: the fifth is held and counts as unsaved.
    EXPECT_EQ(model->heldEventCount(), 5);
    QFile blocker(dir.filePath(u"plain"_s)); // a file where the folder would have to be
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    EXPECT_FALSE(QCoro::waitFor(model->save(dir.filePath(u"plain/Orders.orvektrace"_s))));
    EXPECT_TRUE(model->hasUnsavedEvents());

    // Clearing lets them go at the user's word: nothing is left to lose.
    model->clear();
    EXPECT_FALSE(model->hasUnsavedEvents());
    model->appendEvents({event(EventKind::rpc_completed, u"SELECT 6"_s)});
    EXPECT_TRUE(model->hasUnsavedEvents());

    // A document read from a file, and an empty capture, hold nothing unsaved.
    TraceDocument document;
    // These events come with the document, so the model does not count them as unsaved, unlike
    // those given to appendEvents().
    document.events = {event(EventKind::rpc_completed, u"SELECT 7"_s)};
    const TraceViewModel opened(env, document, u"Orders"_s, path, time.source);
    EXPECT_FALSE(opened.hasUnsavedEvents());
    EXPECT_FALSE(make(10)->hasUnsavedEvents());
}

} // namespace

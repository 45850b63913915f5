// The view generation readers use to tell rows appended and dropped (same generation) from a
// rebuilt view or another store (a new one).
#include "ProfilerCore/EventStore.h"

#include <gtest/gtest.h>

#include <functional>

using namespace orvek;
using namespace Qt::Literals::StringLiterals;

namespace {

std::vector<TraceEvent> eventStoreGenerationBatches(int count) {
    std::vector<TraceEvent> events;
    for (int i = 0; i < count; ++i) {
        TraceEvent e;
        e.kind = EventKind::sql_batch_completed;
        e.timestamp = e.startTime = 1705314030.0 + i;
        e.text = u"SELECT * FROM dbo.Orders WHERE OrderID = "_s + QString::number(i);
        events.push_back(e);
    }
    return events;
}

} // namespace

TEST(EventStoreGeneration, AppendsAndDropsKeepItEveryRebuildChangesIt) {
    struct Case {
        const char* what;
        std::function<void(EventStore&)> act;
        bool changes;
    };
    const Case cases[] = {
        {"append", [](EventStore& s) { s.append(eventStoreGenerationBatches(3)); }, false},
        {"append past the capacity", [](EventStore& s) { s.append(eventStoreGenerationBatches(40)); }, false},
        {"search", [](EventStore& s) { s.setSearch(u"OrderID = 1"_s, {}); }, true},
        {"same search again", [](EventStore& s) { s.setSearch(QString(), {}); }, true},
        {"view", [](EventStore& s) { s.setView(QString(), {}, {Column::text}); }, true},
        {"noise", [](EventStore& s) { s.setNoiseHidden({}); }, true},
        {"group focus", [](EventStore& s) { s.setGroupFocus(std::nullopt); }, true},
        {"clear", [](EventStore& s) { s.clear(); }, true},
    };
    for (const Case& c : cases) {
        EventStore store(20);
        store.append(eventStoreGenerationBatches(10));
        const quint64 before = store.viewGeneration();
        c.act(store);
        EXPECT_EQ(store.viewGeneration() != before, c.changes) << c.what;
    }
}

TEST(EventStoreGeneration, TwoStoresDoNotShareOne) {
    EventStore first(10);
    EventStore second(10);
    EXPECT_NE(first.viewGeneration(), second.viewGeneration());
    first = EventStore(10); // as a restart replaces the store
    EXPECT_NE(first.viewGeneration(), second.viewGeneration());
}

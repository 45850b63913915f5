/*
 * Drives SingleFlight by hand to show its order: one run at a time, at most one request waiting,
 * and a newer request replacing the waiting one. No threads or event loop take part; finished()
 * itself starts the waiting run.
 */
#include "AppLogic/Async/SingleFlight.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace orvek;

namespace {

// A pass whose runs end when the test says: each start is logged by name.
struct Pass {
    SingleFlight flight;
    std::vector<std::string> started;
    void request(const std::string& name, bool runs = true) {
        // The callback's result tells the flight whether a run has begun. After true it stays busy
        // until finished() is called; after false no finished() is due.
        flight.start([this, name, runs] {
            if (runs) started.push_back(name);
            return runs;
        });
    }
};

} // namespace

TEST(SingleFlight, requestsWhileARunIsUnderWayWaitAndOnlyTheNewestStartsWhenItEnds) {
    Pass pass;
    pass.request("a");
    EXPECT_TRUE(pass.flight.running());
    pass.request("b");
    pass.request("c");
    pass.request("d");
    EXPECT_EQ(pass.started, (std::vector<std::string>{"a"}));
    EXPECT_TRUE(pass.flight.waiting());

    // d starts inside this call, while b and c, replaced as they waited, never run.
    pass.flight.finished();
    EXPECT_EQ(pass.started, (std::vector<std::string>{"a", "d"}));
    EXPECT_TRUE(pass.flight.running());
    EXPECT_FALSE(pass.flight.waiting());

    pass.flight.finished();
    EXPECT_FALSE(pass.flight.running());
    pass.request("e"); // idle again: starts at once
    EXPECT_EQ(pass.started, (std::vector<std::string>{"a", "d", "e"}));
}

TEST(SingleFlight, aRequestThatFindsNothingToRunLeavesThePassIdle) {
    Pass pass;
    pass.request("overtaken", false);
    EXPECT_FALSE(pass.flight.running());

    pass.request("a");
    pass.request("overtaken", false); // waits, then finds nothing when its turn comes
    // The waiting request is used up even though it starts nothing.
    pass.flight.finished();
    EXPECT_FALSE(pass.flight.running());
    EXPECT_FALSE(pass.flight.waiting());
    pass.request("b");
    EXPECT_EQ(pass.started, (std::vector<std::string>{"a", "b"}));
    EXPECT_TRUE(pass.flight.running());
}

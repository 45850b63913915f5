/*
 * Checks that SerialQueue runs its jobs one after another on a single thread of its own, and that
 * it survives being destroyed by one of its jobs. Jobs report back through promises, which the
 * test thread waits on before it looks at results.
 */
#include "SQLClient/SerialQueue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <future>
#include <latch>
#include <set>
#include <thread>

using namespace orvek;

TEST(SerialQueue, RunsJobsInOrderOnOneThread) {
    SerialQueue queue(QStringLiteral("orvek.test"));
    // Neither container has a lock: only jobs write to them, and the wait on the promise set by
    // job 99 orders those writes before the reads below.
    std::vector<int> order;
    std::set<std::thread::id> threads;
    std::promise<void> done;
    for (int i = 0; i < 100; ++i)
        queue.submit([&, i] {
            order.push_back(i);
            threads.insert(std::this_thread::get_id());
            EXPECT_TRUE(queue.isCurrent());
            if (i == 99) done.set_value();
        });
    done.get_future().wait();
    EXPECT_EQ(order.size(), 100u);
    EXPECT_TRUE(std::is_sorted(order.begin(), order.end()));
    EXPECT_EQ(threads.size(), 1u);
    EXPECT_FALSE(queue.isCurrent());
}

// The last holder of an object that owns a queue may be one of the queue's own jobs.
TEST(SerialQueue, DestroyedFromItsOwnJob) {
    struct Owner {
        SerialQueue queue{QStringLiteral("orvek.test")};
        std::promise<std::thread::id>* destroyedOn = nullptr;
        ~Owner() {
            // Asked in the destructor's body because the queue member is still alive there;
            // members are destroyed after it. A default thread id, which belongs to no thread,
            // reports the wrong thread.
            const bool own = queue.isCurrent();
            destroyedOn->set_value(own ? std::this_thread::get_id() : std::thread::id());
        }
    };
    std::promise<std::thread::id> destroyedOn;
    std::latch released(1);
    auto owner = std::make_shared<Owner>();
    owner->destroyedOn = &destroyedOn;
    // The latch keeps the job from finishing before the test has dropped its own reference.
    // Otherwise the test thread could be the last holder and destroy the owner itself.
    owner->queue.submit([keep = owner, &released]() mutable { released.wait(); });
    owner.reset(); // the job now holds the last reference
    released.count_down();
    auto destroyed = destroyedOn.get_future();
    // The limit turns a destructor that never runs into a failure instead of a hang.
    ASSERT_EQ(destroyed.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    EXPECT_NE(destroyed.get(), std::thread::id())
        << "destroyed on the queue's own thread, without joining itself";
}

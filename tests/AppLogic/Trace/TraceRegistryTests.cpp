/*
 * Checks a registry that keeps one stop coroutine under each session name. The first test covers
 * the plain bookkeeping of names. The second calls stopAll() with stops that suspend on a gate,
 * changes the registry while they wait, then opens the gate and looks at which stops ran and which
 * names are left.
 */
#include "AppLogic/Trace/TraceRegistry.h"

#include "AppLogic/Async/SignalWait.h"

#include <QObject>

#include <qcoro/qcorotask.h>

#include <gtest/gtest.h>

using namespace orvek;

TEST(TraceRegistry, OpenNamesFollowRegistrations) {
    TraceRegistry registry;
    const auto stop = []() -> QCoro::Task<> { co_return; };
    EXPECT_TRUE(registry.openSessionNames().isEmpty());
    registry.registerStop(QStringLiteral("a"), stop);
    // The second "a" takes the place of the first, so three registrations give two names.
    registry.registerStop(QStringLiteral("a"), stop);
    registry.registerStop(QStringLiteral("b"), stop);
    EXPECT_EQ(registry.openSessionNames(), (QSet<QString>{QStringLiteral("a"), QStringLiteral("b")}));
    registry.unregister(QStringLiteral("a"));
    // Unregistering an unknown name has no effect on the others.
    registry.unregister(QStringLiteral("missing"));
    EXPECT_EQ(registry.openSessionNames(), QSet<QString>{QStringLiteral("b")});
}

namespace {

// A stop that waits until the test opens its gate (an object name change stands for the signal).
struct GatedStops {
    QObject gate;
    QStringList started;
    QStringList finished;
    TraceRegistry::Stop stop(const QString& name) {
        // The coroutine reads this and name from the closure after it resumes, so the closure must
        // outlive the wait, even if its name is unregistered or replaced meanwhile.
        return [this, name]() -> QCoro::Task<> {
            started << name;
            auto opened = orvek::nextEmission(&gate, &QObject::objectNameChanged);
            co_await std::move(opened);
            finished << name;
        };
    }
    // Qt emits objectNameChanged only for a different name, so the name grows with each call.
    void open() { gate.setObjectName(gate.objectName() + QStringLiteral("x")); }
};

} // namespace

TEST(TraceRegistry, StopAllStopsTheSnapshotTogetherAndForgetsItsNames) {
    TraceRegistry registry;
    QCoro::waitFor(registry.stopAll()); // nothing registered: returns at once

    GatedStops stops;
    int replaced = 0;
    registry.registerStop(QStringLiteral("a"), [&replaced]() -> QCoro::Task<> {
        ++replaced;
        co_return;
    });
    // Replaces the counting stop above, which is why replaced stays 0.
    registry.registerStop(QStringLiteral("a"), stops.stop(QStringLiteral("a")));
    registry.registerStop(QStringLiteral("b"), stops.stop(QStringLiteral("b")));
    // A QCoro task runs up to its first suspension inside the call, so both stops have already
    // started here.
    QCoro::Task<> stopping = registry.stopAll();
    // Both stops run at once, before either has returned.
    stops.started.sort();
    EXPECT_EQ(stops.started, (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
    EXPECT_EQ(replaced, 0);
    // While waiting: a trace unregisters and registers again; a new trace starts.
    registry.unregister(QStringLiteral("b"));
    registry.registerStop(QStringLiteral("a"), stops.stop(QStringLiteral("a again")));
    registry.registerStop(QStringLiteral("c"), stops.stop(QStringLiteral("c")));
    EXPECT_EQ(registry.openSessionNames(), (QSet<QString>{QStringLiteral("a"), QStringLiteral("c")}));
    stops.open();
    QCoro::waitFor(std::move(stopping));
    stops.finished.sort();
    EXPECT_EQ(stops.finished, (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
    // The new "a" is forgotten with the snapshot's names although its stop never ran; "c" was not
    // in the snapshot and stays.
    EXPECT_EQ(registry.openSessionNames(), QSet<QString>{QStringLiteral("c")});
    EXPECT_EQ(stops.started.size(), 2); // the later ones were not stopped
}

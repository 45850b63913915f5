#include "AppLogic/Trace/TraceRegistry.h"

#include <gtest/gtest.h>

using namespace orvek;

TEST(TraceRegistry, OpenNamesFollowRegistrations) {
    TraceRegistry registry;
    const auto stop = []() -> QCoro::Task<> { co_return; };
    EXPECT_TRUE(registry.openSessionNames().isEmpty());
    registry.registerStop(QStringLiteral("a"), stop);
    registry.registerStop(QStringLiteral("a"), stop);
    registry.registerStop(QStringLiteral("b"), stop);
    EXPECT_EQ(registry.openSessionNames(), (QSet<QString>{QStringLiteral("a"), QStringLiteral("b")}));
    registry.unregister(QStringLiteral("a"));
    registry.unregister(QStringLiteral("missing"));
    EXPECT_EQ(registry.openSessionNames(), QSet<QString>{QStringLiteral("b")});
}

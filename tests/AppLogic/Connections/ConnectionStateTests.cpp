/*
 * Checks the help text of each connection state and how states compare, with the failure's message
 * as part of both.
 */
#include "AppLogic/Connections/ConnectionState.h"

#include <gtest/gtest.h>

using namespace orvek;

TEST(ConnectionState, HelpTexts) {
    EXPECT_EQ(ConnectionState::notConnected().help(), QStringLiteral("Not connected"));
    EXPECT_EQ(ConnectionState::connecting().help(), QStringLiteral("Connecting\u2026"));
    EXPECT_EQ(ConnectionState::connected().help(), QStringLiteral("Connected"));
    EXPECT_EQ(ConnectionState::failed(QStringLiteral("timed out")).help(),
              QStringLiteral("Can't connect: timed out"));
    // An empty message leaves the prefix with its trailing space; no other text takes its place.
    EXPECT_EQ(ConnectionState::failed(QString()).help(), QStringLiteral("Can't connect: "));
}

TEST(ConnectionState, FailedStatesCompareByMessage) {
    EXPECT_EQ(ConnectionState::failed(QStringLiteral("a")), ConnectionState::failed(QStringLiteral("a")));
    EXPECT_NE(ConnectionState::failed(QStringLiteral("a")), ConnectionState::failed(QStringLiteral("b")));
    // Even with an empty message a failed state differs from the three that carry none, so the
    // kind is compared too.
    for (const auto& other :
         {ConnectionState::notConnected(), ConnectionState::connecting(), ConnectionState::connected()})
        EXPECT_NE(ConnectionState::failed(QString()), other);
    // A default-made state counts as not connected.
    EXPECT_EQ(ConnectionState(), ConnectionState::notConnected());
}

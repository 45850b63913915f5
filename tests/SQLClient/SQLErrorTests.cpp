/*
 * Pins the wording of SQLError and two further contracts: which errors compare equal and which
 * count as a failure to connect. A table pairs errors built by the factory functions with the
 * exact text description() must return, and one loop compares them. The single checks on equality
 * and isConnectFailure() come after it and need no server or session.
 */
#include "SQLClient/SQLError.h"

#include <gtest/gtest.h>

using namespace orvek;

TEST(SQLError, Descriptions) {
    struct Case {
        SQLError error;
        QString text;
    };
    // The "Login failed: " prefix is left out when the message itself opens with those words,
    // whether the first letter is a capital or not. Where they stand later, as in "Unable to
    // connect: Login failed", the prefix is still added.
    const Case cases[] = {
        {SQLError::loginFailed(QStringLiteral("M")), QStringLiteral("Login failed: M")},
        // A server text that already says so is shown once, as the server wrote it.
        {SQLError::loginFailed(QStringLiteral("Login failed for user 'sa'.")),
         QStringLiteral("Login failed for user 'sa'.")},
        {SQLError::loginFailed(QStringLiteral("login failed. The login is from an untrusted domain.")),
         QStringLiteral("login failed. The login is from an untrusted domain.")},
        {SQLError::loginFailed(QStringLiteral("Unable to connect: Login failed")),
         QStringLiteral("Login failed: Unable to connect: Login failed")},
        {SQLError::server(208, 16, QStringLiteral("Invalid object name 'x'.")),
         QStringLiteral("SQL Server error 208: Invalid object name 'x'.")},
        {SQLError::connectionLost(QStringLiteral("gone")), QStringLiteral("Connection lost: gone.")},
        // The library's words end in a stop of their own, or get one: never two.
        {SQLError::connectionLost(QStringLiteral("Connection is closed.")),
         QStringLiteral("Connection lost: Connection is closed.")},
        {SQLError::connectionLost(QStringLiteral("Write to the server failed (127.0.0.1,1433)")),
         QStringLiteral("Connection lost: Write to the server failed (127.0.0.1,1433).")},
        // Nothing answered: no login was refused, so the text says none was.
        {SQLError::unreachable(QStringLiteral("The server at db,1433 could not be reached.")),
         QStringLiteral("The server at db,1433 could not be reached.")},
        {SQLError::driver(QStringLiteral("dblogin failed")), QStringLiteral("dblogin failed")},
        {SQLError::cancelled(), QStringLiteral("The query was cancelled.")},
        {SQLError::timedOut(), QStringLiteral("The query timed out.")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.error.description(), c.text);
    // Number and text match here, so severity 16 against 15 alone must make the two unequal.
    EXPECT_NE(SQLError::server(208, 16, QStringLiteral("M")), SQLError::server(208, 15, QStringLiteral("M")));
    // The same text under two kinds of error is still two different errors.
    EXPECT_NE(SQLError::driver(QStringLiteral("M")), SQLError::connectionLost(QStringLiteral("M")));
    EXPECT_TRUE(SQLError::unreachable(QStringLiteral("M")).isConnectFailure());
    EXPECT_TRUE(SQLError::loginFailed(QStringLiteral("M")).isConnectFailure());
    EXPECT_FALSE(SQLError::connectionLost(QStringLiteral("M")).isConnectFailure());
}

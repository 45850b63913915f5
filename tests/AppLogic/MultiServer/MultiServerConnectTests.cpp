#include "AppLogic/Environment/SavedPassword.h"
#include "AppLogic/MultiServer/MultiServerConnect.h"

#include "../Connections/ConnectionFakes.h"
#include "TextKit/TimeSource.h"

#include <gtest/gtest.h>

using namespace orvek;
using namespace orvek::testing;

namespace {
QCoro::Task<ConnectResult> refuse(ConnectionConfig config, std::vector<ConnectionConfig>* seen) {
    seen->push_back(std::move(config));
    co_return std::unexpected(SQLError::loginFailed(QStringLiteral("Login failed.")));
}
} // namespace

TEST(MultiServerConnect, UsesTheStoredPasswordAndTheGivenDatabase) {
    std::vector<ConnectionConfig> seen;
    auto passwords = std::make_shared<FakePasswordStore>();
    AppEnvironment environment{.time = TimeSource::live()};
    environment.passwords = passwords;
    environment.connect = [&seen](ConnectionConfig config) { return refuse(std::move(config), &seen); };
    const SavedConnection server(QUuid::createUuid(), QStringLiteral("Prod"), QStringLiteral("db1"), 1433,
                                 QStringLiteral("sa"), QStringLiteral("Sales"), true, false);
    passwords->passwords.insert(server.id, QStringLiteral("secret"));
    const auto connect = MultiServerConnect::fromEnvironment(environment);

    EXPECT_FALSE(QCoro::waitFor(connect(server, QStringLiteral("Archive"))).has_value());
    EXPECT_FALSE(QCoro::waitFor(connect(server, std::nullopt)).has_value());
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].password, QStringLiteral("secret"));
    EXPECT_EQ(seen[0].database, QStringLiteral("Archive"));
    EXPECT_EQ(seen[1].database, QStringLiteral("Sales"));

    // A store that fails (keyring locked or gone) fails the connect with its own error and tries no
    // login, which an empty password would charge toward the account's lockout.
    passwords->failReads = true;
    const auto failed = QCoro::waitFor(connect(server, std::nullopt));
    ASSERT_FALSE(failed.has_value());
    EXPECT_EQ(failed.error().kind, SQLError::Kind::driver);
    EXPECT_TRUE(failed.error().message.contains(QStringLiteral("read refused")));
    EXPECT_EQ(seen.size(), 2u);

    // No password stored at all: the connect asks for one and tries no login; an empty one that was
    // stored is sent as it is.
    passwords->failReads = false;
    passwords->passwords.remove(server.id);
    const auto unstored = QCoro::waitFor(connect(server, std::nullopt));
    ASSERT_FALSE(unstored.has_value());
    EXPECT_EQ(unstored.error(), SQLError::driver(QString::fromUtf16(SavedPassword::notStoredText)));
    EXPECT_EQ(seen.size(), 2u);
    passwords->passwords.insert(server.id, QString());
    EXPECT_FALSE(QCoro::waitFor(connect(server, std::nullopt)).has_value());
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[2].password, QString());
    EXPECT_EQ(seen[2].host, QStringLiteral("db1"));
}

#include "AppLogic/Environment/AppEnvironment.h"
#include "AppLogic/Environment/AppError.h"
#include "AppLogic/Environment/TraceWindowRequest.h"
#include "Persistence/InstallID.h"
#include "Persistence/KeychainStore.h"

#include <QJsonDocument>
#include <QSet>

#include <gtest/gtest.h>

using namespace orvek;

namespace {
QJsonObject object(const char* json) {
    return QJsonDocument::fromJson(QByteArray(json)).object();
}
} // namespace

TEST(UserMessage, EachErrorTypeShowsItsOwnText) {
    struct Case {
        AppError error;
        const char* text;
    };
    const Case cases[] = {
        {SQLError::server(208, 16, QStringLiteral("Invalid object name 't'.")),
         "SQL Server error 208: Invalid object name 't'."},
        {SQLError::server(208, 11, QStringLiteral("x")), "SQL Server error 208: x"},
        {SQLError::loginFailed(QStringLiteral("bad password")), "Login failed: bad password"},
        {SQLError::connectionLost(QStringLiteral("reset by peer")), "Connection lost: reset by peer."},
        {SQLError::driver(QStringLiteral("Adaptive Server is unavailable")),
         "Adaptive Server is unavailable"},
        {SQLError::cancelled(), "The query was cancelled."},
        {SQLError::timedOut(), "The query timed out."},
        {TraceError::missingPermission(QStringLiteral("L"), {QStringLiteral("A"), QStringLiteral("B")}),
         "This login can't create traces. Ask a DBA to grant A and B to L."},
        {TraceError::missingPermission(QStringLiteral("L"), {QStringLiteral("A")}),
         "This login can't create traces. Ask a DBA to grant A to L."},
        {TraceError::sessionCreateFailed(QStringLiteral("m")), "The trace could not be created: m"},
        {ValidationError{QStringLiteral("Select at least one event.")}, "Select at least one event."},
        {keychainError(-25300, QString()), "Keyring error -25300"},
        {TraceFileError::notATrace(), "This file isn't an Orvek Riva Dovero trace."},
        {ServerTraceFileError::cannotOpen(QStringLiteral("/x.xel"), QStringLiteral("m")),
         "Couldn't open /x.xel on the server: m"},
        {ForeignError{QStringLiteral("No such file or directory")}, "No such file or directory"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(userMessage(c.error), QString::fromUtf8(c.text)) << c.text;
    EXPECT_EQ(userMessage(toAppError(TraceFailure(SQLError::timedOut()))),
              QStringLiteral("The query timed out."));
}

TEST(TraceWindowRequest, TokensMakeDistinctRequests) {
    const QUuid connection = QUuid::createUuid();
    const TraceWindowRequest a(connection, QUuid::createUuid());
    const TraceWindowRequest b(connection, QUuid::createUuid());
    EXPECT_NE(a, b);
    EXPECT_EQ(QSet<TraceWindowRequest>({a, b, a}).size(), 2);
    TraceWindowRequest withGoal = a;
    withGoal.goal = TraceGoal::errors;
    EXPECT_NE(withGoal, a);
    EXPECT_EQ(qHash(a), qHash(TraceWindowRequest(a)));
}

TEST(TraceWindowRequest, JsonWritesOptionalKeysOnlyWhenPresent) {
    const QUuid connection = QUuid::fromString(QStringLiteral("0B1F3E2A-1111-4222-8333-444455556666"));
    const QUuid token = QUuid::fromString(QStringLiteral("A0000000-0000-4000-8000-000000000001"));
    const TraceWindowRequest bare(connection, token);
    EXPECT_EQ(bare.toJson(), object(R"({"connectionID":"0B1F3E2A-1111-4222-8333-444455556666",
                                        "token":"A0000000-0000-4000-8000-000000000001"})"));
    EXPECT_EQ(TraceWindowRequest::fromJson(bare.toJson()), bare);

    const TraceWindowRequest full(connection, token, QStringLiteral("TSQL"), TraceGoal::slowQueries,
                                  TraceGoalOptions{500, QString(), 61});
    EXPECT_EQ(full.toJson(), object(R"({"connectionID":"0B1F3E2A-1111-4222-8333-444455556666",
        "token":"A0000000-0000-4000-8000-000000000001","template":"TSQL","goal":"slowQueries",
        "goalOptions":{"thresholdMs":500,"value":"","sessionID":61}})"));
    EXPECT_EQ(TraceWindowRequest::fromJson(full.toJson()), full);
}

TEST(TraceWindowRequest, DecodingFailsOnBadIdentifiersAndUnknownGoals) {
    const char* bad[] = {
        R"({"token":"A0000000-0000-4000-8000-000000000001"})",
        R"({"connectionID":"0B1F3E2A-1111-4222-8333-444455556666"})",
        R"({"connectionID":"not a uuid","token":"A0000000-0000-4000-8000-000000000001"})",
        R"({"connectionID":"0B1F3E2A-1111-4222-8333-444455556666","token":"A0000000-0000-4000-8000-000000000001",
            "goal":"Errors"})",
        R"({"connectionID":"0B1F3E2A-1111-4222-8333-444455556666","token":"A0000000-0000-4000-8000-000000000001",
            "goalOptions":{"value":"x"}})",
    };
    for (const char* json : bad)
        EXPECT_FALSE(TraceWindowRequest::fromJson(object(json))) << json;
}

TEST(AppEnvironment, LiveIsBuiltOnceAndCopiesShareTheStores) {
    const AppEnvironment first = AppEnvironment::live();
    const AppEnvironment second = AppEnvironment::live();
    EXPECT_EQ(first.connectionStore, second.connectionStore);
    EXPECT_EQ(first.setupStore, second.setupStore);
    EXPECT_EQ(first.passwords, second.passwords);
    EXPECT_TRUE(InstallID::isValid(first.installID));
    EXPECT_EQ(first.installID, second.installID);
    ASSERT_TRUE(first.connect);

    const ConnectionConfig config(QStringLiteral("db"), 1433, QStringLiteral("u"), QStringLiteral("p"),
                                  std::nullopt, true, false, QStringLiteral("app"));
    TraceSetup setup;
    setup.errorMinSeverity = 11;
    const auto made = first.makeTrace(config, setup, QStringLiteral("0a1b2c3d"));
    const auto session = std::dynamic_pointer_cast<TraceSession>(made);
    ASSERT_TRUE(session);
    EXPECT_TRUE(session->sessionName().startsWith(QStringLiteral("orvek_0a1b2c3d_")));
    EXPECT_EQ(session->config(), config);
    EXPECT_EQ(session->setup(), setup);
    using namespace std::chrono_literals;
    EXPECT_EQ(session->tuning(), (TraceTuning{300ms, 10, 5, 2s}));
}

#include "ProfilerCore/TraceGoal.h"

#include <QJsonDocument>

#include <gtest/gtest.h>

using namespace orvek;

namespace {
QJsonObject object(const char* json) {
    return QJsonDocument::fromJson(QByteArray(json)).object();
}
} // namespace

TEST(TraceGoal, RawValuesRoundTripAndMatchExactly) {
    const char* names[] = {"slowQueries", "errors",   "deadlocks", "thisMac",
                           "application", "database", "session",   "everything"};
    ASSERT_EQ(std::size(names), TraceGoals::allCases.size());
    for (std::size_t i = 0; i < std::size(names); ++i) {
        EXPECT_EQ(TraceGoals::rawValue(TraceGoals::allCases[i]), QString::fromLatin1(names[i]));
        EXPECT_EQ(TraceGoals::fromRawValue(QString::fromLatin1(names[i])), TraceGoals::allCases[i]);
    }
    EXPECT_FALSE(TraceGoals::fromRawValue(QStringLiteral("Errors")));
    EXPECT_FALSE(TraceGoals::fromRawValue(QString()));
}

TEST(TraceGoalOptions, JsonWritesSessionOnlyWhenPresent) {
    const TraceGoalOptions plain{250, QStringLiteral("app%"), std::nullopt};
    EXPECT_EQ(plain.toJson(), object(R"({"thresholdMs":250,"value":"app%"})"));
    const TraceGoalOptions withSession{0, QString(), 57};
    EXPECT_EQ(withSession.toJson(), object(R"({"thresholdMs":0,"value":"","sessionID":57})"));
    EXPECT_EQ(TraceGoalOptions::fromJson(plain.toJson()), plain);
    EXPECT_EQ(TraceGoalOptions::fromJson(withSession.toJson()), withSession);
}

TEST(TraceGoalOptions, ReadingFailsOnMissingOrWrongTypedKeys) {
    const char* bad[] = {
        R"({"value":"x"})",
        R"({"thresholdMs":5})",
        R"({"thresholdMs":"5","value":"x"})",
        R"({"thresholdMs":1.5,"value":"x"})",
        R"({"thresholdMs":5,"value":"x","sessionID":"7"})",
    };
    for (const char* json : bad)
        EXPECT_FALSE(TraceGoalOptions::fromJson(object(json))) << json;
    EXPECT_FALSE(TraceGoalOptions::fromJson(QJsonValue(5)));
}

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

TEST(TraceGoal, TextsAndPicker) {
    EXPECT_EQ(TraceGoals::pickable.size(), 7u);
    EXPECT_EQ(std::count(TraceGoals::pickable.begin(), TraceGoals::pickable.end(), TraceGoal::session), 0);
    EXPECT_EQ(TraceGoals::title(TraceGoal::thisMac), QStringLiteral("Queries from this computer"));
    EXPECT_EQ(TraceGoals::subtitle(TraceGoal::errors),
              QStringLiteral("Errors (severity 11 and up) and cancelled queries \u2014 what failed and the "
                             "statement that failed."));
    EXPECT_EQ(TraceGoals::systemImage(TraceGoal::slowQueries), QStringLiteral("tortoise"));
    EXPECT_EQ(TraceGoals::valuePrompt(TraceGoal::application),
              QStringLiteral("Application name (wildcards: %)"));
    EXPECT_EQ(TraceGoals::valuePrompt(TraceGoal::session), std::nullopt);
    for (TraceGoal goal : TraceGoals::allCases) {
        EXPECT_FALSE(TraceGoals::title(goal).isEmpty());
        EXPECT_FALSE(TraceGoals::subtitle(goal).isEmpty());
    }
}

TEST(TraceGoal, Readiness) {
    struct Case {
        TraceGoal goal;
        TraceGoalOptions options;
        bool ready;
    };
    const Case cases[] = {
        {TraceGoal::application, {0, QStringLiteral(" \n\t "), std::nullopt}, false},
        {TraceGoal::application, {0, QStringLiteral("  Orders API \n"), std::nullopt}, true},
        {TraceGoal::database, {0, QString(), std::nullopt}, false},
        {TraceGoal::slowQueries, {-1, QString(), std::nullopt}, false},
        {TraceGoal::slowQueries, {0, QString(), std::nullopt}, true},
        {TraceGoal::session, {0, QString(), 0}, true},
        {TraceGoal::session, {0, QString(), std::nullopt}, false},
        {TraceGoal::errors, {-5, QString(), std::nullopt}, true},
        {TraceGoal::everything, {}, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TraceGoals::isReady(c.goal, c.options), c.ready)
            << TraceGoals::rawValue(c.goal).toStdString();
}

TEST(TraceGoal, Setups) {
    const std::set<EventKind> statements{EventKind::rpc_completed, EventKind::sql_batch_completed,
                                         EventKind::error_reported, EventKind::attention};
    const TraceSetup slow = TraceGoals::setup(TraceGoal::slowQueries, {500, QString(), std::nullopt});
    EXPECT_EQ(slow.events, statements);
    ASSERT_EQ(slow.filters.size(), 1u);
    EXPECT_EQ(
        slow.filters[0],
        (ColumnFilter{FilterColumn::duration, {NumberCondition{NumberOp::greaterOrEqual, 500}}, false}));
    EXPECT_EQ(slow.visibleColumns, (std::vector{Column::event, Column::duration, Column::cpu, Column::reads,
                                                Column::text, Column::startTime, Column::writes, Column::spid,
                                                Column::applicationName, Column::databaseName}));
    EXPECT_EQ(slow.errorMinSeverity, 11);

    const TraceSetup app =
        TraceGoals::setup(TraceGoal::application, {0, QStringLiteral("  Orders%  "), std::nullopt});
    ASSERT_EQ(app.filters.size(), 1u);
    EXPECT_EQ(app.filters[0], (ColumnFilter{FilterColumn::applicationName,
                                            {TextCondition{TextOp::like, QStringLiteral("Orders%")}},
                                            false}));
    const TraceSetup host =
        TraceGoals::setup(TraceGoal::thisMac, {0, QStringLiteral("devbox"), std::nullopt});
    EXPECT_EQ(host.filter(FilterColumn::hostName)->conditions.front(),
              FilterCondition(TextCondition{TextOp::like, QStringLiteral("devbox")}));
    const TraceSetup blank = TraceGoals::setup(TraceGoal::database, {0, QStringLiteral("  "), std::nullopt});
    EXPECT_TRUE(blank.filters.empty());
    EXPECT_EQ(blank.events, statements);

    const TraceSetup session = TraceGoals::setup(TraceGoal::session, {0, QString(), 57});
    EXPECT_EQ(session.events.size(), 6u);
    EXPECT_TRUE(session.events.contains(EventKind::sp_statement_completed));
    EXPECT_EQ(session.filters[0],
              (ColumnFilter{FilterColumn::spid, {NumberCondition{NumberOp::equal, 57}}, false}));
    EXPECT_TRUE(TraceGoals::setup(TraceGoal::session, {}).filters.empty());

    EXPECT_EQ(TraceGoals::setup(TraceGoal::everything, {}), TraceSetup::defaultSetup());
    const TraceSetup errors = TraceGoals::setup(TraceGoal::errors, {});
    EXPECT_EQ(errors.errorMinSeverity, 11);
    EXPECT_EQ(errors.visibleColumns, Columns::defaultVisible());
    EXPECT_EQ(errors.events, (std::set{EventKind::error_reported, EventKind::attention}));
    EXPECT_EQ(TraceGoals::setup(TraceGoal::deadlocks, {}).events, std::set{EventKind::xml_deadlock_report});
}

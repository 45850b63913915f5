#include "AppLogic/MultiServer/MergedGrid.h"
#include "AppLogic/MultiServer/MultiServerQueryModel.h"
#include "AppLogic/MultiServer/MultiServerScope.h"

#include <gtest/gtest.h>

using namespace orvek;

namespace {
SavedConnection savedTagged(const char* name, ConnectionColorTag tag = ConnectionColorTag::none) {
    return SavedConnection(QUuid::createUuid(), QString::fromUtf8(name), QStringLiteral("h"), 1433,
                           QStringLiteral("u"), std::nullopt, false, false, std::nullopt, tag);
}
SQLValue textValue(const char* s) {
    return SQLValue::fromString(QString::fromUtf8(s));
}
} // namespace

TEST(MultiServerScope, Matches) {
    struct Case {
        const char* name;
        const char* patterns;
        bool matches;
    };
    const Case cases[] = {
        {"Shop", "Shop%", true},
        {"shopping", "Shop%", true},
        {"MyShop", "Shop%", false},
        {"x_archive", "*_archive", true},
        {"archive", "*_archive", false},
        {"Sales", "", false},
        {"Sales", " , ,\t", false},
        {"Sales", "x, Sales ", true},
        {"Old Sales", "Old Sales", true},
        {"OldSales", "Old Sales", false},
        {"a.b", "a.b", true},
        {"axb", "a.b", false},
        {"[x]", "[x]", true},
        {"x", "[x]", false},
        {"ab", "a?", true},
        {"abc", "a?", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MultiServerScopeRules::matches(QString::fromUtf8(c.name), QString::fromUtf8(c.patterns)),
                  c.matches)
            << c.name << " / " << c.patterns;
}

TEST(MultiServerScope, TargetsAndUseStatements) {
    const auto a = savedTagged("A");
    const auto b = savedTagged("B");
    const auto c = savedTagged("C");
    MultiServerScopes::Chosen chosen;
    chosen.databases[a.id] = {QStringLiteral("x")};
    chosen.databases[b.id] = {};
    const auto targets = MultiServerScopeRules::targetServers({a, b, c}, chosen);
    ASSERT_EQ(targets.size(), 1u);
    EXPECT_EQ(targets[0].name, QStringLiteral("A"));
    EXPECT_EQ(MultiServerScopeRules::targetServers({a, b, c}, MultiServerScopes::EveryUserDatabase{}).size(),
              3u);
    EXPECT_EQ(MultiServerScopeRules::useStatement(QStringLiteral("we]ird")),
              QStringLiteral("USE [we]]ird];"));
    EXPECT_NE(MultiServerScope(MultiServerScopes::Database{QStringLiteral("a")}),
              MultiServerScope(MultiServerScopes::Database{QStringLiteral("A")}));
}

TEST(MultiServerScope, RiskQuestions) {
    const std::vector<SavedConnection> three{
        savedTagged("A"), savedTagged("Live", ConnectionColorTag::production), savedTagged("C")};
    EXPECT_EQ(MultiServerQueryModel::riskQuestion(three, QStringLiteral("SELECT 1")),
              QStringLiteral("It runs on production: Live. Run it on 3 servers anyway?"));
    EXPECT_EQ(MultiServerQueryModel::riskQuestion({savedTagged("A")}, QStringLiteral("UPDATE t SET a = 1")),
              QStringLiteral(
                  "It changes every row (an UPDATE or DELETE without WHERE). Run it on 1 server anyway?"));
    EXPECT_EQ(MultiServerQueryModel::riskQuestion({savedTagged("A")}, QStringLiteral("SELECT 1")),
              std::nullopt);
}

TEST(MergedGrid, UnionOfColumnsInOrderOfFirstAppearance) {
    std::map<int, std::vector<TargetResult>> results;
    results[1] = {{QStringLiteral("B"),
                   QStringLiteral("db2"),
                   {QStringLiteral("ID"), QStringLiteral("Server")},
                   {{SQLValue::fromInt(2), textValue("own")}},
                   std::nullopt,
                   7}};
    results[0] = {
        {QStringLiteral("A"),
         QStringLiteral("db1"),
         {QStringLiteral("id"), QStringLiteral("n"), QStringLiteral("n")},
         {{SQLValue::fromInt(1), textValue("first"), textValue("second")}},
         std::nullopt,
         5},
        {QStringLiteral("A"), std::nullopt, {}, {}, QStringLiteral("boom"), 3},
        {QStringLiteral("A"), QStringLiteral("empty"), {}, {}, std::nullopt, 1},
    };
    const MergedGrid grid = MergedGrid::merge(3, results, 100);
    EXPECT_EQ(grid.columns,
              (QStringList{QStringLiteral("Server"), QStringLiteral("Database"), QStringLiteral("id"),
                           QStringLiteral("n"), QStringLiteral("ID"), QStringLiteral("Server")}));
    ASSERT_EQ(grid.rows.size(), 2u);
    EXPECT_EQ(grid.rows[0], (std::vector<SQLValue>{textValue("A"), textValue("db1"), SQLValue::fromInt(1),
                                                   textValue("first"), SQLValue::null(), SQLValue::null()}));
    EXPECT_EQ(grid.rows[1], (std::vector<SQLValue>{textValue("B"), textValue("db2"), SQLValue::null(), SQLValue::null(),
                                                   SQLValue::fromInt(2), textValue("own")}));
    ASSERT_EQ(grid.outcomes.size(), 4u);
    EXPECT_EQ(grid.outcomes[1].error, QStringLiteral("boom"));
    EXPECT_EQ(grid.outcomes[1].rowCount, 0);
    EXPECT_EQ(grid.outcomes[2].rowCount, 0);
    EXPECT_EQ(grid.outcomes[3].server, QStringLiteral("B"));
    EXPECT_NE(grid.outcomes[0].id, grid.outcomes[1].id);
    EXPECT_FALSE(grid.truncated);

    const MergedGrid capped = MergedGrid::merge(3, results, 1);
    EXPECT_EQ(capped.rows.size(), 1u);
    EXPECT_TRUE(capped.truncated);
    EXPECT_EQ(capped.outcomes[3].rowCount, 1);

    const MergedGrid none =
        MergedGrid::merge(1, {{0, {{QStringLiteral("A"), std::nullopt, {}, {}, std::nullopt, 0}}}}, 10);
    EXPECT_EQ(none.columns, (QStringList{QStringLiteral("Server"), QStringLiteral("Database")}));
    EXPECT_TRUE(none.rows.empty());
}

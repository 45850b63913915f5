/*
 * Checks the rules behind a run on several servers as plain function calls, with no connection and
 * no event loop. A scope and a server list decide the targets, targets plus script decide the
 * question asked before the run, and the results that come back are merged into one grid. The
 * expected questions are whole sentences compared word for word, so a change of wording in the
 * model shows up here. Servers are told apart by their ids, which the helper draws at random, so a
 * test keeps the object it made wherever the id serves as a key.
 */
#include "AppLogic/MultiServer/MergedGrid.h"
#include "AppLogic/MultiServer/MultiServerQueryModel.h"
#include "AppLogic/MultiServer/MultiServerScope.h"

#include <gtest/gtest.h>

using namespace orvek;

namespace {
// Each call draws a new id, so two calls with the same name give two different servers. The saved
// default database is left unset.
SavedConnection savedTagged(const char* name, ConnectionColorTag tag = ConnectionColorTag::none) {
    return SavedConnection(QUuid::createUuid(), QString::fromUtf8(name), QStringLiteral("h"), 1433,
                           QStringLiteral("u"), std::nullopt, false, false, std::nullopt, tag);
}
SQLValue textValue(const char* s) {
    return SQLValue::fromString(QString::fromUtf8(s));
}
} // namespace

// A pattern list is split at commas and each part is trimmed, so "x, Sales " tries "x" and then
// "Sales", while the space inside "Old Sales" counts. Letter case is ignored. Both % and * stand
// for a run of characters, ? for exactly one, and a dot or square brackets stand for themselves.
TEST(MultiServerScope, Matches) {
    struct Case {
        const char* name;
        const char* patterns;
        bool matches;
    };
    // A list that is empty or holds just blanks and commas matches nothing, not everything.
    // "archive" fails "*_archive" because nothing in it is left for the underscore.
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
    // A is ticked with one database, B is present with an empty set and C has no entry. B and C
    // both drop out, so a server without a ticked database is not contacted.
    MultiServerScopes::Chosen chosen;
    chosen.databases[a.id] = {QStringLiteral("x")};
    chosen.databases[b.id] = {};
    const auto targets = MultiServerScopeRules::targetServers({a, b, c}, chosen);
    ASSERT_EQ(targets.size(), 1u);
    EXPECT_EQ(targets[0].name, QStringLiteral("A"));
    // This scope does not depend on ticks, so the three servers all stay.
    EXPECT_EQ(MultiServerScopeRules::targetServers({a, b, c}, MultiServerScopes::EveryUserDatabase{}).size(),
              3u);
    // A closing bracket inside a name is doubled, or it would end the quoted name early: we]ird
    // becomes [we]]ird].
    EXPECT_EQ(MultiServerScopeRules::useStatement(QStringLiteral("we]ird")),
              QStringLiteral("USE [we]]ird];"));
    // Scopes compare database names with their case, unlike the pattern matching above, since a
    // server can hold "a" and "A" as two databases.
    EXPECT_NE(MultiServerScope(MultiServerScopes::Database{QStringLiteral("a")}),
              MultiServerScope(MultiServerScopes::Database{QStringLiteral("A")}));
}

TEST(MultiServerScope, RiskQuestions) {
    // The sentence names just the production server but counts the whole run: one of three is
    // tagged, so it reads "Live" and "3 servers".
    const std::vector<SavedConnection> three{
        savedTagged("A"), savedTagged("Live", ConnectionColorTag::production), savedTagged("C")};
    EXPECT_EQ(MultiServerQueryModel::riskQuestion(three, QStringLiteral("SELECT 1")),
              QStringLiteral("It runs on production: Live. Run it on 3 servers anyway?"));
    EXPECT_EQ(MultiServerQueryModel::riskQuestion({savedTagged("A")}, QStringLiteral("UPDATE t SET a = 1")),
              QStringLiteral(
                  "It changes every row (an UPDATE or DELETE without WHERE). Run it on 1 server anyway?"));
    // With neither a production target nor a risky statement there is no question at all, which is
    // told by nullopt and not by an empty string.
    EXPECT_EQ(MultiServerQueryModel::riskQuestion({savedTagged("A")}, QStringLiteral("SELECT 1")),
              std::nullopt);
}

// The question before a run on several servers under every guard level: what the run reaches
// (servers, or the databases of each as far as the loaded lists tell), and the name to type when the
// strongest guard of any target asks for it and the script destroys objects or rows.
TEST(MultiServerScope, ConfirmationsReachAndGuardLevels) {
    const SavedConnection dev = savedTagged("Dev", ConnectionColorTag::development);
    const SavedConnection prod = savedTagged("Prod", ConnectionColorTag::production);
    const SavedConnection staging = savedTagged("Stage", ConnectionColorTag::staging);
    // The lists are keyed by the ids of the three servers above, and the copies placed in the
    // cases keep those ids. Dev counts 2 databases and Prod 1, which gives the 3 in the expected
    // texts; Stage has no usable list.
    const std::map<QUuid, DatabaseList> lists{
        {dev.id, {DatabaseList::State::loaded, {QStringLiteral("Sales"), QStringLiteral("Shop")}, {}}},
        {prod.id, {DatabaseList::State::loaded, {QStringLiteral("Shop")}, {}}},
        {staging.id, {DatabaseList::State::failed, {}, QStringLiteral("Login failed.")}}};
    // Two statements raise two separate sentences: the DELETE without WHERE gives the first, the
    // DROP TABLE the second.
    const QString dropping = QStringLiteral("DELETE FROM dbo.Orders;\nDROP TABLE dbo.Orders;");
    DestructiveGuardLevels allOff;
    for (ConnectionColorTag tag : ConnectionColorTags::allCases)
        allOff.set(GuardLevel::off, tag);
    // Tags not set here keep their default level. By default staging asks without typing, as the
    // cases with empty levels show, so this setting is what makes "Stage" the name to type.
    DestructiveGuardLevels stagingTyped;
    stagingTyped.set(GuardLevel::typeName, ConnectionColorTag::staging);

    struct Case {
        std::vector<SavedConnection> targets;
        QString script;
        MultiServerScope scope;
        DestructiveGuardLevels levels;
        std::optional<QString> question; // none: no question
        // The name to type before the run may start; none means that a plain yes is enough.
        std::optional<QString> required;
    };
    // The question is put together from the production sentence, these risks and the place. This
    // part ends in "Run it " with its space, so that each case adds just where the script runs.
    const QString risks = QStringLiteral(
        "It changes every row (an UPDATE or DELETE without WHERE). It runs DROP TABLE dbo.Orders. Run it ");
    const QString onProd = QStringLiteral("It runs on production: Prod. ");
    const std::vector<Case> cases{
        // Nothing risky on a server the guard leaves alone: no question.
        {{dev},
         QStringLiteral("SELECT 1"),
         MultiServerScopes::EveryUserDatabase{},
         {},
         std::nullopt,
         std::nullopt},
        // Every user database of a production server, by default typed: counted in databases.
        {{dev, prod},
         dropping,
         MultiServerScopes::EveryUserDatabase{},
         {},
         onProd + risks + QStringLiteral("in 3 databases on 2 servers anyway?"),
         QStringLiteral("Prod")},
        {{prod},
         dropping,
         MultiServerScopes::Matching{QStringLiteral("sh%")},
         {},
         onProd + risks + QStringLiteral("in 1 database on 1 server anyway?"),
         QStringLiteral("Prod")},
        // Every level: off and ask still ask (the run reaches several places at once), typeName types.
        {{dev, prod},
         dropping,
         MultiServerScopes::DefaultDatabase{},
         allOff,
         onProd + risks + QStringLiteral("on 2 servers anyway?"),
         std::nullopt},
        {{staging},
         dropping,
         MultiServerScopes::Database{QStringLiteral("Shop")},
         {},
         risks + QStringLiteral("on 1 server anyway?"),
         std::nullopt},
        {{dev, staging},
         dropping,
         MultiServerScopes::Database{QStringLiteral("Shop")},
         stagingTyped,
         risks + QStringLiteral("on 2 servers anyway?"),
         QStringLiteral("Stage")},
        // A production server with nothing destructive asks, and types nothing.
        {{prod},
         QStringLiteral("SELECT 1"),
         MultiServerScopes::DefaultDatabase{},
         {},
         QStringLiteral("It runs on production: Prod. Run it on 1 server anyway?"),
         std::nullopt},
        // Ticked databases are counted as ticked; a list that failed is not counted but named.
        {{dev, prod},
         dropping,
         MultiServerScopes::Chosen{{{dev.id, {QStringLiteral("Sales"), QStringLiteral("Shop")}},
                                    {prod.id, {QStringLiteral("Shop")}}}},
         {},
         onProd + risks + QStringLiteral("in 3 databases on 2 servers anyway?"),
         QStringLiteral("Prod")},
        {{staging},
         dropping,
         MultiServerScopes::EveryUserDatabase{},
         {},
         risks + QStringLiteral("in every user database on 1 server anyway?"),
         std::nullopt},
        {{staging},
         dropping,
         MultiServerScopes::Matching{QStringLiteral("s%")},
         {},
         risks + QStringLiteral("in the matching databases on 1 server anyway?"),
         std::nullopt},
    };
    for (const Case& c : cases) {
        const auto asked = MultiServerQueryModel::confirmation(c.targets, c.script, c.scope, lists, c.levels);
        // Whether there is a question is settled first, because the checks below dereference both
        // optionals.
        ASSERT_EQ(asked.has_value(), c.question.has_value()) << c.question.value_or(QString()).toStdString();
        if (!asked) continue;
        EXPECT_EQ(asked->question, *c.question);
        EXPECT_EQ(asked->requiredText, c.required) << c.question->toStdString();
        // The expected flag is worked out from the tags of the targets, apart from the question's
        // text, so the two can't be wrong together unnoticed.
        const bool onProduction =
            std::any_of(c.targets.begin(), c.targets.end(), [](const SavedConnection& t) {
                return t.colorTag == ConnectionColorTag::production;
            });
        EXPECT_EQ(asked->production, onProduction);
        if (c.required) {
            // Typing is judged leniently: case, surrounding blanks and square brackets don't
            // matter, so " [prod] " passes for "Prod". The name must still be complete, so "Pro"
            // and an empty entry are refused.
            EXPECT_TRUE(asked->accepts(QStringLiteral(" [") + c.required->toLower() + QStringLiteral("] ")));
            EXPECT_FALSE(asked->accepts(c.required->left(c.required->size() - 1)));
            EXPECT_FALSE(asked->accepts(QString()));
        } else {
            EXPECT_TRUE(asked->accepts(QString()));
        }
    }
}

TEST(MergedGrid, UnionOfColumnsInOrderOfFirstAppearance) {
    std::map<int, std::vector<TargetResult>> results;
    // The keys are the positions of the targets. B is filled in first but sits at position 1, so
    // its row must still come after A's.
    results[1] = {{QStringLiteral("B"),
                   QStringLiteral("db2"),
                   {QStringLiteral("ID"), QStringLiteral("Server")},
                   {{SQLValue::fromInt(2), textValue("own")}},
                   std::nullopt,
                   7}};
    // One server can return several results: here one with a row, one that failed before a
    // database was known, and one that ran without returning columns.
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
    // Three targets are announced and two have results; position 2 has no entry and adds neither a
    // row nor an outcome.
    const MergedGrid grid = MergedGrid::merge(3, results, 100);
    // Column names are told apart by case, so "id" and "ID" stay separate, while the repeated "n"
    // becomes one column. A result's own "Server" column gets a place of its own beside the
    // leading one.
    EXPECT_EQ(grid.columns,
              (QStringList{QStringLiteral("Server"), QStringLiteral("Database"), QStringLiteral("id"),
                           QStringLiteral("n"), QStringLiteral("ID"), QStringLiteral("Server")}));
    ASSERT_EQ(grid.rows.size(), 2u);
    // Of the two "n" values the first is kept, and the columns that B alone has are filled with
    // null.
    EXPECT_EQ(grid.rows[0], (std::vector<SQLValue>{textValue("A"), textValue("db1"), SQLValue::fromInt(1),
                                                   textValue("first"), SQLValue::null(), SQLValue::null()}));
    EXPECT_EQ(grid.rows[1], (std::vector<SQLValue>{textValue("B"), textValue("db2"), SQLValue::null(), SQLValue::null(),
                                                   SQLValue::fromInt(2), textValue("own")}));
    // Three results of A and one of B make four outcomes, whether or not they brought rows.
    ASSERT_EQ(grid.outcomes.size(), 4u);
    EXPECT_EQ(grid.outcomes[1].error, QStringLiteral("boom"));
    EXPECT_EQ(grid.outcomes[1].rowCount, 0);
    EXPECT_EQ(grid.outcomes[2].rowCount, 0);
    EXPECT_EQ(grid.outcomes[3].server, QStringLiteral("B"));
    // Both outcomes belong to server A, so the id has to tell results apart, not servers.
    EXPECT_NE(grid.outcomes[0].id, grid.outcomes[1].id);
    EXPECT_FALSE(grid.truncated);

    // With room for one row, A's fills the grid and B's is left out. B's outcome still counts 1,
    // because it reports what the server returned and not what the grid kept.
    const MergedGrid capped = MergedGrid::merge(3, results, 1);
    EXPECT_EQ(capped.rows.size(), 1u);
    EXPECT_TRUE(capped.truncated);
    EXPECT_EQ(capped.outcomes[3].rowCount, 1);

    // A result without columns still leaves the two leading columns in place, so the grid has a
    // header even when it has no rows.
    const MergedGrid none =
        MergedGrid::merge(1, {{0, {{QStringLiteral("A"), std::nullopt, {}, {}, std::nullopt, 0}}}}, 10);
    EXPECT_EQ(none.columns, (QStringList{QStringLiteral("Server"), QStringLiteral("Database")}));
    EXPECT_TRUE(none.rows.empty());
}

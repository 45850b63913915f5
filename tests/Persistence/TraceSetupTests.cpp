/*
 * Checks how TraceSetup is read from JSON, written back and compared, and that stored files with
 * setups in them still load. Most tests send a literal through parseJson to TraceSetup::fromJson,
 * which gives a setup or an error text, and then look at the typed fields or at what toJson
 * returns. Reading is strict about the required keys and forgiving about shownNoise, and writing
 * always includes the required keys, so a written setup can be read again. The last test goes
 * through both stores and a fixture folder instead of literals.
 */
#include "Persistence/ConnectionStore.h"
#include "Persistence/SetupStore.h"
#include "Persistence/TraceSetup.h"
#include "TextKit/TimeSource.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

using namespace orvek;

namespace {

// The text must have an object or an array at the top. Broken JSON fails the check but doesn't
// stop the test: the caller then gets an empty array, which fromJson rejects. Without the check, a
// typing error in a case meant to fail would pass unnoticed.
QJsonValue parseJson(const char* json) {
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(QByteArray(json), &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << json;
    return document.isObject() ? QJsonValue(document.object()) : QJsonValue(document.array());
}

// Kept in the very form toJson writes, with array elements in the same order and the id in upper
// case, because the test compares the two as JSON. In a condition the key "text" or "number" picks
// the type, "_0" holds the operator and "_1" the value to compare with.
const char* fullSetup = R"({"events":["rpc_completed","xml_deadlock_report"],
    "visibleColumns":["duration","text"],
    "filters":[{"column":"databaseName","conditions":[{"text":{"_0":"notLike","_1":"tempdb%"}}],"excludeEmpty":true},
               {"column":"duration","conditions":[{"number":{"_0":"greaterOrEqual","_1":500}}],"excludeEmpty":false}],
    "errorMinSeverity":11,
    "rowFilters":[{"id":"6F1C2B3A-0D4E-4F50-8A6B-7C8D9E0F1A2B","isEnabled":true,"column":"cpu","op":"greater","value":"5"}],
    "shownNoise":["connectionReset"]})";

} // namespace

TEST(TraceSetup, ElementsReadTypedAndWriteBackUnchanged) {
    const QJsonValue original = parseJson(fullSetup);
    const auto setup = TraceSetup::fromJson(original);
    ASSERT_TRUE(setup.has_value()) << setup.error().toStdString();
    EXPECT_EQ(setup->errorMinSeverity, 11);
    EXPECT_EQ(setup->events, (std::set{EventKind::rpc_completed, EventKind::xml_deadlock_report}));
    EXPECT_EQ(setup->visibleColumns, (std::vector{Column::duration, Column::text}));
    // Stops the test here if the count is wrong, since the lines below index into the list.
    ASSERT_EQ(setup->filters.size(), 2u);
    EXPECT_EQ(setup->filters[0], (ColumnFilter{FilterColumn::databaseName,
                                               {TextCondition{TextOp::notLike, QStringLiteral("tempdb%")}},
                                               true}));
    EXPECT_EQ(
        setup->filters[1],
        (ColumnFilter{FilterColumn::duration, {NumberCondition{NumberOp::greaterOrEqual, 500}}, false}));
    ASSERT_EQ(setup->rowFilters.size(), 1u);
    EXPECT_EQ(setup->rowFilters[0].op, RowConditionOp::greater);
    EXPECT_EQ(setup->shownNoise, std::set{NoiseRule::connectionReset});
    // The order of keys doesn't matter in this comparison, but the order inside arrays does.
    EXPECT_EQ(QJsonValue(setup->toJson()), original);
    // Reading the written form once more shows that the typed side also survives the round trip.
    const auto again = TraceSetup::fromJson(setup->toJson());
    ASSERT_TRUE(again.has_value());
    EXPECT_EQ(*again, *setup);
}

TEST(TraceSetup, WritesAllSixKeys) {
    const QJsonObject json = TraceSetup{}.toJson();
    // QJsonObject returns its keys sorted, so the expected list is alphabetical.
    EXPECT_EQ(json.keys(), (QStringList{QStringLiteral("errorMinSeverity"), QStringLiteral("events"),
                                        QStringLiteral("filters"), QStringLiteral("rowFilters"),
                                        QStringLiteral("shownNoise"), QStringLiteral("visibleColumns")}));
    for (const QString& key : json.keys()) {
        // The severity is the one key that isn't a list. Empty lists are written as [] rather than
        // left out, since fromJson refuses a setup without "events", "filters" or
        // "visibleColumns".
        if (key != QStringLiteral("errorMinSeverity")) {
            EXPECT_EQ(json.value(key), QJsonArray()) << key.toStdString();
        }
    }
}

TEST(TraceSetup, RequiredStrictAndForgivingKeys) {
    struct Case {
        const char* json;
        bool reads;
    };
    // Four keys are required and strict: a missing one, a wrong type or a name in other letter
    // case fails the whole setup. "rowFilters" may be missing or null, but any other bad value
    // fails. "shownNoise" never fails; a value that doesn't read leaves it empty. The severity
    // must be a whole number that fits: 4294967296 is 2 to the power 32, which would turn into 0
    // if cut to 32 bits.
    const Case cases[] = {
        {R"({"events":[],"visibleColumns":[],"filters":[],"errorMinSeverity":0})", true},
        {R"({"events":[],"visibleColumns":[],"filters":[],"errorMinSeverity":0,"rowFilters":null,"shownNoise":null})",
         true},
        {R"({"events":[],"visibleColumns":[],"filters":[],"errorMinSeverity":0,"shownNoise":7})", true},
        {R"({"events":[],"visibleColumns":[],"filters":[],"errorMinSeverity":0,"shownNoise":{"a":1}})", true},
        {R"({"events":[],"visibleColumns":[],"filters":[],"errorMinSeverity":0,"shownNoise":"connectionReset"})",
         true},
        {R"({"events":[],"visibleColumns":[],"filters":[],"errorMinSeverity":0,"shownNoise":["connectionReset","noSuch"]})",
         true},
        {R"({"events":[],"visibleColumns":[],"filters":[],"errorMinSeverity":0,"other":1})", true},
        {R"({"visibleColumns":[],"filters":[],"errorMinSeverity":0})", false},
        {R"({"events":[],"filters":[],"errorMinSeverity":0})", false},
        {R"({"events":[],"visibleColumns":[],"errorMinSeverity":0})", false},
        {R"({"events":[],"visibleColumns":[],"filters":[]})", false},
        {R"({"events":{},"visibleColumns":[],"filters":[],"errorMinSeverity":0})", false},
        {R"({"events":["rpcCompleted"],"visibleColumns":[],"filters":[],"errorMinSeverity":0})", false},
        {R"({"events":["RPC_COMPLETED"],"visibleColumns":[],"filters":[],"errorMinSeverity":0})", false},
        {R"({"events":[],"visibleColumns":["Duration"],"filters":[],"errorMinSeverity":0})", false},
        {R"({"events":[],"visibleColumns":[],"filters":[{"column":"duration","conditions":[]}],"errorMinSeverity":0})",
         false},
        {R"({"events":[],"visibleColumns":[],"filters":[],"errorMinSeverity":"11"})", false},
        {R"({"events":[],"visibleColumns":[],"filters":[],"errorMinSeverity":1.5})", false},
        {R"({"events":[],"visibleColumns":[],"filters":[],"errorMinSeverity":1e300})", false},
        {R"({"events":[],"visibleColumns":[],"filters":[],"errorMinSeverity":4294967296})", false},
        {R"({"events":[],"visibleColumns":[],"filters":[],"errorMinSeverity":0,"rowFilters":"x"})", false},
        {R"({"events":[],"visibleColumns":[],"filters":[],"errorMinSeverity":0,"rowFilters":[
            {"id":"6F1C2B3A-0D4E-4F50-8A6B-7C8D9E0F1A2B","isEnabled":true,"column":"cpu","value":"5"}]})",
         false},
        {R"([])", false},
    };
    for (const Case& c : cases) {
        const auto setup = TraceSetup::fromJson(parseJson(c.json));
        EXPECT_EQ(setup.has_value(), c.reads) << c.json;
        // Looks inside only when a setup was read and was meant to be. In the case with
        // "connectionReset" and "noSuch" the known name is dropped together with the unknown one,
        // so shownNoise is empty there as well.
        if (setup && c.reads) {
            EXPECT_TRUE(setup->rowFilters.empty()) << c.json;
            EXPECT_TRUE(setup->shownNoise.empty()) << c.json;
        }
    }
}

TEST(TraceSetup, SetsCompareWithoutOrderListsWithOrder) {
    // "login" appears twice and in another order than below; as events form a set, both texts give
    // the same two events.
    const auto a = TraceSetup::fromJson(parseJson(
        R"({"events":["attention","login","login"],"visibleColumns":["spid","text"],"filters":[],"errorMinSeverity":1})"));
    const auto b = TraceSetup::fromJson(parseJson(
        R"({"events":["login","attention"],"visibleColumns":["spid","text"],"filters":[],"errorMinSeverity":1})"));
    ASSERT_TRUE(a && b);
    EXPECT_EQ(*a, *b);
    // Each copy starts from the same setup and changes one field, so an inequality can come only
    // from that field.
    TraceSetup c = *a;
    // The same two columns turned round. Their order is part of the setup, so this counts as a
    // difference.
    c.visibleColumns = {Column::text, Column::spid};
    EXPECT_NE(*a, c);
    TraceSetup d = *a;
    d.shownNoise = {NoiseRule::housekeeping};
    EXPECT_NE(*a, d);
    TraceSetup e = *a;
    e.errorMinSeverity = 16;
    EXPECT_NE(*a, e);
}

TEST(TraceSetup, DefaultRoundTripsAndHidesEveryNoiseRule) {
    const TraceSetup& setup = TraceSetup::defaultSetup();
    EXPECT_EQ(setup.events, EventKinds::defaultSet());
    EXPECT_EQ(setup.visibleColumns, Columns::defaultVisible());
    EXPECT_EQ(setup.errorMinSeverity, 11);
    EXPECT_TRUE(setup.filters.empty() && setup.rowFilters.empty() && setup.shownNoise.empty());
    // The result equals the setup only if it holds a value, so a failed read fails this check too.
    EXPECT_EQ(TraceSetup::fromJson(setup.toJson()), setup);
    // hiddenNoise is worked out from shownNoise: with nothing shown, the default hidden rules all
    // stay hidden.
    EXPECT_EQ(setup.hiddenNoise(), NoiseRules::defaultHidden());
    TraceSetup shown = setup;
    // Showing one rule takes just that one out of the hidden set, and the other three remain.
    shown.shownNoise = {NoiseRule::sessionSetup};
    EXPECT_EQ(shown.hiddenNoise(),
              (std::set{NoiseRule::connectionReset, NoiseRule::toolBackground, NoiseRule::housekeeping}));
    // The constructor takes no shown noise, so a setup made this way starts with an empty set.
    const TraceSetup made({EventKind::login}, {Column::event}, {}, 0, {});
    EXPECT_TRUE(made.shownNoise.empty());
}

TEST(TraceSetup, FilterForTakesTheFirstOnTheColumn) {
    TraceSetup setup = TraceSetup::defaultSetup();
    // Both filters are on the same column and differ only in the number, 52 or 53, so the result
    // tells which one was picked.
    const ColumnFilter first{FilterColumn::spid, {NumberCondition{NumberOp::equal, 52}}, false};
    const ColumnFilter second{FilterColumn::spid, {NumberCondition{NumberOp::equal, 53}}, false};
    setup.filters = {first, second};
    EXPECT_EQ(setup.filter(FilterColumn::spid), first);
    // A column without a filter gives no value, not an empty filter.
    EXPECT_EQ(setup.filter(FilterColumn::hostName), std::nullopt);
}

// Files written before the setup's elements were typed: the last setups of saved connections and
// the named setups still read, with their event names as kinds.
TEST(TraceSetup, StoredFilesOfTheEarlierFormStillRead) {
    // The stores work on the fixture folder itself, not on a copy. Load renames a file it can't
    // read and rewrites one with unreadable entries, so a failing run can leave the folder
    // changed.
    const QString dir = QStringLiteral(ORVEK_FIXTURES_DIR "/profiler");
    const auto connections = ConnectionStore(dir, TimeSource::live()).load();
    ASSERT_TRUE(connections.has_value());
    ASSERT_EQ(connections->size(), 3u);
    ASSERT_TRUE((*connections)[0].lastSetup.has_value());
    EXPECT_EQ((*connections)[0].lastSetup->events,
              (std::set{EventKind::existing_connection, EventKind::login, EventKind::logout,
                        EventKind::rpc_starting, EventKind::sql_batch_starting}));
    // A stored setup with nothing in it is still a setup. The third connection has none at all,
    // and the two must stay distinct after loading.
    EXPECT_EQ((*connections)[1].lastSetup, TraceSetup{});
    EXPECT_FALSE((*connections)[2].lastSetup.has_value());

    const auto setups = SetupStore(dir, TimeSource::live()).load();
    ASSERT_TRUE(setups.has_value());
    ASSERT_EQ(setups->size(), 2u);
    EXPECT_EQ((*setups)[0].name, QStringLiteral("Standard"));
    // Events are a set, so this counts seven different kinds, and a repeated name wouldn't add to
    // it.
    EXPECT_EQ((*setups)[0].setup.events.size(), 7u);
    EXPECT_TRUE((*setups)[0].setup.events.contains(EventKind::sql_batch_starting));
    EXPECT_EQ((*setups)[1].setup, TraceSetup{});
}

/*
 * Drives SchemaCompareModel with a reader that answers from a map instead of a server. A run asks
 * the reader for both endpoints, compares the two lists, and the tests look at the groups, checks,
 * phase and script that result. With hold set, a read stops at a timer gate until the test opens
 * it, so a cancel, a second start or a swap can be placed in the middle of a read. The fixture's
 * lists differ in a known way: one view changed, one object on either side alone, one procedure
 * equal.
 */
#include "AppLogic/Async/SignalWait.h"
#include "AppLogic/Tools/SchemaCompareModel.h"
#include "support/EventLoopWait.h"

#include <QTimer>

#include <gtest/gtest.h>

#include <map>

using namespace orvek;
using namespace Qt::Literals::StringLiterals;

namespace {

// The name goes into both the key and the definition, so two views of one name differ only through
// their bodies.
CompareObject view(const QString& name, const QString& body) {
    return CompareObject::make(CompareObjectType::view, u"dbo"_s, name,
                               u"CREATE VIEW [dbo].["_s + name + u"] AS "_s + body);
}
CompareObject procedure(const QString& name, const QString& body) {
    return CompareObject::make(CompareObjectType::procedure, u"dbo"_s, name,
                               u"CREATE PROCEDURE [dbo].["_s + name + u"] AS "_s + body);
}

// A reader whose calls wait, each on its own gate, until the test opens it.
struct ScriptedReader {
    std::map<QString, SchemaCompareModel::ReadResult> results; // by database
    bool hold = false;
    std::optional<double> report; // reported before waiting
    // Numbered by held calls, not by all calls: reads made while hold is off add no gate. The
    // pointers keep each timer at its address while the vector grows under waiting coroutines.
    std::vector<std::unique_ptr<QTimer>> gates;
    std::vector<QString> calls;
    // Kept after the read has ended, so that a test can report late on purpose.
    std::vector<SchemaCompareModel::Progress> reporters;

    SchemaCompareModel::Reader reader() {
        // The stop token is ignored, so a held read goes on to return its result even after a
        // cancel. The closure points at this object, which must outlive any model that uses it.
        return [this](DatabaseEndpoint endpoint, SchemaCompareModel::Progress progress,
                      std::stop_token) -> QCoro::Task<SchemaCompareModel::ReadResult> {
            calls.push_back(endpoint.database);
            reporters.push_back(progress);
            if (report) progress(u"Reading "_s + endpoint.database, *report);
            if (hold) {
                gates.push_back(std::make_unique<QTimer>());
                gates.back()->setSingleShot(true);
                // The wait is set up while the timer is still idle; nothing fires before open()
                // starts it.
                auto opening = nextEmission(gates.back().get(), &QTimer::timeout);
                co_await std::move(opening);
            }
            // Looked up after the gate, so a test can still change what a held read returns until
            // it opens it. A database without an entry makes at() throw.
            SchemaCompareModel::ReadResult result =
                results.at(endpoint.database); // co_return moves from lvalues
            co_return result;
        };
    }
    // A zero timeout fires from the event loop, so the read continues only once the test waits,
    // not inside this call.
    void open(std::size_t gate) { gates.at(gate)->start(0); }
};

const DatabaseEndpoint alpha{QUuid::createUuid(), u"alpha"_s, u"Sales"_s};
const DatabaseEndpoint beta{QUuid::createUuid(), u"beta"_s, u"Staging"_s};

class SchemaCompareModelTest : public ::testing::Test {
protected:
    void SetUp() override {
        scripted.results[u"Sales"_s] =
            std::vector<CompareObject>{view(u"Totals"_s, u"SELECT 1"_s), view(u"OnlyHere"_s, u"SELECT 2"_s),
                                       procedure(u"Same"_s, u"SELECT 3"_s)};
        scripted.results[u"Staging"_s] =
            std::vector<CompareObject>{view(u"Totals"_s, u"SELECT 10"_s), procedure(u"Same"_s, u"SELECT 3"_s),
                                       procedure(u"OnlyThere"_s, u"SELECT 4"_s)};
    }
    // waitFor runs an event loop until the task ends, which is what lets the opened gates fire.
    static void wait(QCoro::Task<>&& task) { QCoro::waitFor(std::move(task)); }
    // Flattens the groups in the model's order, so an expected list also pins the order of types
    // and names.
    static QStringList listed(const SchemaCompareModel& model) {
        QStringList out;
        for (const auto& g : model.groups())
            for (const auto& d : g.items)
                out << d.displayName();
        return out;
    }
    ScriptedReader scripted;
};

} // namespace

TEST_F(SchemaCompareModelTest, NothingToListOrDeployBeforeTheFirstRead) {
    SchemaCompareModel model(alpha, beta, scripted.reader());
    EXPECT_EQ(model.title(), u"Compare alpha \u2014 Sales \u2194 beta \u2014 Staging"_s);
    EXPECT_TRUE(model.groups().empty());
    EXPECT_TRUE(model.checkedKeys().empty());
    EXPECT_EQ(model.updateScript(), u"-- Nothing to deploy: the comparison hasn't finished."_s);
    // With nothing read, new options and a swap must not produce a comparison or move the phase.
    SchemaCompareOptions options;
    options.ignoreComments = true;
    model.setOptions(options);
    model.swapSides();
    EXPECT_FALSE(model.comparison());
    EXPECT_EQ(model.phase(), SchemaCompareModel::Phase{});
}

TEST_F(SchemaCompareModelTest, AReadListsFiltersChecksAndSwapsWithoutReadingAgain) {
    SchemaCompareModel model(alpha, beta, scripted.reader());
    wait(model.run());
    EXPECT_EQ(model.phase().kind, SchemaCompareModel::Phase::Case::done);
    // Same is equal on both sides and stays hidden. The views come first, by name, then the
    // procedure.
    EXPECT_EQ(listed(model), (QStringList{u"dbo.OnlyHere"_s, u"dbo.Totals"_s, u"dbo.OnlyThere"_s}));
    EXPECT_EQ(model.checkedKeys().size(), 3u);
    // Showing equal objects adds a row but no check: four listed, three to deploy.
    model.setShowSame(true);
    EXPECT_EQ(listed(model).size(), 4);
    EXPECT_EQ(model.checkedKeys().size(), 3u);
    model.setShowSame(false);

    // A filter of blanks counts as no filter. The next one shows that leading blanks are dropped
    // and that case is ignored.
    model.setNameFilter(u" \t"_s);
    EXPECT_EQ(listed(model).size(), 3);
    model.setNameFilter(u"  ONLY"_s);
    EXPECT_EQ(listed(model), (QStringList{u"dbo.OnlyHere"_s, u"dbo.OnlyThere"_s}));
    model.setChecked(CompareObjectType::view, false); // only the listed view
    EXPECT_FALSE(model.isChecked(CompareKey(CompareObjectType::view, u"dbo", u"OnlyHere")));
    EXPECT_TRUE(model.isChecked(CompareKey(CompareObjectType::view, u"dbo", u"Totals")));
    model.setNameFilter(QString());
    model.setTypeFilter({CompareObjectType::view});
    ASSERT_EQ(model.groups().size(), 1u);
    EXPECT_EQ(model.groups()[0].type, CompareObjectType::view);
    model.setTypeFilter({});

    // An unchecked key stays unchecked through a new read.
    wait(model.run());
    EXPECT_FALSE(model.isChecked(CompareKey(CompareObjectType::view, u"dbo", u"OnlyHere")));
    // Three differences less the unchecked OnlyHere.
    EXPECT_EQ(model.checkedKeys().size(), 2u);
    // Two runs with two reads each; the filters and checks in between caused none.
    EXPECT_EQ(scripted.calls.size(), 4u);

    // Made without a definition and still found, because the key rests on type, schema and name.
    model.setSelection(CompareObject::make(CompareObjectType::view, u"dbo"_s, u"Totals"_s, QString()).key());
    ASSERT_TRUE(model.selectedDifference());
    EXPECT_TRUE(model.selectedDiff().has_value());

    model.swapSides();
    EXPECT_EQ(model.source(), beta);
    // The statuses must turn round with the sides: what only Sales has is now missing from the
    // source. The call count after the loop shows that the lists were compared again, not read
    // again.
    for (const auto& d : model.comparison()->differences()) {
        if (d.displayName() == u"dbo.OnlyHere") {
            EXPECT_EQ(d.status, CompareStatus::onlyInTarget);
        }
        if (d.displayName() == u"dbo.OnlyThere") {
            EXPECT_EQ(d.status, CompareStatus::onlyInSource);
        }
    }
    EXPECT_EQ(scripted.calls.size(), 4u);
    EXPECT_TRUE(model.updateScript().contains(u"beta \u2014 Staging"_s));
}

TEST_F(SchemaCompareModelTest, OptionsRecompareOnlyWhenAFlagChanges) {
    // The two definitions differ only in the case of a keyword, so the ignoreKeywordCase flag
    // alone decides whether Totals is listed.
    scripted.results[u"Staging"_s] = std::vector<CompareObject>{view(u"Totals"_s, u"select 1"_s)};
    scripted.results[u"Sales"_s] = std::vector<CompareObject>{view(u"Totals"_s, u"SELECT 1"_s)};
    SchemaCompareModel model(alpha, beta, scripted.reader());
    wait(model.run());
    EXPECT_TRUE(listed(model).isEmpty());
    int compared = 0;
    QObject::connect(&model, &SchemaCompareModel::comparisonChanged, [&] { ++compared; });
    // Handing back equal options must not compare again; a signal here would mean wasted work on
    // every unchanged dialog.
    model.setOptions(model.options());
    EXPECT_EQ(compared, 0);
    SchemaCompareOptions options = model.options();
    options.ignoreKeywordCase = false;
    model.setOptions(options);
    EXPECT_EQ(compared, 1);
    EXPECT_EQ(listed(model), QStringList{u"dbo.Totals"_s});
    EXPECT_EQ(scripted.calls.size(), 2u);
}

TEST_F(SchemaCompareModelTest, ProgressHalvesPerEndpointAndLateReportsChangeNothing) {
    scripted.hold = true;
    scripted.report = 0.0;
    SchemaCompareModel model(alpha, beta, scripted.reader());
    auto reading = model.start();
    // Each endpoint carries half of the bar: one at 0.5 and the other at 0.0 give 0.25.
    scripted.reporters[0](u"Reading tables"_s, 0.5);
    ASSERT_TRUE(orvek::test::waitUntil([&] { return model.phase().fraction == 0.25; }));
    EXPECT_EQ(model.phase(), (SchemaCompareModel::Phase{SchemaCompareModel::Phase::Case::reading,
                                                        u"Reading tables"_s, 0.25}));
    scripted.open(0);
    scripted.open(1);
    wait(std::move(reading));
    EXPECT_EQ(model.phase().kind, SchemaCompareModel::Phase::Case::done);
    scripted.reporters[1](u"Late"_s, 1.0);
    // Gives a queued report the chance to arrive; without it the check could pass merely because
    // nothing had been delivered yet.
    QCoreApplication::processEvents();
    EXPECT_EQ(model.phase().kind, SchemaCompareModel::Phase::Case::done);
}

TEST_F(SchemaCompareModelTest, CancelEndsInCancelledAndAFailureKeepsTheEarlierComparison) {
    SchemaCompareModel model(alpha, beta, scripted.reader());
    model.cancel(); // nothing running: nothing happens
    EXPECT_EQ(model.phase(), SchemaCompareModel::Phase{});
    wait(model.run());
    const auto before = listed(model);

    scripted.hold = true;
    // The read about to be cancelled would also fail, so the test shows that cancelled wins over
    // failed.
    scripted.results[u"Staging"_s] = std::unexpected(SQLError::connectionLost(u"Connection reset by peer"_s));
    auto cancelled = model.start();
    model.cancel();
    // Gates 0 and 1 belong to this run, since the first one ran without hold.
    scripted.open(0);
    scripted.open(1);
    wait(std::move(cancelled));
    EXPECT_EQ(model.phase().kind, SchemaCompareModel::Phase::Case::cancelled);

    scripted.hold = false;
    wait(model.run());
    EXPECT_EQ(model.phase(), (SchemaCompareModel::Phase{SchemaCompareModel::Phase::Case::failed,
                                                        u"Connection lost: Connection reset by peer."_s, 0}));
    EXPECT_EQ(listed(model), before);
}

TEST_F(SchemaCompareModelTest, ASupersededReadPublishesNothing) {
    scripted.hold = true;
    SchemaCompareModel model(alpha, beta, scripted.reader());
    auto first = model.start();
    auto second = model.start();
    // Both starts reach their gates before anything waits: 0 and 1 are the first run's, 2 and 3
    // the second's.
    ASSERT_EQ(scripted.gates.size(), 4u);
    scripted.open(2);
    scripted.open(3);
    wait(std::move(second));
    EXPECT_EQ(model.phase().kind, SchemaCompareModel::Phase::Case::done);
    // The older run now ends last and with an error, which must neither change the phase nor drop
    // the newer comparison.
    scripted.results[u"Sales"_s] = std::unexpected(SQLError::cancelled());
    scripted.open(0);
    scripted.open(1);
    wait(std::move(first));
    EXPECT_EQ(model.phase().kind, SchemaCompareModel::Phase::Case::done);
    EXPECT_TRUE(model.comparison().has_value());
}

TEST_F(SchemaCompareModelTest, SwappingDuringAReadStoresEachListUnderTheEndpointItWasReadFrom) {
    scripted.hold = true;
    SchemaCompareModel model(alpha, beta, scripted.reader());
    auto reading = model.start();
    // The reads under way were asked for in the old order. Lists stored by position instead of by
    // endpoint would show OnlyHere as onlyInSource.
    model.swapSides();
    scripted.open(0);
    scripted.open(1);
    wait(std::move(reading));
    ASSERT_EQ(model.source(), beta);
    // OnlyHere lives in alpha's Sales, now the target: deploying must not create it in Sales.
    for (const auto& d : model.comparison()->differences()) {
        if (d.displayName() == u"dbo.OnlyHere") {
            EXPECT_EQ(d.status, CompareStatus::onlyInTarget);
        }
        if (d.displayName() == u"dbo.OnlyThere") {
            EXPECT_EQ(d.status, CompareStatus::onlyInSource);
        }
    }
}

#include "AppLogic/Async/SignalWait.h"
#include "AppLogic/IndexCatalog/IndexAdviceModel.h"
#include "support/EventLoopWait.h"

#include <QFile>
#include <QSignalSpy>
#include <QTimer>

#include <gtest/gtest.h>

using namespace orvek;
using namespace Qt::Literals::StringLiterals;

namespace {

QString fixture(const QString& name) {
    QFile file(QStringLiteral(ORVEK_FIXTURES_DIR "/advisor/") + name);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name.toStdString();
    return QString::fromUtf8(file.readAll());
}

PlanDocument plan(const QString& xml) {
    auto parsed = PlanDocument::parse(1, xml);
    EXPECT_TRUE(parsed.has_value());
    return parsed ? *parsed : PlanDocument{};
}

// join.sqlplan reads [Shop].[dbo].[Orders] and [Shop].[dbo].[OrderLines].
PlanDocument twoDatabases() {
    QString xml = fixture(u"join.sqlplan"_s);
    xml.replace(u"Database=\"[Shop]\" Schema=\"[dbo]\" Table=\"[OrderLines]\""_s,
                u"Database=\"[Archive]\" Schema=\"[dbo]\" Table=\"[OrderLines]\""_s);
    return plan(xml);
}

struct Calls {
    std::vector<std::pair<QString, QStringList>> made;
};

IndexCatalogSnapshot snapshotOf(const QString& table) {
    IndexCatalogSnapshot s;
    s.indexes.insert(table, {ExistingIndex(u"PK"_s, ExistingIndex::Kind::clustered, true, true, false,
                                           {{u"Id"_s, false}}, {}, {}, false)});
    s.tables.insert(table, CatalogTable{});
    return s;
}

} // namespace

TEST(IndexAdviceModel, WithoutALoaderNothingIsReadAndTheAdviceSaysWhy) {
    IndexNamingSettings naming(nullptr);
    IndexAdviceModel model(
        naming, [] { return u"Shop"_s; }, std::nullopt, u"This tab isn't connected."_s);
    const PlanDocument document = twoDatabases();
    QCoro::waitFor(model.load(document));
    EXPECT_TRUE(model.loads().isEmpty());
    EXPECT_EQ(model.advice(document).check,
              PlanIndexAdvice::Check::notChecked(u"This tab isn't connected."_s));
}

TEST(IndexAdviceModel, OverlappingLoadsReadEachDatabaseOnceAndMergeTheirCatalogs) {
    IndexNamingSettings naming(nullptr);
    Calls calls;
    QTimer gate;
    gate.setSingleShot(true);
    IndexAdviceModel::Loader loader =
        [&](QString database,
            QStringList tables) -> QCoro::Task<std::expected<IndexCatalogSnapshot, SQLError>> {
        calls.made.emplace_back(database, tables);
        auto opening = nextEmission(&gate, &QTimer::timeout);
        co_await std::move(opening);
        co_return snapshotOf(tables.front());
    };
    IndexAdviceModel model(
        naming, [] { return std::nullopt; }, loader);
    const PlanDocument document = twoDatabases();
    EXPECT_EQ(model.advice(document).check, PlanIndexAdvice::Check::checking());
    QSignalSpy loads(&model, &IndexAdviceModel::loadsChanged);
    auto first = model.load(document);
    auto second = model.load(document);
    QCoro::waitFor(std::move(second));
    EXPECT_EQ(model.loads().value(document.text()), IndexAdviceModel::Load::loading());
    EXPECT_EQ(model.advice(document).check, PlanIndexAdvice::Check::checking());
    // Each read waits for the gate; open it until the plan's load has ended.
    EXPECT_TRUE(orvek::test::waitUntil([&] {
        if (!gate.isActive()) gate.start(0);
        return model.loads().value(document.text()).state != IndexAdviceModel::Load::State::loading;
    }));
    QCoro::waitFor(std::move(first));
    ASSERT_EQ(calls.made.size(), 2u);
    EXPECT_EQ(calls.made[0], (std::pair<QString, QStringList>{u"Archive"_s, {u"[dbo].[OrderLines]"_s}}));
    EXPECT_EQ(calls.made[1], (std::pair<QString, QStringList>{u"Shop"_s, {u"[dbo].[Orders]"_s}}));
    const IndexAdviceModel::Load loaded = model.loads().value(document.text());
    ASSERT_EQ(loaded.state, IndexAdviceModel::Load::State::loaded);
    EXPECT_EQ(loaded.snapshot.indexes.size(), 2);
    EXPECT_EQ(loads.count(), 2);
    const PlanIndexAdvice advice = model.advice(document);
    EXPECT_EQ(advice.check, PlanIndexAdvice::Check::checked());
    EXPECT_EQ(advice.catalog, loaded.snapshot);

    // A second document with the same XML shares the load: nothing more is read.
    const PlanDocument same = twoDatabases();
    QCoro::waitFor(model.load(same));
    EXPECT_EQ(calls.made.size(), 2u);
    EXPECT_EQ(model.advice(same), advice);
}

TEST(IndexAdviceModel, AFailureOfTheSecondDatabaseDropsTheFirstAndIsNotRetried) {
    IndexNamingSettings naming(nullptr);
    int calls = 0;
    IndexAdviceModel::Loader loader =
        [&](QString database,
            QStringList tables) -> QCoro::Task<std::expected<IndexCatalogSnapshot, SQLError>> {
        ++calls;
        if (database == u"Shop")
            co_return std::unexpected(SQLError::server(
                916, 14,
                u"The server principal \"orvek\" is not able to access the database \"Shop\" under the current security context."_s));
        co_return snapshotOf(tables.front());
    };
    IndexAdviceModel model(
        naming, [] { return std::nullopt; }, loader);
    const PlanDocument document = twoDatabases();
    QCoro::waitFor(model.load(document));
    const IndexAdviceModel::Load failed = model.loads().value(document.text());
    EXPECT_EQ(failed.state, IndexAdviceModel::Load::State::failed);
    EXPECT_TRUE(failed.snapshot.indexes.isEmpty());
    const PlanIndexAdvice advice = model.advice(document);
    EXPECT_EQ(advice.check.state, PlanIndexAdvice::Check::State::notChecked);
    EXPECT_EQ(
        advice.check.reason,
        u"Couldn't read the tables' indexes: SQL Server error 916: The server principal \"orvek\" is not able to access the database \"Shop\" under the current security context."_s);
    EXPECT_EQ(advice.catalog, std::nullopt);
    QCoro::waitFor(model.load(document));
    EXPECT_EQ(calls, 2);
}

TEST(IndexAdviceModel, TablesWithoutADatabaseUseTheTabsDatabaseOrAreNotRead) {
    QString xml = fixture(u"join.sqlplan"_s);
    xml.replace(u"Database=\"[Shop]\" "_s, QString());
    const PlanDocument document = plan(xml);
    IndexNamingSettings naming(nullptr);
    std::vector<QString> databases;
    IndexAdviceModel::Loader loader =
        [&](QString database,
            QStringList tables) -> QCoro::Task<std::expected<IndexCatalogSnapshot, SQLError>> {
        databases.push_back(database);
        co_return snapshotOf(tables.front());
    };
    IndexAdviceModel none(
        naming, [] { return std::nullopt; }, loader);
    QCoro::waitFor(none.load(document));
    EXPECT_TRUE(databases.empty());
    EXPECT_EQ(none.loads().value(document.text()), IndexAdviceModel::Load::loaded({}));

    IndexAdviceModel tab(
        naming, [] { return u"Shop"_s; }, loader);
    QCoro::waitFor(tab.load(document));
    EXPECT_EQ(databases, std::vector<QString>{u"Shop"_s});
}

TEST(IndexAdviceModel, ANewPrefixRecomputesTheAdviceAndTheSamePrefixesChangeNothing) {
    IndexNamingSettings naming(nullptr);
    IndexAdviceModel model(
        naming, [] { return std::nullopt; }, std::nullopt);
    const PlanDocument document = plan(fixture(u"hint_scan.sqlplan"_s));
    const PlanIndexAdvice before = model.advice(document);
    ASSERT_FALSE(before.suggestions(0).empty());
    EXPECT_TRUE(before.suggestions(0)[0].name.startsWith(u"IX"_s))
        << before.suggestions(0)[0].name.toStdString();
    QSignalSpy changed(&model, &IndexAdviceModel::adviceChanged);
    IndexNamingConfig config = naming.config();
    naming.setConfig(config);
    EXPECT_EQ(changed.count(), 0);
    config.nonclustered = u"NCI"_s;
    naming.setConfig(config);
    EXPECT_EQ(changed.count(), 1);
    const PlanIndexAdvice after = model.advice(document);
    EXPECT_TRUE(after.suggestions(0)[0].name.startsWith(u"NCI"_s))
        << after.suggestions(0)[0].name.toStdString();
}

// A long plan's advice is worked out on the pool: until then it says so and offers nothing; then
// the model says its advice changed and gives what the same statements get at once in a short plan.
TEST(IndexAdviceModel, ALongPlansAdviceIsWorkedOutOffTheMainThreadAndThenAnnounced) {
    IndexNamingSettings naming(nullptr);
    IndexAdviceModel model(
        naming, [] { return std::nullopt; }, std::nullopt, u"This tab isn't connected."_s);
    const PlanDocument shortPlan = plan(fixture(u"hint_scan.sqlplan"_s));
    // The same statements under a text past the long-plan mark, as a plan of many operators has.
    const PlanDocument longPlan(
        2, shortPlan.text() + u"<!--"_s + QString(PlanIndexAdvice::longPlanText, u' ') + u"-->"_s,
        shortPlan.statements);
    const PlanIndexAdvice expected = model.advice(shortPlan);
    ASSERT_FALSE(expected.suggestions(0).empty());

    QSignalSpy changed(&model, &IndexAdviceModel::adviceChanged);
    const PlanIndexAdvice first = model.advice(longPlan);
    EXPECT_EQ(first.check, PlanIndexAdvice::Check::working());
    EXPECT_TRUE(first.suggestions(0).empty());
    // Asked again meanwhile, it is not worked out twice.
    EXPECT_EQ(model.advice(longPlan).check, PlanIndexAdvice::Check::working());
    ASSERT_TRUE(test::waitUntil([&] { return changed.count() > 0; }));
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(model.advice(longPlan), expected);
    // Each ask shares the lists the model keeps: a plan of hundreds of thousands of statements
    // is not copied for every pane that shows it.
    EXPECT_EQ(model.advice(longPlan).statements.constData(), model.advice(longPlan).statements.constData());
}

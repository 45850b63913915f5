// The test-data model through the real FreeTDS client: the table read by the catalog reader, the
// parents of single-column foreign keys sampled from the test server, plans, preview and script.

#include "../../SQLClient/ServerFixture.h"

#include "AppLogic/Catalog/CatalogReader.h"
#include "AppLogic/DataTools/DataGeneratorModel.h"
#include "AppLogic/Workspace/EditorTabModel.h"
#include "AppLogic/Workspace/EditorWindowModel.h"
#include "AppLogic/Workspace/EditorWindowServices.h"
#include "SQLKit/Tools/ToolSQL.h"
#include "TextKit/ManualTimeSource.h"
#include "support/TdsCatalog.h"

#include <QSignalSpy>
#include <QTimeZone>

using namespace orvek;
using namespace orvek::testing;
using namespace Qt::Literals::StringLiterals;

namespace {

// Written in lower case here, while the reuse key expected below shows it in upper case and
// without braces.
const QUuid serverID = QUuid(u"5a1f0c3e-9b2d-4e47-8c61-2d0f7e3b9a14"_s);
// Used both as the server's error text and as the end of the expected note, so the two can't drift
// apart.
const QString denied =
    u"The SELECT permission was denied on the object 'Warehouses', database 'Shop', schema 'dbo'."_s;

TdsCatalogObject table(const QString& name, std::vector<TdsCatalogColumn> columns) {
    TdsCatalogObject o{u"dbo"_s, name};
    o.columns = std::move(columns);
    return o;
}

// Builds a catalog around the table Lines, in which each foreign key stands for one case of
// planning: two keys on one column, empty parents with and without a default, a parent that can't
// be read, and a key over two columns. The parents have just the columns the keys point at.
TdsCatalog generatorShop() {
    TdsCatalog catalog;
    TdsCatalogDatabase& d = catalog.database(u"Shop"_s);
    for (const char* parent : {"Orders", "OrderArchive", "Warehouses"})
        d.objects.push_back(table(QString::fromLatin1(parent), {{u"Id"_s, u"int"_s, false}}));
    d.objects.push_back(table(u"Regions"_s, {{u"Code"_s, u"char(2)"_s, false}}));
    d.objects.push_back(
        table(u"ShipLines"_s, {{u"OrderId"_s, u"int"_s, false}, {u"LineNo"_s, u"int"_s, false}}));
    // A table that exists but has no columns, to tell this case apart from a table that can't be
    // found.
    d.objects.push_back(table(u"Empty"_s, {}));

    // The flags decide the plans: Id is an identity, Zone is nullable with a default, WarehouseId
    // is required, and ShipOrder is nullable while ShipLine, its partner in the two-column key, is
    // not.
    TdsCatalogObject lines = table(u"Lines"_s, {
                                                   {u"Id"_s, u"int"_s, false, true},
                                                   {u"OrderId"_s, u"int"_s, false},
                                                   {u"RegionCode"_s, u"char(2)"_s},
                                                   {u"Zone"_s, u"char(2)"_s, true, false, 1, 1, u"('NA')"_s},
                                                   {u"WarehouseId"_s, u"int"_s, false},
                                                   {u"ShipOrder"_s, u"int"_s},
                                                   {u"ShipLine"_s, u"int"_s, false},
                                                   {u"Email"_s, u"varchar(200)"_s, false},
                                                   {u"Amount"_s, u"decimal(10,2)"_s, false},
                                                   {u"Rv"_s, u"rowversion"_s, false},
                                               });
    // Single-column keys on Id and Email make those columns unique. The pair of ShipOrder and
    // ShipLine may still repeat either value on its own.
    lines.indexes = {
        {u"PK_Lines"_s, TdsCatalogIndex::Kind::primaryKey, true, {{u"Id"_s}}},
        {u"UQ_Lines_Email"_s, TdsCatalogIndex::Kind::unique, false, {{u"Email"_s}}},
        {u"UQ_Lines_Ship"_s, TdsCatalogIndex::Kind::unique, false, {{u"ShipOrder"_s}, {u"ShipLine"_s}}}};
    // The order of the first two keys matters. Both are on OrderId and the later one wins, so the
    // plan holds the archive's 7 and 8 and not 1, 2 and 3.
    lines.foreignKeys = {
        {u"FK1_Orders"_s, {u"OrderId"_s}, u"dbo"_s, u"Orders"_s, {u"Id"_s}},
        {u"FK2_Archive"_s, {u"OrderId"_s}, u"dbo"_s, u"OrderArchive"_s, {u"Id"_s}},
        {u"FK3_Region"_s, {u"RegionCode"_s}, u"dbo"_s, u"Regions"_s, {u"Code"_s}},
        {u"FK4_Zone"_s, {u"Zone"_s}, u"dbo"_s, u"Regions"_s, {u"Code"_s}},
        {u"FK5_Warehouse"_s, {u"WarehouseId"_s}, u"dbo"_s, u"Warehouses"_s, {u"Id"_s}},
        {u"FK6_Ship"_s,
         {u"ShipOrder"_s, u"ShipLine"_s},
         u"dbo"_s,
         u"ShipLines"_s,
         {u"OrderId"_s, u"LineNo"_s}},
    };
    d.objects.push_back(lines);
    return catalog;
}

// Each test gets a server that answers the catalog read and the parent samples, and one connection
// that all its models share. The rules are matched by statement text, so a change in how the model
// words its sample query has to be made here as well.
class DataGeneratorModelTest : public ServerFixture {
protected:
    // The base class goes first, since the rules are added to its server. If the connection fails,
    // the assertion ends SetUp and GoogleTest skips the test body but still runs TearDown, hence
    // the null check there.
    void SetUp() override {
        ServerFixture::SetUp();
        parents(u"[Orders] WHERE [Id]"_s, u"Id"_s, {1, 2, 3});
        parents(u"[OrderArchive] WHERE [Id]"_s, u"Id"_s, {7, 8});
        // An empty sample. The result column is declared as int although Code is char(2), which
        // doesn't matter without rows.
        parents(u"[Regions] WHERE [Code]"_s, u"Code"_s, {});
        // This sample is answered with error 229, permission denied, so loading has to go on past
        // a parent it can't read.
        addRule(
            ToolSQL::inDatabase(
                u"Shop"_s, u"SELECT TOP (500) [Id] AS v FROM [dbo].[Warehouses] WHERE [Id] IS NOT NULL"_s),
            {TdsMessage{229, 5, 14, 1, denied, {}}});
        server->addRule(generatorShop().rule());
        connection = connect();
        ASSERT_TRUE(connection);
    }
    void TearDown() override {
        if (connection) QCoro::waitFor(connection->close());
    }

    // The sample of one parent table's key.
    void parents(const QString& tail, const QString& column, std::vector<int> values) {
        TdsResultSet set;
        set.columns = {{u"v"_s, TdsType::Int, 0, 0, 0, false}};
        for (int v : values)
            set.rows.push_back({qlonglong(v)});
        // The tail brings the table and the start of the condition. "[Orders] WHERE [Id]" with
        // column Id gives SELECT TOP (500) [Id] AS v FROM [dbo].[Orders] WHERE [Id] IS NOT NULL,
        // which is then wrapped for the database Shop.
        addRule(ToolSQL::inDatabase(u"Shop"_s, u"SELECT TOP (500) ["_s + column + u"] AS v FROM [dbo]."_s +
                                                   tail + u" IS NOT NULL"_s),
                {set});
    }

    // Makes a new model with seed 42 at each call. The two callbacks hold their own shared pointer
    // to the connection, so they don't depend on the fixture's member, and all models use the
    // fixture's clock.
    std::unique_ptr<DataGeneratorModel> model(const QString& name) {
        auto c = connection;
        auto detail = [c](DataTableRef r) {
            return CatalogReader::table(*c, r.endpoint.database, r.schema, r.table);
        };
        auto query = [c](QString sql) { return c->query(std::move(sql)); };
        return std::make_unique<DataGeneratorModel>(
            DataTableRef{{serverID, u"Prod"_s, u"Shop"_s}, u"dbo"_s, name}, 42, detail, query, time);
    }

    // Throws if the column has no plan, which GoogleTest reports as a failed test, so a misspelt
    // name can't pass unnoticed.
    static const ColumnPlan& plan(const DataGeneratorModel& m, const QString& column) {
        for (const ColumnPlan& p : m.plans())
            if (p.column.name == column) return p;
        throw std::runtime_error("no plan");
    }

    std::shared_ptr<FreeTDSConnection> connection;
    // This clock moves only when a test advances it, so generated times are the same in every run.
    std::shared_ptr<orvek::testing::ManualTimeSource> time =
        std::make_shared<orvek::testing::ManualTimeSource>(
            QDateTime(QDate(2026, 12, 14), QTime(9, 30), Qt::UTC));
};

} // namespace

TEST_F(DataGeneratorModelTest, EveryColumnIsPlannedFromItsKeysAndItsParents) {
    auto m = model(u"Lines"_s);
    QCoro::waitFor(m->load());
    ASSERT_EQ(m->phase(), ToolPhase::loaded()) << m->phase().text.toStdString();
    // The notes follow the order of the foreign keys, FK3 to FK6. The two keys on OrderId were
    // read with rows and leave no note.
    EXPECT_EQ(
        m->notes(),
        (QStringList{u"dbo.Regions is empty, so RegionCode has no parent to point at."_s,
                     u"dbo.Regions is empty, so Zone has no parent to point at."_s,
                     u"Couldn't read dbo.Warehouses for WarehouseId: SQL Server error 229: "_s + denied,
                     u"FK6_Ship spans several columns: its nullable columns get NULL; check the others point "
                     u"at real parents."_s}));
    // Skipped columns have a plan too, so the count is that of all columns in the table.
    ASSERT_EQ(m->plans().size(), 10u);

    const struct {
        QString column;
        GeneratorKind kind;
    } kinds[] = {
        {u"Id"_s, GeneratorKind::skip}, // identity
        {u"OrderId"_s, GeneratorKind::foreignKey},
        {u"RegionCode"_s, GeneratorKind::null},  // nullable, no parents
        {u"Zone"_s, GeneratorKind::skip},        // the same, but the default fills it
        {u"WarehouseId"_s, GeneratorKind::skip}, // not nullable, no parents read
        {u"ShipOrder"_s, GeneratorKind::null},   // a nullable column of a two-column key
        {u"Rv"_s, GeneratorKind::skip},
    };
    for (const auto& k : kinds)
        EXPECT_EQ(plan(*m, k.column).kind, k.kind) << k.column.toStdString();
    EXPECT_EQ(plan(*m, u"OrderId"_s).parentValues,
              (std::vector<CellValue>{CellValue::ofInt(7), CellValue::ofInt(8)}))
        << "the second key on the column replaces the first's values";
    EXPECT_NE(plan(*m, u"ShipLine"_s).kind, GeneratorKind::foreignKey) << "its type and name decide";
    EXPECT_NE(plan(*m, u"ShipLine"_s).kind, GeneratorKind::skip);
    EXPECT_TRUE(plan(*m, u"Email"_s).isUnique);
    EXPECT_TRUE(plan(*m, u"Id"_s).isUnique);
    EXPECT_FALSE(plan(*m, u"ShipOrder"_s).isUnique) << "a two-column key makes nothing unique";
    EXPECT_FALSE(plan(*m, u"Amount"_s).isUnique);

    // The samples: single-column keys only, no DISTINCT, one after another.
    int samples = 0;
    const auto sessions = server->sessions(); // a copy: the loop reads it
    for (const auto& r : sessions.at(0).requests) {
        if (!r.text.contains(u"SELECT TOP (500)"_s)) continue;
        ++samples;
        EXPECT_FALSE(r.text.contains(u"DISTINCT"_s));
        EXPECT_FALSE(r.text.contains(u"ShipLines"_s));
    }
    // One sample for each of the keys FK1 to FK5. Regions is read twice, for RegionCode and for
    // Zone, and the two-column FK6 is not sampled.
    EXPECT_EQ(samples, 5);

    // Id, Zone and Rv are skipped as well but not listed: the server fills an identity and a
    // rowversion, and Zone has its default. Only WarehouseId would be left without a value.
    EXPECT_EQ(m->missingRequired(), (QStringList{u"WarehouseId"_s}));
    // Null on a required column counts as missing, just as skipping it does. The expected list
    // follows the table's column order, so Amount comes last although it was changed first.
    m->setKind(GeneratorKind::null, u"Amount"_s);
    m->setKind(GeneratorKind::skip, u"Rv"_s);
    m->setKind(GeneratorKind::skip, u"ShipLine"_s);
    EXPECT_EQ(m->missingRequired(), (QStringList{u"WarehouseId"_s, u"ShipLine"_s, u"Amount"_s}));

    // Gives each of the three missing columns a generator, so that the insert has a value for
    // every required column.
    m->setKind(GeneratorKind::number, u"WarehouseId"_s);
    m->setKind(GeneratorKind::decimal, u"Amount"_s);
    m->setKind(GeneratorKind::number, u"ShipLine"_s);
    const auto script = m->script(QDateTime(QDate(2026, 12, 14), QTime(10, 0), Qt::UTC));
    ASSERT_TRUE(script) << script.error().message.toStdString();
    EXPECT_TRUE(script->contains(u"INSERT INTO [dbo].[Lines]"_s)) << script->left(400).toStdString();
    EXPECT_FALSE(script->contains(u"[Rv]"_s));
    EXPECT_FALSE(script->contains(u"[Zone]"_s)) << "left to its default";
}

TEST_F(DataGeneratorModelTest, SettingsStayInBoundsAndThePreviewFollowsThem) {
    // Nothing is read until load(), so the model is idle with its defaults and has no plans, yet
    // its title and reuse key are ready for opening a tab.
    auto m = model(u"Lines"_s);
    EXPECT_EQ(m->phase(), ToolPhase::idle());
    EXPECT_EQ(m->rowCount(), 100);
    EXPECT_EQ(m->seed(), 42u);
    EXPECT_TRUE(m->plans().empty());
    EXPECT_EQ(m->title(), u"Test Data: Lines"_s);
    // The key is made of the server's id, the database and the table. The connection's name, Prod,
    // is not part of it.
    EXPECT_EQ(m->reuseKey(), u"test-data:5A1F0C3E-9B2D-4E47-8C61-2D0F7E3B9A14/Shop/dbo.Lines"_s);
    EXPECT_EQ(model(u"Lines"_s)->reuseKey(), m->reuseKey());
    EXPECT_EQ(DataGeneratorModel::systemImage(), u"wand.and.stars"_s);

    // Opening the tool twice for one table selects the tab it already has.
    EditorWindowModel window(EditorWindowServices{.env = {.time = TimeSource::live()}});
    EditorTabModel* tab = window.openTool(DataGeneratorModel::tabContent(model(u"Lines"_s)));
    // A second model is made for the same table, but the returned tab is the first one, found by
    // the equal reuse key.
    EXPECT_EQ(window.openTool(DataGeneratorModel::tabContent(model(u"Lines"_s))), tab);
    EXPECT_EQ(window.tabs().size(), 1u);
    EXPECT_EQ(tab->title(), u"Test Data: Lines"_s);
    QCoro::waitFor(m->load());

    QSignalSpy counts(m.get(), &DataGeneratorModel::storedRowCountChanged);
    // Traced from the default of 100: 0 becomes 1 and signals, -5 also becomes 1 and is silent,
    // 250000 becomes 100000 and signals, the first 3 signals and the second doesn't.
    const std::pair<qint64, qint64> rows[] = {{0, 1}, {-5, 1}, {250000, 100000}, {3, 3}, {3, 3}};
    for (const auto& [given, kept] : rows) {
        m->setRowCount(given);
        EXPECT_EQ(m->rowCount(), kept) << given;
    }
    EXPECT_EQ(counts.count(), 3) << "1, 100000 and 3 change it";

    // Rates are kept between 0 and 1. Amount is not nullable, so its rate stays 0 whatever is
    // asked for.
    const struct {
        QString column;
        double given, kept;
    } rates[] = {{u"RegionCode"_s, 1.5, 1},
                 {u"RegionCode"_s, -0.2, 0},
                 {u"RegionCode"_s, 0.25, 0.25},
                 {u"Amount"_s, 0.5, 0}};
    for (const auto& r : rates) {
        m->setNullRate(r.given, r.column);
        EXPECT_EQ(plan(*m, r.column).nullRate, r.kept) << r.column.toStdString() << " " << r.given;
    }
    const auto before = m->plans();
    QSignalSpy plans(m.get(), &DataGeneratorModel::plansChanged);
    // An unknown column is ignored without an error, and without a signal that would make views
    // refresh for nothing.
    m->setKind(GeneratorKind::text, u"NoSuchColumn"_s);
    m->setNullRate(0.5, u"NoSuchColumn"_s);
    EXPECT_EQ(m->plans(), before);
    EXPECT_EQ(plans.count(), 0);

    // The row count is still 3 from the loop above, so asking for 10 rows gives 3.
    EXPECT_EQ(m->preview(10).size(), 3u) << "no more than the row count";
    EXPECT_TRUE(m->preview(0).empty());
    EXPECT_TRUE(m->preview(-4).empty());
    // Raised again so that a preview of 10 rows isn't cut short by the row count.
    m->setRowCount(100);
    const auto first = m->preview(10);
    ASSERT_EQ(first.size(), 10u);
    // Skipped columns are left out of the preview, so a row is as wide as previewColumns() and not
    // as the table.
    EXPECT_EQ(first[0].size(), std::size_t(m->previewColumns().size()));
    EXPECT_FALSE(m->previewColumns().contains(u"Id"_s));
    EXPECT_EQ(m->preview(10), first) << "the same seed and time give the same rows";
    m->setSeed(43);
    EXPECT_NE(m->preview(10), first);

    // The new seed isn't known beforehand, so the loop tests its range over several draws and not
    // one value.
    for (int i = 0; i < 20; ++i) {
        m->newSeed();
        EXPECT_GE(m->seed(), 1u);
        EXPECT_LE(m->seed(), 999999u);
    }
}

TEST_F(DataGeneratorModelTest, OneSeedGivesOneDataSetWhileTheClockMovesOn) {
    auto m = model(u"Lines"_s);
    QCoro::waitFor(m->load());
    // The clock a minute later at every step, as between showing the preview and making the script.
    time->advance(60);
    // A date generator on a text column: its values depend on the reference time, so a model that
    // read the clock anew at each step would give other values in the script than in the preview.
    m->setKind(GeneratorKind::datetime, u"Email"_s);
    // Preview and script now cover the same five rows, so each previewed value can be looked up in
    // the script.
    m->setRowCount(5);
    time->advance(60);
    const auto preview = m->preview(5);
    time->advance(60);
    const qsizetype column = m->previewColumns().indexOf(u"Email"_s);
    // Stops the test if the column isn't found, because the -1 would turn into a huge index when
    // cast below.
    ASSERT_GE(column, 0);
    // The time passed in is 10:00, while the generated values must still follow the model's own
    // reference time of 9:30.
    const auto script = m->script(QDateTime(QDate(2026, 12, 14), QTime(10, 0), Qt::UTC));
    // WarehouseId has no generator in this test, so a column listed by missingRequired() doesn't
    // keep script() from returning a script.
    ASSERT_TRUE(script.has_value());
    for (const auto& row : preview) {
        const QString* moment = row[std::size_t(column)].asText();
        ASSERT_NE(moment, nullptr);
        // The quotes make sure a whole literal matches and not the beginning of a longer value.
        EXPECT_TRUE(script->contains(u'\'' + *moment + u'\'')) << moment->toStdString();
    }
    time->advance(60);
    EXPECT_EQ(m->preview(5), preview);

    // Another seed is another data set, and going back to the first gives the first one again.
    // The time it was opened, however far the clock moved since.
    const QDateTime reference = m->referenceTime();
    // The clock stands at 9:34 by now, after four steps of a minute.
    EXPECT_EQ(reference, QDateTime(QDate(2026, 12, 14), QTime(9, 30), Qt::UTC));
    m->setSeed(7);
    EXPECT_NE(m->preview(5), preview);
    // Setting the seed back restores the rows, so no state from the previews made in between may
    // leak into the next one.
    m->setSeed(42);
    EXPECT_EQ(m->preview(5), preview);
    EXPECT_EQ(m->referenceTime(), reference);
}

TEST_F(DataGeneratorModelTest, AFailedReadKeepsThePlansAndATableWithoutColumnsLoadsEmpty) {
    auto m = model(u"Lines"_s);
    QCoro::waitFor(m->load());
    const auto plans = m->plans();
    ASSERT_FALSE(plans.empty());

    // The same model's next read fails: the plans stay.
    int calls = 0;
    // The callback counts its calls by reference. The first reads Lines, and from the second on it
    // asks for Gone, which the catalog doesn't have, so one model sees a good load followed by a
    // failed one.
    DataGeneratorModel flaky(
        DataTableRef{{serverID, u"Prod"_s, u"Shop"_s}, u"dbo"_s, u"Lines"_s}, 1,
        [c = connection, &calls](DataTableRef r) {
            if (++calls > 1) r.table = u"Gone"_s;
            return CatalogReader::table(*c, r.endpoint.database, r.schema, r.table);
        },
        [c = connection](QString sql) { return c->query(std::move(sql)); }, time);
    QCoro::waitFor(flaky.load());
    ASSERT_EQ(flaky.phase(), ToolPhase::loaded());
    // This model has seed 1 and the other 42, so equal plans also show that planning doesn't
    // depend on the seed.
    EXPECT_EQ(flaky.plans(), plans);
    QCoro::waitFor(flaky.load());
    EXPECT_EQ(flaky.phase(), ToolPhase::failed(u"dbo.Gone no longer exists (or this login can't see it)."_s));
    EXPECT_EQ(flaky.plans(), plans);
    EXPECT_TRUE(flaky.notes().isEmpty()) << "the failed load emptied them first";

    // The catalog knows this table, so the load succeeds with nothing to plan, unlike Gone above,
    // which ends in the failed phase.
    auto empty = model(u"Empty"_s);
    QCoro::waitFor(empty->load());
    EXPECT_EQ(empty->phase(), ToolPhase::loaded());
    EXPECT_TRUE(empty->plans().empty());
    EXPECT_TRUE(empty->notes().isEmpty());
}

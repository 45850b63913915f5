// Data compare across two test servers through the real FreeTDS client: the details through the
// catalog reader, each side's rows through its own server, the cap crossed on either side.

#include "../../SQLClient/ServerFixture.h"

#include "AppLogic/Catalog/CatalogReader.h"
#include "AppLogic/DataTools/DataCompareModel.h"
#include "support/TdsCatalog.h"

#include <QRegularExpression>
#include <QSignalSpy>
#include <QTimeZone>

#include <set>

using namespace orvek;
using namespace orvek::testing;
using namespace Qt::Literals::StringLiterals;

namespace {

using DataDiffKind = DataDifference::Kind;

const QUuid prodID = QUuid(u"5a1f0c3e-9b2d-4e47-8c61-2d0f7e3b9a14"_s);
const QUuid testID = QUuid(u"00000000-0000-0000-0000-000000000001"_s);

// The rows of one side: these ids in key order, a changed name for some.
struct Side {
    std::vector<int> ids;
    std::set<int> changed;
};

// Both ends are included: range(2, 4) gives 2, 3 and 4, and a start past the end gives nothing.
std::vector<int> range(int from, int to) {
    std::vector<int> out;
    for (int i = from; i <= to; ++i)
        out.push_back(i);
    return out;
}

// Items has a primary key and can be compared. Heap has the same columns but no index, so its rows
// have no key to be matched by.
TdsCatalog shopCatalog() {
    TdsCatalog catalog;
    TdsCatalogDatabase& d = catalog.database(u"Shop"_s);
    TdsCatalogObject items{u"dbo"_s, u"Items"_s};
    items.columns = {
        {u"Id"_s, u"int"_s, false}, {u"Name"_s, u"nvarchar(50)"_s}, {u"Price"_s, u"decimal(10,2)"_s}};
    items.indexes = {{u"PK_Items"_s, TdsCatalogIndex::Kind::primaryKey, true, {{u"Id"_s}}}};
    d.objects.push_back(items);
    TdsCatalogObject heap{u"dbo"_s, u"Heap"_s};
    heap.columns = items.columns;
    d.objects.push_back(heap);
    return catalog;
}

// Answers the compare's select with the side's rows, as many as its TOP asks for.
TdsRule rowsRule(Side side, std::shared_ptr<std::vector<int>> tops) {
    TdsRule rule;
    // The pattern only picks out selects with a TOP. The responder then checks the table, the
    // order and the session's database, and gives no rows if one of them differs, so a select sent
    // to the wrong place can't pass unnoticed.
    rule.pattern = u"^SELECT TOP \\((\\d+)\\) "_s;
    rule.regex = true;
    rule.respond = [side, tops](const TdsStatement& s) -> std::optional<std::vector<TdsAction>> {
        // The order by key is part of the match, since the sides are cut and compared by key. The
        // option lets the column list run over several lines.
        static const QRegularExpression top(
            u"^SELECT TOP \\((\\d+)\\) .* FROM \\[dbo\\]\\.\\[Items\\] ORDER BY \\[Id\\]$"_s,
            QRegularExpression::DotMatchesEverythingOption);
        const auto m = top.match(s.text);
        if (!m.hasMatch() || s.database != u"Shop") return std::nullopt;
        const int n = m.captured(1).toInt();
        // Records the limit in a vector shared with the fixture, so a test can see how often this
        // side was read and how many rows were asked for.
        tops->push_back(n);
        TdsResultSet set;
        set.columns = {{u"Id"_s, TdsType::Int, 0, 0, 0, false},
                       {u"Name"_s, TdsType::NVarChar, 100},
                       {u"Price"_s, TdsType::Decimal, 0, 10, 2}};
        // Stops at the limit as TOP would: five ids under TOP (4) give the first four.
        for (std::size_t i = 0; i < side.ids.size() && int(i) < n; ++i) {
            const int id = side.ids[i];
            // A changed row is named x3 where the other side has n3. The price is the same
            // everywhere, so the name is the only thing that can differ.
            set.rows.push_back({qlonglong(id),
                                (side.changed.contains(id) ? u"x"_s : u"n"_s) + QString::number(id),
                                u"1.50"_s});
        }
        return std::vector<TdsAction>{set};
    };
    return rule;
}

// Gives each side of a compare its own server and connection, found by the server's identifier. A
// test calls serve with the rows of both sides, builds a model and loads it, then checks the
// result and the limits the servers were asked for.
class DataCompareModelTest : public ServerFixture {
protected:
    void SetUp() override {
        ServerFixture::SetUp();
        second = std::make_unique<TdsTestServer>();
        addSessionRules(*second);
        ASSERT_TRUE(second->start());
    }
    void TearDown() override {
        for (auto& [id, c] : connections)
            QCoro::waitFor(c->close());
    }

    // Both servers know the shop; each side's rows come from its own server.
    void serve(const Side& source, const Side& target) {
        server->addRule(rowsRule(source, sourceTops));
        second->addRule(rowsRule(target, targetTops));
        server->addRule(shopCatalog().rule());
        second->addRule(shopCatalog().rule());
        connections[prodID] = connect();
        // Differs from the first server's configuration only in the port.
        ConnectionConfig c = config();
        c.port = second->port();
        auto result = connectWith(c);
        ASSERT_TRUE(result);
        connections[testID] = result->pointer;
    }

    static DataTableRef ref(const QUuid& id, const QString& name, const QString& table = u"Items"_s) {
        return {{id, name, u"Shop"_s}, u"dbo"_s, table};
    }

    // Wires the model to the real catalog reader and the open connections. Both functions look up
    // the connection by identifier and not by side, so after a swap each table is still read from
    // its own server.
    std::unique_ptr<DataCompareModel> model(DataTableRef source, DataTableRef target) {
        auto detail = [this](DataTableRef r) -> QCoro::Task<std::expected<TableDetail, CatalogReadError>> {
            auto connection = connections.at(r.endpoint.serverID);
            auto read = CatalogReader::table(*connection, r.endpoint.database, r.schema, r.table);
            auto result = co_await read;
            // Runs when a detail has been read but before the model gets it, which lets a test
            // change the model in the middle of a run.
            if (afterDetail) afterDetail();
            co_return result;
        };
        auto query = [this](QUuid id) -> DataCompareModel::Query {
            auto connection = connections.at(id);
            // The returned function shares ownership of the connection, so it stays usable for as
            // long as the model holds the function.
            return [connection](QString sql) { return connection->query(std::move(sql)); };
        };
        return std::make_unique<DataCompareModel>(std::move(source), std::move(target), detail, query);
    }

    // Reduces each difference to its kind and the first key value, with -1 for a key that is no
    // integer. It needs a finished comparison, so call it only after a load that ended in the
    // loaded phase.
    static std::vector<std::pair<DataDiffKind, int>> differences(const DataCompareModel& m) {
        std::vector<std::pair<DataDiffKind, int>> out;
        for (const DataDifference& d : m.comparison()->differences)
            out.push_back({d.kind, d.key.at(0).asInt() ? int(*d.key.at(0).asInt()) : -1});
        return out;
    }

    std::unique_ptr<TdsTestServer> second;
    std::map<QUuid, std::shared_ptr<FreeTDSConnection>> connections;
    std::shared_ptr<std::vector<int>> sourceTops = std::make_shared<std::vector<int>>();
    std::shared_ptr<std::vector<int>> targetTops = std::make_shared<std::vector<int>>();
    std::function<void()> afterDetail;
};

} // namespace

TEST_F(DataCompareModelTest, ACappedSideKeepsTheScriptFromActingOnRowsPastItsCut) {
    struct Case {
        const char* what;
        Side source, target;
        qint64 cap;
        // A side is cut when the one extra row arrives: 11 rows under a cap of 11 are complete,
        // while 1,001 under a cap of 1,000 are cut.
        QStringList capped;
        std::vector<std::pair<DataDiffKind, int>> differences;
        // Leaves out what a cut side holds back. In the second case the update of 2 and the delete
        // of 4 make 2, and the insert of 3 isn't counted.
        qint64 syncCount; // every kind chosen
        // In the third case inserts is false although nothing was cut, simply because no row is
        // only in the source.
        bool deletes, inserts;
        std::optional<QString> notice;
        const char* note; // in the script
    };
    // In the first case the source has 1 to 5 and the cap is 3. It is asked for 4 rows, and the
    // fourth shows the cut, so 1, 2, 3 are compared with 2, 3, 4. Row 4 then looks as if it were
    // only in the target, but the source has it past the cut and deleting it would lose a good
    // row. That leaves the insert of 1 and the update of 3, a count of 2.
    const Case cases[] = {
        {"the source cut",
         {range(1, 5)},
         {range(2, 4), {3}},
         3,
         {u"source"_s},
         {{DataDiffKind::onlyInSource, 1}, {DataDiffKind::different, 3}, {DataDiffKind::onlyInTarget, 4}},
         2,
         false,
         true,
         u"Only the first 3 rows (by key) of the source were compared."_s,
         "-- Rows only in the target are not deleted"},
        {"the target cut",
         {{1, 2, 3}},
         {{1, 2, 4, 5, 6}, {2}},
         3,
         {u"target"_s},
         {{DataDiffKind::different, 2}, {DataDiffKind::onlyInSource, 3}, {DataDiffKind::onlyInTarget, 4}},
         2,
         true,
         false,
         u"Only the first 3 rows (by key) of the target were compared."_s,
         "-- Rows only in the source are not inserted"},
        {"exactly the cap: nothing cut",
         {range(1, 10)},
         {range(1, 11), {7}},
         11,
         {},
         {{DataDiffKind::different, 7}, {DataDiffKind::onlyInTarget, 11}},
         2,
         true,
         false,
         std::nullopt,
         nullptr},
        {"both cut, digits grouped",
         {range(1, 1001)},
         {range(1, 1001)},
         1000,
         {u"source"_s, u"target"_s},
         {},
         0,
         false,
         false,
         u"Only the first 1,000 rows (by key) of the source and target were compared."_s,
         nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The old connections are closed before their servers are replaced, so each case starts
        // with a fresh pair and its own rules.
        for (auto& [id, connection] : connections)
            QCoro::waitFor(connection->close());
        connections.clear();
        startServer({});
        second = std::make_unique<TdsTestServer>();
        addSessionRules(*second);
        ASSERT_TRUE(second->start());
        // The limits are compared as whole vectors below, so entries from the case before would
        // fail this one.
        sourceTops->clear();
        targetTops->clear();
        serve(c.source, c.target);

        auto m = model(ref(prodID, u"Prod"_s), ref(testID, u"Test"_s));
        m->setCap(c.cap);
        // With every kind chosen, a missing DELETE can only come from the cut or the data; by
        // default rows only in the target aren't chosen at all.
        m->setSyncKinds({DataDiffKind::onlyInSource, DataDiffKind::onlyInTarget, DataDiffKind::different});
        QSignalSpy phases(m.get(), &DataCompareModel::phaseChanged);
        QCoro::waitFor(m->load());
        ASSERT_EQ(m->phase(), ToolPhase::loaded()) << m->phase().text.toStdString();
        EXPECT_EQ(*sourceTops, std::vector<int>{int(c.cap) + 1}) << "the cap plus one, read once";
        EXPECT_EQ(*targetTops, std::vector<int>{int(c.cap) + 1});
        EXPECT_EQ(m->cappedSides(), c.capped);
        EXPECT_EQ(differences(*m), c.differences);
        EXPECT_EQ(m->syncCount(), c.syncCount);
        EXPECT_EQ(m->capNotice(), c.notice);
        EXPECT_EQ(phases.count(), 4) << "three loading texts, then loaded";

        const QDateTime date(QDate(2026, 12, 14), QTime(10, 0), Qt::UTC);
        const auto script = m->syncScript(date);
        ASSERT_TRUE(script);
        EXPECT_EQ(script->contains(u"DELETE FROM"_s), c.deletes);
        EXPECT_EQ(script->contains(u"INSERT INTO"_s), c.inserts) << script->toStdString();
        if (c.note) {
            EXPECT_TRUE(script->contains(QString::fromUtf8(c.note))) << script->toStdString();
            EXPECT_TRUE(script->startsWith(u"-- Data sync: make dbo.Items match the source ("_s +
                                           QString::number(c.syncCount) + u" changes)\n"_s))
                << "the script's own count is what it does";
        }
    }
}

TEST_F(DataCompareModelTest, ARunWhoseSidesWereSwappedPublishesNothing) {
    serve({range(1, 3)}, {range(1, 2)});
    auto m = model(ref(prodID, u"Prod"_s), ref(testID, u"Test"_s));
    EXPECT_EQ(m->title(), u"Data: Items \u2194 Items"_s);
    EXPECT_EQ(m->reuseKey(),
              u"data-compare:Prod \u2014 Shop \u2014 dbo.Items|Test \u2014 Shop \u2014 dbo.Items"_s);
    EXPECT_EQ(m->syncScript(QDateTime()), QString()) << "nothing before a run";
    int details = 0;
    afterDetail = [&] {
        // The details are read once for each side, so the second call falls after both reads and
        // before any select for rows.
        if (++details == 2) m->swapSides(); // while the run waits for its details
    };
    QCoro::waitFor(m->load());
    // An outdated run ends idle and not failed, ready to be loaded again.
    EXPECT_EQ(m->phase(), ToolPhase::idle());
    EXPECT_FALSE(m->comparison());
    EXPECT_EQ(m->source(), ref(testID, u"Test"_s));
    EXPECT_EQ(m->reuseKey(),
              u"data-compare:Test \u2014 Shop \u2014 dbo.Items|Prod \u2014 Shop \u2014 dbo.Items"_s);
    EXPECT_TRUE(sourceTops->empty() && targetTops->empty()) << "no rows read for the old sides";

    afterDetail = nullptr;
    QCoro::waitFor(m->load());
    ASSERT_EQ(m->phase(), ToolPhase::loaded());
    // After the swap the source holds 1 and 2 and the target 1 to 3, so row 3 is now only in the
    // target.
    EXPECT_EQ(differences(*m), (std::vector<std::pair<DataDiffKind, int>>{{DataDiffKind::onlyInTarget, 3}}));
    EXPECT_EQ(m->syncCount(), 0) << "rows only in the target aren't deleted by default";
    m->setShown({});
    EXPECT_TRUE(m->rows().empty());
    EXPECT_EQ(m->syncCount(), 0);
    // Nothing is shown at this point, yet row 3 is counted: the kinds chosen for the sync decide,
    // not the ones on display.
    m->setSyncKinds({DataDiffKind::onlyInTarget});
    EXPECT_EQ(m->syncCount(), 1);
}

TEST_F(DataCompareModelTest, AMatchThatEndsAfterASwapIsDropped) {
    serve({range(1, 3)}, {range(1, 2)});
    auto m = model(ref(prodID, u"Prod"_s), ref(testID, u"Test"_s));
    // The sides trade places while the rows are matched off the main thread.
    int swaps = 0;
    QObject::connect(m.get(), &DataCompareModel::phaseChanged, [&] {
        // The counter is touched only once the phase matches, so the first comparison is swapped
        // and the second load, which passes through the same phase, is left alone.
        if (m->phase() == ToolPhase::loading(u"Comparing\u2026"_s) && swaps++ == 0) m->swapSides();
    });
    QCoro::waitFor(m->load());
    EXPECT_EQ(swaps, 1);
    EXPECT_EQ(m->phase(), ToolPhase::idle());
    EXPECT_FALSE(m->comparison()) << "the old sides' comparison is not kept";
    EXPECT_EQ(m->source(), ref(testID, u"Test"_s));
    // The result is present but empty: having no comparison to script is not treated as a failure.
    const auto script = m->syncScript(QDateTime(QDate(2026, 12, 14), QTime(10, 0), Qt::UTC));
    ASSERT_TRUE(script);
    EXPECT_EQ(*script, QString()) << "no script aimed at the old target";

    QCoro::waitFor(m->load());
    ASSERT_EQ(m->phase(), ToolPhase::loaded());
    EXPECT_EQ(differences(*m), (std::vector<std::pair<DataDiffKind, int>>{{DataDiffKind::onlyInTarget, 3}}));
}

TEST_F(DataCompareModelTest, FailuresEndInTheFailedPhaseWithTheSourcesErrorFirst) {
    serve({range(1, 3)}, {range(1, 3)});
    // In the second case the source is fine, so the target's error is shown. In the third both
    // tables are missing and the source's message wins.
    const struct {
        DataTableRef source, target;
        QString message;
    } cases[] = {
        {ref(prodID, u"Prod"_s, u"Heap"_s), ref(testID, u"Test"_s),
         u"dbo.Heap has no primary or unique key, so its rows can't be matched."_s},
        {ref(prodID, u"Prod"_s), ref(testID, u"Test"_s, u"Dropped"_s),
         u"dbo.Dropped no longer exists (or this login can't see it)."_s},
        {ref(prodID, u"Prod"_s, u"Gone"_s), ref(testID, u"Test"_s, u"Dropped"_s),
         u"dbo.Gone no longer exists (or this login can't see it)."_s},
    };
    for (const auto& c : cases) {
        auto m = model(c.source, c.target);
        QCoro::waitFor(m->load());
        EXPECT_EQ(m->phase(), ToolPhase::failed(c.message)) << m->phase().text.toStdString();
        EXPECT_FALSE(m->comparison());
        EXPECT_TRUE(m->cappedSides().isEmpty());
    }
    // Each case stops at the details, so the source was never asked for rows and all three can
    // share one pair of servers.
    EXPECT_TRUE(sourceTops->empty()) << "no rows read";

    // A refs' id ignores the server's display name.
    EXPECT_NE(ref(prodID, u"Prod"_s), ref(prodID, u"Production"_s));
    EXPECT_EQ(ref(prodID, u"Prod"_s).id(), ref(prodID, u"Production"_s).id());
    // The identifier is written in upper case without braces, followed by the database and the
    // qualified table.
    EXPECT_EQ(ref(prodID, u"Prod"_s).id(), u"5A1F0C3E-9B2D-4E47-8C61-2D0F7E3B9A14/Shop/dbo.Items"_s);
    EXPECT_EQ(ref(prodID, u"Prod"_s).label(), u"Prod \u2014 Shop \u2014 dbo.Items"_s);
}

TEST(DataCompareModel, StartsIdleWithAllKindsShownAndNoDeletes) {
    // Null functions are enough here because the constructor and these getters call neither of
    // them.
    DataCompareModel m({}, {}, nullptr, nullptr);
    EXPECT_EQ(m.phase(), ToolPhase::idle());
    EXPECT_EQ(m.cap(), 1000000);
    EXPECT_EQ(m.shown(), (DataCompareModel::KindSet{DataDiffKind::onlyInSource, DataDiffKind::onlyInTarget,
                                                    DataDiffKind::different}));
    // Rows only in the target are shown from the start but have to be chosen before a sync deletes
    // them.
    EXPECT_EQ(m.syncKinds(),
              (DataCompareModel::KindSet{DataDiffKind::onlyInSource, DataDiffKind::different}));
    EXPECT_EQ(DataCompareModel::systemImage(), u"tablecells.badge.ellipsis"_s);
    EXPECT_FALSE(m.capNotice());
}

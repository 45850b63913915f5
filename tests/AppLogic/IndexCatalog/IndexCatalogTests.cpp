#include "../../SQLClient/ServerFixture.h"

#include "AppLogic/IndexCatalog/IndexCatalog.h"

#include <gtest/gtest.h>

using namespace orvek;
using namespace orvek::testing;
using namespace Qt::Literals::StringLiterals;

namespace {

// The columns of the catalog statement, in its order.
const QStringList columns{u"k"_s,           u"s"_s,          u"t"_s,           u"col"_s,      u"cid"_s,
                          u"type"_s,        u"len"_s,        u"prec"_s,        u"scale"_s,    u"ident"_s,
                          u"nrows"_s,       u"samename"_s,   u"iid"_s,         u"iname"_s,    u"itype"_s,
                          u"isunique"_s,    u"pk"_s,         u"uq"_s,          u"disabled"_s, u"filter"_s,
                          u"ord"_s,         u"descending"_s, u"included"_s,    u"icid"_s,     u"fillfactor"_s,
                          u"padded"_s,      u"ignoredup"_s,  u"norecompute"_s, u"rowlocks"_s, u"pagelocks"_s,
                          u"compression"_s, u"dataspace"_s,  u"spacetype"_s,   u"partcol"_s};

// One TDS column per catalog column, as SQL Server types them.
std::vector<TdsColumn> tdsColumns() {
    std::vector<TdsColumn> out;
    for (const QString& name : columns) {
        const bool text = name == u"k" || name == u"s" || name == u"t" || name == u"col" || name == u"type" ||
                          name == u"iname" || name == u"filter" || name == u"compression" ||
                          name == u"dataspace" || name == u"spacetype" || name == u"partcol";
        if (text)
            out.push_back({name, TdsType::NVarChar, name == u"filter" ? -1 : 256});
        else
            out.push_back({name, name == u"nrows" ? TdsType::BigInt : TdsType::Int});
    }
    return out;
}

// A column row and an index row, with NULL for what the statement leaves NULL.
TdsRow columnRow(const QString& s, const QString& t, const QString& col, int cid, const QString& type,
                 int len, int prec, int scale, int ident, QVariant rows, int samename) {
    TdsRow r{u"c"_s, s, t, col, cid, type, len, prec, scale, ident, rows, samename};
    r.resize(columns.size());
    return r;
}

struct IndexRow {
    int iid;
    QVariant name;
    int type;
    int unique = 0, pk = 0, uq = 0, disabled = 0;
    QVariant filter{};
    QVariant col{}, ord{}, desc{}, included{}, icid{};
};

TdsRow indexRow(const QString& s, const QString& t, const IndexRow& i) {
    return {u"i"_s,     s,          t,          i.col,        QVariant(), QVariant(), QVariant(),
            QVariant(), QVariant(), QVariant(), QVariant(),   QVariant(), i.iid,      i.name,
            i.type,     i.unique,   i.pk,       i.uq,         i.disabled, i.filter,   i.ord,
            i.desc,     i.included, i.icid,     90,           1,          0,          0,
            1,          0,          u"PAGE"_s,  u"PRIMARY"_s, u"FG"_s,    QVariant()};
}

class IndexCatalogServerTest : public ServerFixture {};

} // namespace

TEST(IndexCatalog, TheStatementNamesEachTableOnceAndRunsInTheDatabase) {
    const QString sql =
        IndexCatalog::sql({u"[Orders]"_s, u"[Sales].[dbo].[o'b]"_s, u"[sales].[Lines]"_s}, u"Sh]op"_s);
    EXPECT_TRUE(sql.startsWith(u"EXEC [Sh]]op].sys.sp_executesql N'WITH t AS (\n"_s)) << sql.toStdString();
    EXPECT_TRUE(sql.endsWith(u"\nORDER BY k, s, t, iid, included, ord, icid, cid';"_s));
    EXPECT_TRUE(sql.contains(
        u"    WHERE (s.name = N''dbo'' AND o.name = N''Orders'') OR (s.name = N''dbo'' AND o.name = "
        u"N''o''''b'') OR (s.name = N''sales'' AND o.name = N''Lines'')\n"_s))
        << sql.toStdString();
}

TEST(IndexCatalog, RowsBecomeTablesAndIndexesInCatalogOrder) {
    auto row = [](std::vector<SQLValue> values) { return SQLRow(columns, std::move(values)); };
    auto text = [](const char* s) { return SQLValue::fromString(QString::fromUtf8(s)); };
    auto n = [](std::int64_t v) { return SQLValue::fromInt(v); };
    const SQLValue null;
    auto indexRow = [&](const char* table, std::int64_t iid, SQLValue name, std::int64_t type,
                        std::int64_t pk, SQLValue col, SQLValue ord, SQLValue desc, SQLValue included) {
        return row({text("i"),   text("dbo"),
                    text(table), col,
                    null,        null,
                    null,        null,
                    null,        null,
                    null,        null,
                    n(iid),      name,
                    n(type),     n(pk),
                    n(pk),       n(0),
                    n(0),        null,
                    ord,         desc,
                    included,    null,
                    n(0),        n(0),
                    n(0),        null,
                    n(1),        n(1),
                    null,        text("ps_date"),
                    text("PS"),  text("OrderDate")});
    };
    const std::vector<SQLRow> rows{
        row({text("c"), text("dbo"), text("Orders"), text("Id"), n(1), text("int"), n(4), n(10), n(0), n(1),
             n(1200), n(2)}),
        row({text("c"), text("dbo"), text("Orders"), text("Note"), n(2), text("nvarchar"), n(-1), n(0), n(0),
             n(0), n(5), n(1)}),
        row({text("c"), text("dbo"), text("Orders"), text("Total"), n(3), text("decimal"), n(9), n(18), n(2),
             n(0)}),
        row({text("c"), text("dbo"), text("Log"), text("At"), n(1), text("datetime2"), n(8), n(27), n(3),
             n(0), null, n(1)}),
        row({text("c"), null, text("Broken"), text("x")}),
        indexRow("Log", 0, null, 0, 0, null, null, null, null),
        indexRow("Orders", 1, text("PK_Orders"), 1, 1, text("Id"), n(1), n(0), n(0)),
        indexRow("Orders", 2, text("IX_Orders"), 2, 0, text("b"), n(1), n(0), n(0)),
        indexRow("Orders", 2, text("ignored"), 1, 1, text("a"), n(2), n(1), n(0)),
        indexRow("Orders", 2, null, 2, 0, text("OrderDate"), n(0), n(0), n(0)),
        indexRow("Orders", 2, null, 2, 0, text("d"), n(0), n(0), n(1)),
        indexRow("Orders", 2, null, 2, 0, text("c"), n(0), n(0), n(1)),
        indexRow("Orders", 3, text("XML_Note"), 3, 0, text("Note"), n(1), n(0), n(0)),
        row({null, text("dbo"), text("Orders"), null, null, null, null, null, null, null, null, null, n(4),
             text("SPATIAL"), n(4)}),
    };
    const IndexCatalogSnapshot snapshot = IndexCatalog::parse(rows);
    ASSERT_EQ(snapshot.tables.size(), 2);
    const CatalogTable orders = snapshot.tables.value(u"[dbo].[Orders]"_s);
    EXPECT_EQ(orders.rowCount, 1200);
    EXPECT_TRUE(orders.nameIsShared);
    ASSERT_EQ(orders.columns.size(), 3u);
    EXPECT_EQ(orders.columns[0], (CatalogColumn{u"Id"_s, u"int"_s, 4, true}));
    EXPECT_EQ(orders.columns[1], (CatalogColumn{u"Note"_s, u"nvarchar(max)"_s, -1, false}));
    EXPECT_EQ(orders.columns[2].type, u"decimal(18,2)"_s);
    const CatalogTable log = snapshot.tables.value(u"[dbo].[Log]"_s);
    EXPECT_EQ(log.rowCount, std::nullopt);
    EXPECT_FALSE(log.nameIsShared);
    EXPECT_EQ(log.columns[0].type, u"datetime2(3)"_s);

    const auto heap = snapshot.indexes.value(u"[dbo].[Log]"_s);
    ASSERT_EQ(heap.size(), 1u);
    EXPECT_EQ(heap[0].kind, ExistingIndex::Kind::heap);
    EXPECT_EQ(heap[0].name, QString());
    EXPECT_TRUE(heap[0].keys.empty());

    const auto indexes = snapshot.indexes.value(u"[dbo].[Orders]"_s);
    ASSERT_EQ(indexes.size(), 4u);
    EXPECT_EQ(indexes[0].name, u"PK_Orders"_s);
    EXPECT_TRUE(indexes[0].isPrimaryKey);
    EXPECT_EQ(indexes[0].kind, ExistingIndex::Kind::clustered);
    EXPECT_EQ(indexes[1].name, u"IX_Orders"_s);
    EXPECT_EQ(indexes[1].kind, ExistingIndex::Kind::nonclustered);
    EXPECT_FALSE(indexes[1].isPrimaryKey);
    EXPECT_EQ(indexes[1].keys, (std::vector<IndexKey>{{u"b"_s, false}, {u"a"_s, true}}));
    EXPECT_EQ(indexes[1].includes, (QStringList{u"d"_s, u"c"_s}));
    EXPECT_EQ(indexes[2].kind, ExistingIndex::Kind::other);
    EXPECT_EQ(indexes[3].kind, ExistingIndex::Kind::other);
    EXPECT_EQ(indexes[3].name, u"SPATIAL"_s);

    const IndexStorageOptions& storage = indexes[1].storage;
    EXPECT_EQ(storage.fillFactor, 0);
    EXPECT_EQ(storage.padIndex, false);
    EXPECT_EQ(storage.statisticsNoRecompute, std::nullopt);
    EXPECT_EQ(storage.allowRowLocks, true);
    EXPECT_EQ(storage.dataCompression, std::nullopt);
    EXPECT_EQ(storage.placement, (IndexPlacement{u"ps_date"_s, u"OrderDate"_s}));
}

TEST_F(IndexCatalogServerTest, TheCatalogOfAPlansTablesInOneReadOfItsDatabase) {
    TdsResultSet set;
    set.columns = tdsColumns();
    set.rows = {
        columnRow(u"dbo"_s, u"Orders"_s, u"Id"_s, 1, u"int"_s, 4, 10, 0, 1, qlonglong(830), 1),
        columnRow(u"dbo"_s, u"Orders"_s, u"CustomerName"_s, 2, u"nvarchar"_s, 200, 0, 0, 0, qlonglong(830),
                  1),
        indexRow(u"dbo"_s, u"Orders"_s, {1, u"PK_Orders"_s, 1, 1, 1, 0, 0, {}, u"Id"_s, 1, 0, 0, 1}),
        indexRow(u"dbo"_s, u"Orders"_s,
                 {2, u"IX_Orders_Customer"_s, 2, 0, 0, 0, 0, u"([Id]>(0))"_s, u"CustomerName"_s, 1, 1, 0, 1}),
    };
    server->addRule({u"^WITH t AS \\("_s, true, {set}});
    auto connection = connect();
    ASSERT_TRUE(connection);
    IndexCatalog::Query query = [connection](QString sql) { return connection->query(std::move(sql)); };
    const IndexCatalog::Result result =
        QCoro::waitFor(IndexCatalog::indexes({u"[Shop].[dbo].[Orders]"_s}, u"Shop"_s, query));
    ASSERT_TRUE(result) << result.error().description().toStdString();
    const auto sessions = server->sessions();
    ASSERT_EQ(sessions.size(), 1u);
    EXPECT_EQ(sessions[0].requests.back().database, u"Shop"_s);
    EXPECT_TRUE(
        sessions[0].requests.back().statement.contains(u"(s.name = N'dbo' AND o.name = N'Orders')"_s));
    const auto table = result->tables.value(u"[dbo].[Orders]"_s);
    EXPECT_EQ(table.rowCount, 830);
    ASSERT_EQ(table.columns.size(), 2u);
    EXPECT_EQ(table.columns[1].type, u"nvarchar(100)"_s);
    const auto indexes = result->indexes.value(u"[dbo].[Orders]"_s);
    ASSERT_EQ(indexes.size(), 2u);
    EXPECT_EQ(indexes[1].filter, u"([Id]>(0))"_s);
    EXPECT_EQ(indexes[1].keys, (std::vector<IndexKey>{{u"CustomerName"_s, true}}));
    EXPECT_EQ(indexes[1].storage.fillFactor, 90);
    EXPECT_EQ(indexes[1].storage.dataCompression, u"PAGE"_s);
    EXPECT_EQ(indexes[1].storage.placement, (IndexPlacement{u"PRIMARY"_s, std::nullopt}));

    // No tables: nothing is sent.
    const IndexCatalog::Result empty = QCoro::waitFor(IndexCatalog::indexes({}, u"Shop"_s, query));
    ASSERT_TRUE(empty);
    EXPECT_EQ(*empty, IndexCatalogSnapshot{});
    EXPECT_EQ(server->sessions()[0].requests.size(), sessions[0].requests.size());

    server->clearRules();
    addSessionRules(*server);
    server->addRule(
        {u"^WITH t AS \\("_s,
         true,
         {TdsMessage{
              916,
              1,
              14,
              1,
              u"The server principal \"orvek\" is not able to access the database \"Gone\" under the current security context."_s,
              {}},
          TdsDone{std::nullopt, true}}});
    const IndexCatalog::Result failed = QCoro::waitFor(IndexCatalog::indexes({u"[T]"_s}, u"Gone"_s, query));
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error().number, 916);
}

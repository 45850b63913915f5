// A whole database's catalog through the real FreeTDS client against the test server's catalog: a
// fixed number of statements, each run inside the database through sp_executesql.

#include "../../SQLClient/ServerFixture.h"

#include "AppLogic/Catalog/DatabaseCatalog.h"
#include "SQLKit/Tools/ToolSQL.h"
#include "support/TdsCatalog.h"

#include <algorithm>
#include <cmath>

using namespace orvek;
using namespace orvek::testing;
using namespace Qt::Literals::StringLiterals;

namespace {

// Reads whole databases through DatabaseCatalog and checks the tables and scripted objects it
// builds, the statements it sends, the progress it reports and how it ends on a stop or a server
// error. The fixture connects in SetUp; a test then adds its rules and passes query() and
// progress() as callbacks. query() sends each statement over that connection, while progress()
// stores a Report per call and can request a stop in the middle of a read. shop() builds the
// catalog used by the tests, apart from the one for an empty database.
struct Report {
    QString label;
    double fraction;
};

class DatabaseCatalogTest : public ServerFixture {
protected:
    // The base class goes first because connect() uses what it sets up. A fatal failure here makes
    // GoogleTest skip the test body but still run TearDown, hence the null check there.
    void SetUp() override {
        ServerFixture::SetUp();
        connection = connect();
        ASSERT_TRUE(connection);
    }
    void TearDown() override {
        if (connection) QCoro::waitFor(connection->close());
    }

    DatabaseCatalog::Query query() {
        // The callback holds its own share of the connection, so the connection outlives any task
        // still using it.
        return [c = connection](QString sql) { return c->query(std::move(sql)); };
    }
    DatabaseCatalog::Progress progress() {
        // Captures the fixture itself, so the callback must not be used after the test ends.
        return [this](QString label, double fraction) {
            reports.push_back({label, fraction});
            // Requesting the stop from inside the callback puts it at a known point of the read,
            // with no timing or second thread involved.
            if (label == stopAt) stop.request_stop();
        };
    }

    // The batches the session sent, without the login's own.
    std::vector<QString> sent() const {
        std::vector<QString> out;
        const auto sessions = server->sessions(); // a copy: the loop reads it
        // Catalog statements go out wrapped in an EXEC, so this prefix alone separates them from
        // the login's. at(0) throws if there is no session, where an index would read out of
        // bounds.
        for (const auto& r : sessions.at(0).requests)
            if (r.text.startsWith(u"EXEC "_s)) out.push_back(r.text);
        return out;
    }

    std::shared_ptr<FreeTDSConnection> connection;
    std::vector<Report> reports;
    QString stopAt; // the progress label at which the read is asked to stop
    // A requested stop can't be withdrawn, so a test with several reads needs a new source for
    // each.
    std::stop_source stop;
};

// The sample shop under a name that needs quoting, with what a whole-database read must get right.
TdsCatalog shop(const QString& name) {
    TdsCatalog catalog = TdsCatalog::sample();
    // Fetched under its old name, before the next line renames it; the rest of the function works
    // through this reference.
    TdsCatalogDatabase& d = catalog.database(u"Shop"_s);
    d.name = name;
    d.collation = u"Latin1_General_CI_AS"_s;
    TdsCatalogObject& customers = *d.object(u"dbo"_s, u"Customers"_s);
    customers.columns[1].collation = u"latin1_general_ci_as"_s; // the database's, in other letters
    // Differs from the database's collation, so this one has to be reported, while the column
    // above must come back with none.
    customers.columns[2].collation = u"Latin1_General_BIN2"_s;
    customers.columns.push_back({u"Upper"_s, u"nvarchar(100)"_s, true, false, 1, 1, std::nullopt,
                                 std::nullopt, u"(upper([Name]))"_s});
    // Unique, filtered and with an included column, so that one index exercises these three
    // properties together.
    customers.indexes.push_back({u"IX_Customers_Name"_s,
                                 TdsCatalogIndex::Kind::index,
                                 false,
                                 {{u"Name"_s}},
                                 {u"Email"_s},
                                 true,
                                 u"([Name] IS NOT NULL)"_s});
    // Stands for the columnstore index that the table test expects to be left out of the list.
    customers.indexes.push_back(
        {u"CS_Customers"_s, TdsCatalogIndex::Kind::index, false, {{u"Id"_s}}, {}, false, std::nullopt, 6});
    TdsCatalogObject& lines = *d.object(u"dbo"_s, u"OrderLines"_s);
    // Its name differs only in letter case from a foreign key the sample already has on this
    // table. A reader that grouped rows by lower-cased name would merge the two.
    lines.foreignKeys.push_back({u"fk_lines_orders"_s, {u"OrderId"_s}, u"dbo"_s, u"Orders"_s, {u"Id"_s}});
    // Has a foreign key over two columns and no primary key, two things the table test looks for.
    TdsCatalogObject shipments{u"dbo"_s, u"Shipments"_s};
    shipments.columns = {{u"OrderId"_s, u"int"_s, false}, {u"LineNo"_s, u"smallint"_s, false}};
    shipments.foreignKeys = {{u"FK_Shipments_Lines"_s,
                              {u"OrderId"_s, u"LineNo"_s},
                              u"dbo"_s,
                              u"OrderLines"_s,
                              {u"OrderId"_s, u"LineNo"_s},
                              u"CASCADE"_s,
                              u"NO_ACTION"_s}};
    d.objects.push_back(shipments);
    // One table for each reason to be left out: the name picks the single flag that is set, and
    // the rest stay off. None of the six may show up in the result.
    for (const char* left : {"Files", "Outside", "People", "Knows", "sysdiagrams", "spt_values"}) {
        TdsCatalogObject o{u"dbo"_s, QString::fromLatin1(left)};
        o.columns = {{u"Id"_s, u"int"_s, false}};
        const QString n = o.name;
        o.fileTable = n == u"Files";
        o.external = n == u"Outside";
        o.graphNode = n == u"People";
        o.graphEdge = n == u"Knows";
        o.toolSupport = n == u"sysdiagrams";
        o.msShipped = n == u"spt_values";
        d.objects.push_back(o);
    }
    // Added in reverse and in mixed case to test the sorting: by lower-cased name they come out as
    // a, B, c, while a plain comparison of characters would put B first.
    for (const char* table : {"c", "B", "a"}) {
        TdsCatalogObject o{u"sales"_s, QString::fromLatin1(table)};
        o.columns = {{u"Id"_s, u"int"_s, false}};
        d.objects.push_back(o);
    }
    // Objects are looked up afresh from here on: the list has grown since the references above
    // were taken, and push_back can move its elements.
    d.object(u"dbo"_s, u"OrderTotals"_s)->references = {u"dbo.Orders"_s};
    // Names dbo.Orders twice in different letters, so that the read has to fold the two into one
    // reference.
    d.object(u"dbo"_s, u"PlaceOrder"_s)->references = {u"dbo.Orders"_s, u"DBO.orders"_s, u"dbo.OrderLines"_s};
    // A table refers to a function through a computed column or a check.
    d.object(u"dbo"_s, u"Orders"_s)->references = {u"dbo.OrderCount"_s};
    // A table type with columns of its own, next to the sample's alias type, since the two are
    // scripted in different ways.
    d.types.push_back({u"dbo"_s,
                       u"LineList"_s,
                       {},
                       true,
                       true,
                       {{u"Product"_s, u"nvarchar(50)"_s, false}, {u"Quantity"_s, u"int"_s}}});
    d.sequences.push_back({u"sales"_s, u"Ticket"_s, u"numeric(10,2)"_s});
    // Gives no data type, so the default applies; the whole-database test expects bigint for it.
    d.sequences.push_back({u"dbo"_s, u"Counter"_s});
    d.owners[u"sales"_s] = u"seller"_s;
    return catalog;
}

// Matches with letter case and returns a pointer into the given vector, or null if nothing
// matches. The pointer is good only as long as that vector is left alone.
const TableDetail* table(const std::vector<TableDetail>& tables, const QString& schema, const QString& name) {
    for (const TableDetail& t : tables)
        if (t.schema == schema && t.name == name) return &t;
    return nullptr;
}

// The schema is not compared, so the first match wins and a name looked up here should be unique
// within its type.
const CompareObject* object(const DatabaseCatalog& c, CompareObjectType type, const QString& name) {
    for (const CompareObject& o : c.objects)
        if (o.type == type && o.name == name) return &o;
    return nullptr;
}

} // namespace

// Reads the tables alone, as one part of a larger progress range, from a database whose name needs
// both kinds of quoting.
TEST_F(DatabaseCatalogTest, EveryTableInSevenStatementsRunInsideAQuotedDatabase) {
    const QString name = u"Sh]op's"_s;
    server->addRule(shop(name).rule());
    // The two numbers are the start and the width of the progress range, so the reported fractions
    // run from 0.5 towards 0.75.
    const auto tables = QCoro::waitFor(DatabaseCatalog::readTables(query(), name, progress(), 0.5, 0.25));
    ASSERT_TRUE(tables) << tables.error().description().toStdString();

    // Seven statements whatever the size, each wrapped: "]" doubled in the name, "'" in the text.
    const auto statements = sent();
    const auto expected = DatabaseCatalog::tableStatements();
    ASSERT_EQ(statements.size(), 7u);
    for (std::size_t i = 0; i < 7; ++i)
        EXPECT_EQ(statements[i], ToolSQL::inDatabase(name, expected[i]));
    // The loop above builds its expectation with ToolSQL::inDatabase, so on its own it would not
    // notice a change in the wrapping. This literal pins the exact text: the bracket doubled in
    // the name, the quotes doubled inside the statement.
    EXPECT_EQ(
        statements[0],
        u"EXEC [Sh]]op's].sys.sp_executesql N'SELECT CAST(DATABASEPROPERTYEX(DB_NAME(), ''Collation'') AS nvarchar(128)) AS c';"_s);
    EXPECT_EQ(connection->currentDatabase(), u"master"_s);

    // The steps sit at 0, 0.2, 0.45, 0.7 and 0.85 of the range. With start 0.5 and width 0.25, the
    // columns give 0.5 + 0.25 * 0.2 = 0.55 and the checks 0.5 + 0.25 * 0.85 = 0.7125. Seven
    // statements share five labels, so a label can cover more than one statement.
    const std::vector<std::pair<QString, double>> progress{{u"Tables in Sh]op's"_s, 0.5},
                                                           {u"Columns in Sh]op's"_s, 0.55},
                                                           {u"Keys and indexes in Sh]op's"_s, 0.6125},
                                                           {u"Foreign keys in Sh]op's"_s, 0.675},
                                                           {u"Checks in Sh]op's"_s, 0.7125}};
    ASSERT_EQ(reports.size(), progress.size());
    for (std::size_t i = 0; i < progress.size(); ++i) {
        EXPECT_EQ(reports[i].label, progress[i].first);
        // The fractions are computed in floating point and may differ from the literals in the
        // last digits.
        EXPECT_NEAR(reports[i].fraction, progress[i].second, 1e-12);
    }

    // Shipped, file, external, graph and tool-support tables are left out; lower-cased schema, then
    // name.
    QStringList names;
    for (const TableDetail& t : *tables)
        names.append(t.schema + u'.' + t.name);
    EXPECT_EQ(names,
              (QStringList{u"dbo.Customers"_s, u"dbo.OrderLines"_s, u"dbo.Orders"_s, u"dbo.Shipments"_s,
                           u"sales.a"_s, u"sales.B"_s, u"sales.c"_s, u"sales.Regions"_s}));

    const TableDetail* customers = table(*tables, u"dbo"_s, u"Customers"_s);
    ASSERT_TRUE(customers);
    EXPECT_FALSE(customers->isView);
    // The sample's five columns and the computed one that shop() adds.
    ASSERT_EQ(customers->columns.size(), 6u);
    EXPECT_FALSE(customers->columns[1].collation) << "the database's collation in other letters";
    EXPECT_EQ(customers->columns[2].collation, u"Latin1_General_BIN2"_s);
    EXPECT_EQ(customers->columns[3].type, u"[dbo].[Phone]"_s);
    // Unlike the read of a single table, this one leaves an alias type's base type out.
    EXPECT_FALSE(customers->columns[3].baseType);
    EXPECT_EQ(customers->columns[4].type, u"datetime2"_s);
    EXPECT_EQ(customers->columns[4].defaultDefinition, u"(sysdatetime())"_s);
    EXPECT_EQ(customers->columns[5].computedDefinition, u"(upper([Name]))"_s);
    EXPECT_FALSE(customers->columns[5].collation) << "a computed column never keeps one";
    ASSERT_TRUE(customers->primaryKey);
    EXPECT_EQ(customers->primaryKey->name, u"PK_Customers"_s);
    EXPECT_EQ(
        customers->uniques,
        (std::vector<KeyDetail>{{u"UQ_Customers_Email"_s, KeyDetail::Kind::unique, false, {{u"Email"_s}}}}));
    EXPECT_EQ(
        customers->indexes,
        (std::vector<IndexDetail>{
            {u"IX_Customers_Name"_s, true, false, {{u"Name"_s}}, {u"Email"_s}, u"([Name] IS NOT NULL)"_s}}))
        << "a unique filtered index with an included column; columnstore not read";

    const TableDetail* orders = table(*tables, u"dbo"_s, u"Orders"_s);
    ASSERT_TRUE(orders);
    EXPECT_EQ(orders->columns[0].identitySeed, 1000);
    // The rows of the whole database arrive together, so this also shows that key columns and
    // included columns ended up on the right table, index and position.
    EXPECT_EQ(orders->indexes.at(0).columns,
              (std::vector<KeyColumn>{{u"CustomerId"_s, false}, {u"OrderDate"_s, true}}));
    EXPECT_EQ(orders->indexes.at(0).included, (QStringList{u"Total"_s, u"Note"_s}));
    EXPECT_EQ(orders->checks, (std::vector<CheckDetail>{{u"CK_Orders_Total"_s, u"([Total]>=(0))"_s}}));
    EXPECT_EQ(orders->triggers, (std::vector<TriggerSummary>{{u"trg_Orders_Audit"_s, true}}));

    const TableDetail* lines = table(*tables, u"dbo"_s, u"OrderLines"_s);
    ASSERT_TRUE(lines);
    ASSERT_EQ(lines->foreignKeys.size(), 2u) << "names differing in letter case stay two keys";
    const TableDetail* shipments = table(*tables, u"dbo"_s, u"Shipments"_s);
    ASSERT_TRUE(shipments);
    // Both column lists must keep their order, because the pairs are formed by position.
    EXPECT_EQ(shipments->foreignKeys, (std::vector<ForeignKeyDetail>{{u"FK_Shipments_Lines"_s,
                                                                      {u"OrderId"_s, u"LineNo"_s},
                                                                      u"dbo"_s,
                                                                      u"OrderLines"_s,
                                                                      {u"OrderId"_s, u"LineNo"_s},
                                                                      u"CASCADE"_s,
                                                                      u"NO_ACTION"_s}}));
    // A table without a primary key reports none, although the neighbouring tables have theirs.
    EXPECT_FALSE(shipments->primaryKey);
}

// Reads everything: the seven table statements, then eight more for the other objects, which come
// back in one list with their scripts.
TEST_F(DatabaseCatalogTest, AWholeDatabaseInFifteenStatementsAsScriptedObjects) {
    const QString name = u"Sh]op's"_s;
    server->addRule(shop(name).rule());
    const auto catalog = QCoro::waitFor(DatabaseCatalog::read(query(), name, progress()));
    ASSERT_TRUE(catalog) << catalog.error().description().toStdString();
    EXPECT_EQ(catalog->database, name);

    const auto statements = sent();
    std::vector<QString> expected = DatabaseCatalog::tableStatements();
    // The object statements follow the table statements in this exact order; the tests for
    // stopping and for errors count on it.
    for (const QString& s : DatabaseCatalog::objectStatements())
        expected.push_back(s);
    ASSERT_EQ(statements.size(), 15u);
    for (std::size_t i = 0; i < 15; ++i)
        EXPECT_EQ(statements[i], ToolSQL::inDatabase(name, expected[i]));

    // The tables take the first 0.6 of the range, with the same steps as in the table test: 0.6 *
    // 0.2 = 0.12 and 0.6 * 0.85 = 0.51. The remaining labels cover the object statements, and Done
    // closes at 1.
    const std::vector<std::pair<QString, double>> progress{
        {u"Tables in Sh]op's"_s, 0},
        {u"Columns in Sh]op's"_s, 0.12},
        {u"Keys and indexes in Sh]op's"_s, 0.27},
        {u"Foreign keys in Sh]op's"_s, 0.42},
        {u"Checks in Sh]op's"_s, 0.51},
        {u"Dependencies in Sh]op's"_s, 0.6},
        {u"Views, functions, procedures and triggers in Sh]op's"_s, 0.7},
        {u"Types, sequences, synonyms and schemas in Sh]op's"_s, 0.85},
        {u"Done"_s, 1.0}};
    ASSERT_EQ(reports.size(), progress.size());
    for (std::size_t i = 0; i < progress.size(); ++i) {
        EXPECT_EQ(reports[i].label, progress[i].first);
        EXPECT_NEAR(reports[i].fraction, progress[i].second, 1e-12);
    }

    // Tables first, in the order of `tables`, with their references lower-cased.
    ASSERT_GE(catalog->objects.size(), catalog->tables.size());
    for (std::size_t i = 0; i < catalog->tables.size(); ++i) {
        // The object's own references are passed back in, so this line checks everything but them;
        // the expected references are spelled out below.
        EXPECT_EQ(catalog->objects[i],
                  CompareObject::fromTable(catalog->tables[i], catalog->objects[i].references));
        ASSERT_TRUE(catalog->objects[i].table);
    }
    EXPECT_EQ(object(*catalog, CompareObjectType::table, u"Orders"_s)->references,
              (QStringList{u"dbo.ordercount"_s}));
    EXPECT_TRUE(object(*catalog, CompareObjectType::table, u"Customers"_s)->references.isEmpty());

    // Then the modules, the types, sequences, synonyms and schemas.
    std::vector<CompareObjectType> order;
    for (std::size_t i = catalog->tables.size(); i < catalog->objects.size(); ++i)
        order.push_back(catalog->objects[i].type);
    // Views, functions, procedures and triggers share rank 0, so their order among themselves is
    // left open. Only the order of the later groups is fixed.
    const auto rank = [](CompareObjectType t) {
        switch (t) {
        case CompareObjectType::type:
            return 1;
        case CompareObjectType::sequence:
            return 2;
        case CompareObjectType::synonym:
            return 3;
        case CompareObjectType::schema:
            return 4;
        default:
            return 0;
        }
    };
    EXPECT_TRUE(
        std::is_sorted(order.begin(), order.end(), [&](auto a, auto b) { return rank(a) < rank(b); }));

    const CompareObject* place = object(*catalog, CompareObjectType::procedure, u"PlaceOrder"_s);
    ASSERT_TRUE(place);
    EXPECT_TRUE(place->script.startsWith(u"CREATE PROCEDURE dbo.PlaceOrder"_s));
    // The order is that of first mention: sorted by name, dbo.orderlines would come before
    // dbo.orders.
    EXPECT_EQ(place->references, (QStringList{u"dbo.orders"_s, u"dbo.orderlines"_s})) << "once each";
    // Comparing the whole map also shows that a procedure carries no other detail.
    EXPECT_EQ(place->detail, (std::map<QString, QString>{{u"type_code"_s, u"P"_s}}));
    EXPECT_TRUE(object(*catalog, CompareObjectType::view, u"OrderTotals"_s));
    const CompareObject* ordersOf = object(*catalog, CompareObjectType::function, u"OrdersOf"_s);
    ASSERT_TRUE(ordersOf);
    // SQL Server tells its kinds of function apart by this code; IF is the inline table-valued
    // one.
    EXPECT_EQ(ordersOf->detail.at(u"type_code"_s), u"IF"_s);
    const CompareObject* count = object(*catalog, CompareObjectType::function, u"OrderCount"_s);
    ASSERT_TRUE(count);
    // An encrypted module stays in the list with a comment in place of its script, so it doesn't
    // look as if the object were missing.
    EXPECT_EQ(count->script,
              u"-- The definition of dbo.OrderCount is encrypted or not visible to this login."_s);
    EXPECT_EQ(count->detail.at(u"type_code"_s), u"FN"_s) << "the padded code trimmed";
    const CompareObject* trigger = object(*catalog, CompareObjectType::trigger, u"trg_Orders_Audit"_s);
    ASSERT_TRUE(trigger);
    // A trigger records its table under detail, as name and schema, and has no table of its own,
    // as the check after this one shows.
    EXPECT_EQ(trigger->detail, (std::map<QString, QString>{{u"parent_name"_s, u"Orders"_s},
                                                           {u"parent_schema"_s, u"dbo"_s},
                                                           {u"type_code"_s, u"TR"_s}}));
    EXPECT_FALSE(trigger->table);

    const CompareObject* phone = object(*catalog, CompareObjectType::type, u"Phone"_s);
    ASSERT_TRUE(phone);
    EXPECT_TRUE(phone->script.contains(u"CREATE TYPE [dbo].[Phone] FROM varchar(20)"_s)) << phone->script.toStdString();
    EXPECT_TRUE(phone->detail.empty());
    const CompareObject* lineList = object(*catalog, CompareObjectType::type, u"LineList"_s);
    ASSERT_TRUE(lineList);
    EXPECT_TRUE(lineList->script.contains(u"AS TABLE"_s)) << lineList->script.toStdString();
    EXPECT_TRUE(lineList->script.contains(u"[Product]"_s)) << lineList->script.toStdString();
    const CompareObject* ticket = object(*catalog, CompareObjectType::sequence, u"Ticket"_s);
    ASSERT_TRUE(ticket);
    EXPECT_EQ(ticket->detail.at(u"data_type"_s), u"numeric(10,2)"_s);
    // Detail values are texts whatever their type in the catalog, so the start value is compared
    // as a string.
    EXPECT_EQ(ticket->detail.at(u"start_value"_s), u"1"_s);
    EXPECT_FALSE(ticket->detail.contains(u"cache_size"_s)) << "null values are left out";
    EXPECT_EQ(object(*catalog, CompareObjectType::sequence, u"Counter"_s)->detail.at(u"data_type"_s),
              u"bigint"_s);
    const CompareObject* clients = object(*catalog, CompareObjectType::synonym, u"Clients"_s);
    ASSERT_TRUE(clients);
    // The target is the text stored with the synonym. It still says Shop although the database
    // read here is called Sh]op's.
    EXPECT_TRUE(clients->script.contains(u"FOR [Shop].[dbo].[Customers]"_s)) << clients->script.toStdString();
    const CompareObject* sales = object(*catalog, CompareObjectType::schema, u"sales"_s);
    ASSERT_TRUE(sales);
    // A schema object lies in no schema itself: its name is the schema's, and the owner goes into
    // detail.
    EXPECT_EQ(sales->schema, QString());
    EXPECT_EQ(sales->detail, (std::map<QString, QString>{{u"owner"_s, u"seller"_s}}));
    EXPECT_TRUE(sales->script.contains(u"AUTHORIZATION [seller]"_s)) << sales->script.toStdString();
}

// With no tables or modules the read must still succeed and send the full set of statements, since
// their number doesn't depend on the content.
TEST_F(DatabaseCatalogTest, AnEmptyDatabaseHasOnlyItsSchemas) {
    TdsCatalog catalog;
    catalog.database(u"Empty"_s).schemas = {u"dbo"_s, u"etl"_s};
    server->addRule(catalog.rule());
    const auto read = QCoro::waitFor(DatabaseCatalog::read(query(), u"Empty"_s, progress()));
    ASSERT_TRUE(read) << read.error().description().toStdString();
    EXPECT_TRUE(read->tables.empty());
    ASSERT_EQ(read->objects.size(), 1u);
    EXPECT_EQ(read->objects[0].type, CompareObjectType::schema);
    // The database has two schemas but only etl is listed; the built-in dbo is left out.
    EXPECT_EQ(read->objects[0].name, u"etl"_s);
    EXPECT_EQ(sent().size(), 15u);
}

// Stopping is noticed before each statement: what was sent stays sent, nothing more goes out.
TEST_F(DatabaseCatalogTest, AStopBetweenStatementsEndsTheReadWithoutAResult) {
    server->addRule(shop(u"Shop"_s).rule());
    // Each number counts the statements sent before that label. Two precede the columns and five
    // the checks; the views come after the seven table statements and two for dependencies, and
    // one more brings the modules.
    const struct {
        const char* stopAt;
        std::size_t sent;
    } cases[] = {
        {"Columns in Shop", 2},
        {"Checks in Shop", 5},
        {"Views, functions, procedures and triggers in Shop", 9},
        {"Types, sequences, synonyms and schemas in Shop", 10},
    };
    std::size_t before = 0;
    for (const auto& c : cases) {
        // The token passed to the read is taken from this source, so the replacement has to come
        // first; with the old one, the second case would be stopped from the outset.
        stop = std::stop_source();
        stopAt = QString::fromUtf8(c.stopAt);
        // Emptied so that the last report checked below belongs to this case.
        reports.clear();
        const auto read =
            QCoro::waitFor(DatabaseCatalog::read(query(), u"Shop"_s, progress(), stop.get_token()));
        ASSERT_FALSE(read) << c.stopAt;
        // A stop is reported as a cancelled error, so the caller can tell it from a failure and
        // never gets a partial catalog.
        EXPECT_EQ(read.error(), SQLError::cancelled()) << c.stopAt;
        // The session is shared by the cases, so each is measured from the count the previous one
        // left behind.
        EXPECT_EQ(sent().size() - before, c.sent) << c.stopAt;
        EXPECT_NE(reports.back().label, u"Done"_s);
        before = sent().size();
    }
}

TEST_F(DatabaseCatalogTest, AServerErrorEndsTheReadUnchanged) {
    // Rules answer in the order added: the denial comes before the catalog.
    server->addRule({u"^SELECT s\\.name AS s, o\\.name AS n, t\\.name AS data_type"_s,
                     true,
                     {TdsMessage{229,
                                 5,
                                 14,
                                 1,
                                 u"The SELECT permission was denied on the object 'sequences', database "
                                 u"'mssqlsystemresource', schema 'sys'."_s,
                                 {}}}});
    server->addRule(shop(u"Shop"_s).rule());
    // The wrapped EXEC names the database, so the server answers 911 for a database that doesn't
    // exist. The three-part names of the single-object reader lead to 208 in the same situation.
    const auto missing = QCoro::waitFor(DatabaseCatalog::read(query(), u"Gone"_s, progress()));
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().kind, SQLError::Kind::server);
    EXPECT_EQ(missing.error().number, 911);
    EXPECT_EQ(sent().size(), 1u) << "nothing after the failing statement";

    // A failure among the objects: no partial catalog.
    const auto denied = QCoro::waitFor(DatabaseCatalog::read(query(), u"Shop"_s, progress()));
    ASSERT_FALSE(denied);
    EXPECT_EQ(denied.error().number, 229);
    // One statement from the read of Gone, then thirteen from this one: the seven for tables and
    // the first six for objects, the last of them being the denied one for sequences.
    EXPECT_EQ(sent().size(), 1u + 13u);
}

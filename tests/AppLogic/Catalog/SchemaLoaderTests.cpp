/*
 * Checks how the catalog of a SQL Server database is turned into a snapshot. The first test hands
 * catalog values straight to typeText and compares the text. The others run load against the
 * fixture's scripted TDS server: serveSample registers answers for seven of the eight reads, the
 * test itself adds the one for synonyms, and then the statements sent and the snapshot or error
 * that came back are compared. The answers have to be registered before load runs, because the
 * server replies from them.
 */
#include "../../SQLClient/ServerFixture.h"

#include "AppLogic/Catalog/SchemaLoader.h"

#include <gtest/gtest.h>

using namespace orvek;
using namespace Qt::Literals::StringLiterals;

// The type name is recognised whatever its case but is written back as it was given, so NVARCHAR
// with length 200 becomes NVARCHAR(100), not nvarchar(100).
TEST(SchemaLoader, TypeTextFollowsTheCatalogsLengthsPrecisionsAndScales) {
    using L = std::optional<std::int64_t>;
    // An absent value is not the same as 0: time with scale 0 gives time(0), while datetimeoffset
    // with no scale gets no suffix.
    const L none;
    struct Case {
        const char* name;
        L length, precision, scale;
        const char* text;
    };
    // Lengths count bytes, so the n types halve them with whole division: 200 gives 100 and 21
    // gives 10, while char, varchar and binary keep theirs. A length of -1 means max for nvarchar
    // and varbinary, but xml has -1 too and must stay bare. Decimal and numeric fill in what is
    // absent: 18 for the precision, 0 for the scale. The time types show their scale unless it is
    // absent or 7, the server's default. Other names, such as float, sysname or Phone, get no
    // suffix whatever their numbers.
    const Case cases[] = {
        {"nvarchar", 200, none, none, "nvarchar(100)"},
        {"nvarchar", -1, none, none, "nvarchar(max)"},
        {"nvarchar", none, none, none, "nvarchar"},
        {"NVARCHAR", 200, none, none, "NVARCHAR(100)"},
        {"nchar", 21, none, none, "nchar(10)"},
        {"varbinary", -1, none, none, "varbinary(max)"},
        {"char", 10, none, none, "char(10)"},
        {"VarChar", 20, 0, 0, "VarChar(20)"},
        {"binary", 16, none, none, "binary(16)"},
        {"decimal", 9, 10, 2, "decimal(10,2)"},
        {"decimal", none, none, none, "decimal(18,0)"},
        {"numeric", 5, 5, none, "numeric(5,0)"},
        {"datetime2", 8, 27, 7, "datetime2"},
        {"datetime2", 7, 23, 3, "datetime2(3)"},
        {"time", 3, 8, 0, "time(0)"},
        {"datetimeoffset", none, none, none, "datetimeoffset"},
        {"int", 4, 10, 0, "int"},
        {"float", 8, 53, 0, "float"},
        {"sysname", 256, 0, 0, "sysname"},
        {"xml", -1, 0, 0, "xml"},
        {"Phone", 20, 0, 0, "Phone"},
    };
    // Several cases share a name, so a failure is told apart by the expected text, which the macro
    // prints next to the name.
    for (const Case& c : cases)
        EXPECT_EQ(SchemaLoader::typeText(QString::fromLatin1(c.name), c.length, c.precision, c.scale),
                  QString::fromLatin1(c.text))
            << c.name;
}

namespace {

using namespace orvek::testing;

// Scripts the catalog's result sets and reads back what the loader sent. The tests below share the
// sample, so a changed row here changes what both of them load.
class SchemaLoaderServerTest : public ServerFixture {
protected:
    // Registers one result set for the statements that match the pattern. The patterns pick out a
    // fragment specific to one read, such as its first column or its catalog view, and leave dots
    // escaped so that they match literally.
    void answer(const QString& regex, std::vector<TdsColumn> columns, std::vector<TdsRow> rows) {
        TdsResultSet set;
        set.columns = std::move(columns);
        set.rows = std::move(rows);
        server->addRule({regex, true, {set}});
    }
    static TdsColumn text(const QString& name) { return {name, TdsType::NVarChar, 256}; }
    static TdsColumn number(const QString& name) { return {name, TdsType::Int}; }
    // Collects the requests of every session, one session after the other, in the order each
    // received them. The statements that set up a session are left out, so that positions in the
    // list count the loader's own reads from 0.
    std::vector<QString> sent() const {
        std::vector<QString> out;
        for (const auto& s : server->sessions())
            for (const auto& r : s.requests)
                if (!r.text.startsWith(u"SET ANSI_NULLS"_s) && !r.text.startsWith(u"SELECT @@SPID"_s) &&
                    !r.text.startsWith(u"set textsize"_s, Qt::CaseInsensitive))
                    out.push_back(r.text);
        return out;
    }
    // Besides ordinary rows the sample holds NULLs in places where the loader has to choose
    // between skipping the row and using a substitute. Synonyms are left out on purpose: one test
    // answers them with rows, the other with an error and then with no rows.
    void serveSample() {
        // The NULL name in the middle must vanish without cutting off the row after it: master and
        // Shop remain.
        answer(u"^SELECT name FROM sys\\.databases"_s, {text(u"name"_s)},
               {{u"master"_s}, {QVariant()}, {u"Shop"_s}});
        // A NULL default schema must turn into dbo rather than fail the load.
        answer(u"^SELECT SCHEMA_NAME\\(\\) AS s$"_s, {text(u"s"_s)}, {{QVariant()}});
        answer(u"\\.sys\\.schemas WHERE schema_id"_s, {text(u"name"_s)}, {{u"dbo"_s}, {u"sales"_s}});
        // The type is a CHAR(2), so one-letter codes arrive padded, as in "U ", and must be
        // trimmed before they are matched. Object 6 has no schema and is dropped, which leaves
        // five objects.
        answer(u"^SELECT o\\.object_id AS id"_s,
               {number(u"id"_s), text(u"sch"_s), text(u"name"_s), {u"type"_s, TdsType::Char, 2}},
               {{1, u"dbo"_s, u"Orders"_s, u"U "_s},
                {2, u"dbo"_s, u"OrdersOf"_s, u"IF"_s},
                {3, u"dbo"_s, u"Tax"_s, u"FN"_s},
                {4, u"dbo"_s, u"Totals"_s, u"V "_s},
                {5, u"dbo"_s, u"Place"_s, u"P "_s},
                {6, QVariant(), u"Broken"_s, u"U "_s}});
        // Rows are joined to their object by id. The lengths are bytes here as well: -1 makes Note
        // nvarchar(max), and 20 makes Code NCHAR(10). The row for object 4 has no column name, so
        // that view ends up with no columns.
        answer(u"^SELECT c\\.object_id AS id"_s,
               {number(u"id"_s),
                text(u"name"_s),
                text(u"type"_s),
                {u"len"_s, TdsType::SmallInt},
                {u"prec"_s, TdsType::TinyInt},
                {u"scale"_s, TdsType::TinyInt},
                {u"nullable"_s, TdsType::Bit},
                {u"ident"_s, TdsType::Bit},
                number(u"dflt"_s)},
               {{1, u"Id"_s, u"int"_s, 4, 10, 0, false, true, 0},
                {1, u"Note"_s, u"nvarchar"_s, -1, 0, 0, true, false, 1},
                {1, u"Code"_s, u"NCHAR"_s, 20, 0, 0, true, false, 0},
                {2, u"Id"_s, u"int"_s, 4, 10, 0, false, false, 0},
                {2, u"Total"_s, u"decimal"_s, 9, 10, 2, true, false, 0},
                {4, QVariant(), u"int"_s, 4, 10, 0, true, false, 0}});
        // Parameters use the same ids as the column rows. Object 2 has both kinds of row and shows
        // in which order they are put together; object 3 has a parameter and no columns.
        answer(u"^SELECT p\\.object_id AS id"_s,
               {number(u"id"_s),
                text(u"name"_s),
                text(u"type"_s),
                {u"len"_s, TdsType::SmallInt},
                {u"prec"_s, TdsType::TinyInt},
                {u"scale"_s, TdsType::TinyInt}},
               {{2, u"@CustomerId"_s, u"int"_s, 4, 10, 0}, {3, u"@At"_s, u"datetime2"_s, 8, 27, 3}});
        // One row per column pair. The rows of FK_Lines are split up by FK_Other and the last one
        // names another schema, so grouping must go by the constraint's name and not by
        // neighbouring rows. FK_Other has NULL for its schema and for one column.
        answer(u"^SELECT fk\\.name AS name"_s,
               {text(u"name"_s), text(u"fs"_s), text(u"ft"_s), text(u"ts"_s), text(u"tt"_s), text(u"fc"_s),
                text(u"tc"_s), number(u"ord"_s)},
               {{u"FK_Lines"_s, u"dbo"_s, u"Lines"_s, u"dbo"_s, u"Orders"_s, u"OrderId"_s, u"Id"_s, 1},
                {u"FK_Lines"_s, u"dbo"_s, u"Lines"_s, u"dbo"_s, u"Orders"_s, u"Shop"_s, u"ShopId"_s, 2},
                {u"FK_Other"_s, QVariant(), u"A"_s, u"dbo"_s, u"B"_s, QVariant(), u"x"_s, 1},
                {u"FK_Lines"_s, u"sales"_s, u"Lines"_s, u"sales"_s, u"Orders"_s, u"Region"_s, u"Code"_s, 1}});
    }
};

} // namespace

// The database name contains a closing bracket, which has to be doubled inside a bracketed
// identifier: a]b is sent as [a]]b].
TEST_F(SchemaLoaderServerTest, EightReadsUnderTheQuotedDatabaseMakeTheSnapshot) {
    serveSample();
    // A NULL schema is read as dbo, while a NULL name drops the row, so three rows give two
    // synonyms.
    answer(u"\\.sys\\.synonyms sn"_s, {text(u"sch"_s), text(u"name"_s)},
           {{QVariant(), u"Clients"_s}, {u"sales"_s, u"Reps"_s}, {u"sales"_s, QVariant()}});
    auto connection = connect();
    ASSERT_TRUE(connection);
    auto loading = SchemaLoader::load(*connection, u"a]b"_s);
    const auto snapshot = QCoro::waitFor(std::move(loading));
    ASSERT_TRUE(snapshot) << snapshot.error().description().toStdString();

    const auto statements = sent();
    // The count must hold before the list is indexed below, so this check ends the test when it
    // fails.
    ASSERT_EQ(statements.size(), 8u);
    EXPECT_EQ(statements[0], u"SELECT name FROM sys.databases WHERE state = 0 ORDER BY name"_s);
    EXPECT_EQ(statements[1], u"SELECT SCHEMA_NAME() AS s"_s);
    EXPECT_EQ(statements[2], u"SELECT name FROM [a]]b].sys.schemas WHERE schema_id < 16384 AND name NOT IN "
                             u"('sys','INFORMATION_SCHEMA','guest') ORDER BY name"_s);
    EXPECT_EQ(statements[3],
              u"SELECT o.object_id AS id, s.name AS sch, o.name AS name, o.type AS type\n"
              u"FROM [a]]b].sys.objects o JOIN [a]]b].sys.schemas s ON s.schema_id = o.schema_id\n"
              u"WHERE o.type IN ('U','V','P','FN','IF','TF') AND o.is_ms_shipped = 0\n"
              u"ORDER BY s.name, o.name"_s);
    EXPECT_EQ(statements[7], u"SELECT s.name AS sch, sn.name AS name FROM [a]]b].sys.synonyms sn JOIN "
                             u"[a]]b].sys.schemas s ON s.schema_id = sn.schema_id"_s);
    // The first two reads concern the server and the login, and the first names sys.databases
    // without a database, so the check starts at index 2. From there on a space right before
    // "sys." would mean a catalog view read from the connection's current database instead of the
    // one asked for.
    for (std::size_t i = 2; i < statements.size(); ++i) {
        EXPECT_FALSE(statements[i].contains(u" sys."_s)) << statements[i].toStdString();
        EXPECT_FALSE(statements[i].endsWith(u'\n'));
    }

    EXPECT_EQ(snapshot->databases, (QStringList{u"master"_s, u"Shop"_s}));
    EXPECT_EQ(snapshot->defaultSchema, u"dbo"_s) << "SCHEMA_NAME() was NULL";
    EXPECT_EQ(snapshot->schemas, (QStringList{u"dbo"_s, u"sales"_s}));
    EXPECT_EQ(snapshot->database, u"a]b"_s);
    ASSERT_EQ(snapshot->objects.size(), 5u) << "a row without its schema is skipped";
    // The reference points into the snapshot, which stays alive to the end of the test. The
    // objects keep the order of the rows, so the indexes below follow the sample.
    const SchemaObject& orders = snapshot->objects[0];
    EXPECT_EQ(orders.kind, SchemaObjectKind::table) << "the type's trailing space";
    EXPECT_EQ(orders.columns, (std::vector<SchemaColumn>{{u"Id"_s, u"int"_s, false, true, false},
                                                         {u"Note"_s, u"nvarchar(max)"_s, true, false, true},
                                                         {u"Code"_s, u"NCHAR(10)"_s, true, false, false}}));
    const SchemaObject& ordersOf = snapshot->objects[1];
    EXPECT_EQ(ordersOf.kind, SchemaObjectKind::tableFunction);
    // The two columns keep their own nullability. A parameter has no such value in its row and is
    // entered as nullable, with neither identity nor default.
    EXPECT_EQ(ordersOf.columns,
              (std::vector<SchemaColumn>{{u"Id"_s, u"int"_s, false, false, false},
                                         {u"Total"_s, u"decimal(10,2)"_s, true, false, false},
                                         {u"@CustomerId"_s, u"int"_s, true, false, false}}))
        << "result columns, then parameters";
    EXPECT_EQ(snapshot->objects[2].kind, SchemaObjectKind::scalarFunction);
    EXPECT_EQ(snapshot->objects[2].columns,
              (std::vector<SchemaColumn>{{u"@At"_s, u"datetime2(3)"_s, true, false, false}}));
    EXPECT_EQ(snapshot->objects[3].kind, SchemaObjectKind::view);
    EXPECT_TRUE(snapshot->objects[3].columns.empty()) << "a column row without its name is skipped";
    EXPECT_EQ(snapshot->objects[4].kind, SchemaObjectKind::procedure);

    ASSERT_EQ(snapshot->foreignKeys.size(), 2u);
    // The first row gives the entry its schemas and tables; later rows of that name only append a
    // column to each side. The third pair, Region and Code, therefore lands under dbo although its
    // row says sales.
    EXPECT_EQ(snapshot->foreignKeys[0], (ForeignKey{u"FK_Lines"_s,
                                                    u"dbo"_s,
                                                    u"Lines"_s,
                                                    {u"OrderId"_s, u"Shop"_s, u"Region"_s},
                                                    u"dbo"_s,
                                                    u"Orders"_s,
                                                    {u"Id"_s, u"ShopId"_s, u"Code"_s}}))
        << "one entry per name, whatever the schema";
    // The missing schema becomes dbo, and the missing column stays in the list as an empty name,
    // so that both column lists keep the same length and their positions still match.
    EXPECT_EQ(snapshot->foreignKeys[1],
              (ForeignKey{u"FK_Other"_s, u"dbo"_s, u"A"_s, {QString()}, u"dbo"_s, u"B"_s, {u"x"_s}}));
    EXPECT_EQ(snapshot->synonyms, (QStringList{u"dbo.Clients"_s, u"sales.Reps"_s}));
}

// The seven reads before it succeed, so this shows that a late failure yields the server's error
// and no partly filled snapshot.
TEST_F(SchemaLoaderServerTest, AFailingLastReadFailsTheWholeLoad) {
    serveSample();
    TdsMessage missing;
    missing.number = 208;
    missing.severity = 16;
    missing.text = u"Invalid object name 'Shop.sys.synonyms'."_s;
    server->addRule({u"\\.sys\\.synonyms sn"_s, true, {missing, TdsDone{std::nullopt, true}}});
    auto connection = connect();
    ASSERT_TRUE(connection);
    auto loading = SchemaLoader::load(*connection, u"Shop"_s);
    const auto snapshot = QCoro::waitFor(std::move(loading));
    ASSERT_FALSE(snapshot);
    EXPECT_EQ(snapshot.error().kind, SQLError::Kind::server);
    EXPECT_EQ(snapshot.error().number, 208);

    // No synonyms at all: an empty list, present.
    server->clearRules();
    // Clearing the rules also takes away the ones that serve the session itself. They are put back
    // first because the same connection goes on to load again.
    addSessionRules(*server);
    serveSample();
    answer(u"\\.sys\\.synonyms sn"_s, {text(u"sch"_s), text(u"name"_s)}, {});
    auto again = SchemaLoader::load(*connection, u"Shop"_s);
    const auto loaded = QCoro::waitFor(std::move(again));
    ASSERT_TRUE(loaded) << loaded.error().description().toStdString();
    EXPECT_EQ(loaded->synonyms, QStringList{});
}

// The catalog reader through the real FreeTDS client against the test server's catalog, which
// answers the sys.* views as SQL Server does.

#include "../../SQLClient/ServerFixture.h"

#include "AppLogic/Catalog/CatalogReader.h"
#include "support/TdsCatalog.h"

using namespace orvek;
using namespace orvek::testing;
using namespace Qt::Literals::StringLiterals;

namespace {

// Drives CatalogReader's reads of a single object over a live connection and checks the values
// that come back together with the statements the server received. A test edits the sample catalog
// where it needs to, hands it to serve(), connects, reads through wait() and closes the
// connection. The edits come before serve(), which turns the catalog into a rule on the server.
// sent() then shows what the reads cost; its list grows over the whole session, so tests with
// several reads compare its size before and after.
class CatalogReaderTest : public ServerFixture {
protected:
    // Rules answer in the order they were added, so a rule meant to override part of the catalog
    // has to be added before this call.
    void serve(const TdsCatalog& c) { server->addRule(c.rule()); }

    // The statements the first session sent, without the login's own.
    std::vector<QString> sent() const {
        std::vector<QString> out;
        // Held in a local because the loop below walks a member of its first element; iterating
        // over a temporary's member would leave the references dangling.
        const auto sessions = server->sessions();
        // Without a session there is no element 0 to read, so the answer is an empty list.
        if (sessions.empty()) return out;
        // Just the first session is read, which suits tests that open one connection. The prefixes
        // are matched with letter case, and a test's own query starting with one of them would be
        // dropped too.
        for (const auto& r : sessions[0].requests)
            if (!r.text.startsWith(u"SET ANSI_NULLS"_s) && !r.text.startsWith(u"SELECT @@SPID"_s) &&
                !r.text.startsWith(u"set textsize"_s))
                out.push_back(r.text);
        return out;
    }

    // Runs the event loop until the coroutine finishes, so a plain test body can use its result.
    // It takes an rvalue, so the task is passed straight from the call that makes it, and T is
    // deduced from it.
    template <typename T>
    static T wait(QCoro::Task<T>&& task) {
        return QCoro::waitFor(std::move(task));
    }

    // GoogleTest builds a new fixture for each test, so one test's edits to the sample never reach
    // another.
    TdsCatalog catalog = TdsCatalog::sample();
};

} // namespace

// Reads one ordinary table with a part of each kind, then checks that the read took a fixed number
// of statements and left the session where it was.
TEST_F(CatalogReaderTest, ATableReadsEveryPartInSixStatements) {
    serve(catalog);
    auto connection = connect();
    ASSERT_TRUE(connection);
    const auto detail = wait(CatalogReader::table(*connection, u"Shop"_s, u"dbo"_s, u"Orders"_s));
    // The streamed message is evaluated only when the assertion fails, so error() is not called on
    // a successful result. The assertion is fatal because the lines after it dereference detail.
    ASSERT_TRUE(detail) << detail.error().description().toStdString();

    EXPECT_EQ(detail->schema, u"dbo"_s);
    EXPECT_EQ(detail->name, u"Orders"_s);
    EXPECT_FALSE(detail->isView);
    // Fatal as well, since the checks below index columns 0 to 5.
    ASSERT_EQ(detail->columns.size(), 6u);
    const ColumnDetail& id = detail->columns[0];
    EXPECT_EQ(id.type, u"int"_s);
    EXPECT_TRUE(id.isIdentity);
    EXPECT_FALSE(id.isNullable);
    EXPECT_EQ(id.identitySeed, 1000);
    EXPECT_EQ(id.identityIncrement, 1);
    // A column that is no identity must carry no seed, in contrast to the 1000 of the first
    // column.
    EXPECT_FALSE(detail->columns[1].identitySeed);
    EXPECT_EQ(detail->columns[2].type, u"datetime2(3)"_s);
    EXPECT_EQ(detail->columns[2].defaultName, u"DF_Orders_Date"_s);
    EXPECT_EQ(detail->columns[2].defaultDefinition, u"(sysdatetime())"_s);
    // The type is one finished text with its arguments: precision 10 and scale 2 here, a scale of
    // 3 for the datetime2 column and the word max for the last one.
    EXPECT_EQ(detail->columns[3].type, u"decimal(10,2)"_s);
    EXPECT_EQ(detail->columns[3].defaultName, u"DF_Orders_Total"_s);
    // The expression is compared in the form the catalog gives it, with its brackets and outer
    // parentheses, so any reformatting in the reader would fail here.
    EXPECT_EQ(detail->columns[4].computedDefinition, u"([Total]*(0.2))"_s);
    EXPECT_TRUE(detail->columns[4].isPersisted);
    EXPECT_EQ(detail->columns[5].type, u"nvarchar(max)"_s);
    // Both values must be absent, not merely empty: an optional holding an empty text would still
    // count as true and fail.
    for (const ColumnDetail& c : detail->columns) {
        EXPECT_FALSE(c.collation) << c.name.toStdString();
        EXPECT_FALSE(c.baseType) << c.name.toStdString();
    }

    ASSERT_TRUE(detail->primaryKey);
    // Comparing the whole struct covers the name, the kind, the flag and the column list in one
    // step.
    EXPECT_EQ(*detail->primaryKey,
              (KeyDetail{u"PK_Orders"_s, KeyDetail::Kind::primaryKey, true, {KeyColumn{u"Id"_s, false}}}));
    // SQL Server backs a primary key with an index too. A count of exactly one shows that
    // PK_Orders is not listed a second time among the plain indexes.
    ASSERT_EQ(detail->indexes.size(), 1u);
    // Key columns and included columns are kept in separate lists, each in its own order. The two
    // key columns carry different flags, so a flag that is dropped or swapped shows up. The last
    // value is the filter, absent here.
    EXPECT_EQ(detail->indexes[0],
              (IndexDetail{u"IX_Orders_Customer"_s,
                           false,
                           false,
                           {KeyColumn{u"CustomerId"_s, false}, KeyColumn{u"OrderDate"_s, true}},
                           {u"Total"_s, u"Note"_s},
                           std::nullopt}));
    ASSERT_EQ(detail->foreignKeys.size(), 1u);
    // The two actions keep the underscore spelling of the sys.foreign_keys descriptions,
    // NO_ACTION, and not the two words a script would use.
    EXPECT_EQ(detail->foreignKeys[0], (ForeignKeyDetail{u"FK_Orders_Customers"_s,
                                                        {u"CustomerId"_s},
                                                        u"dbo"_s,
                                                        u"Customers"_s,
                                                        {u"Id"_s},
                                                        u"NO_ACTION"_s,
                                                        u"NO_ACTION"_s}));
    EXPECT_EQ(detail->checks, (std::vector<CheckDetail>{{u"CK_Orders_Total"_s, u"([Total]>=(0))"_s}}));
    EXPECT_EQ(detail->triggers, (std::vector<TriggerSummary>{{u"trg_Orders_Audit"_s, true}}));

    // Three-part names under Shop; the session stays in its own database.
    const auto statements = sent();
    // The list was copied before the query further down, which sent() would count as a seventh
    // statement.
    ASSERT_EQ(statements.size(), 6u);
    for (const QString& s : statements) {
        EXPECT_TRUE(s.contains(u"[Shop].sys."_s)) << s.toStdString();
        EXPECT_FALSE(s.contains(u"USE "_s)) << s.toStdString();
    }
    EXPECT_EQ(connection->currentDatabase(), u"master"_s);
    // A connection with unread results can't start another statement, so this query also shows
    // that the reads consumed their results to the end.
    const auto after = wait(connection->query(u"SELECT @@TRANCOUNT AS n"_s));
    EXPECT_TRUE(after) << "the connection stays usable";
    QCoro::waitFor(connection->close());
}

// Covers what the Orders table lacks: names given in other letter case, an alias type, a unique
// constraint, and foreign keys over more than one column.
TEST_F(CatalogReaderTest, KeysAliasTypesAndACompositeForeignKey) {
    TdsCatalogObject& lines = *catalog.database(u"Shop"_s).object(u"dbo"_s, u"OrderLines"_s);
    // Added at the end of the list but expected first below, so the order checked there comes from
    // the names and not from the order of storage. Its two actions differ, which tells delete from
    // update.
    lines.foreignKeys.push_back({u"FK_Lines_Self"_s,
                                 {u"OrderId"_s, u"LineNo"_s},
                                 u"dbo"_s,
                                 u"OrderLines"_s,
                                 {u"OrderId"_s, u"LineNo"_s},
                                 u"SET_NULL"_s,
                                 u"CASCADE"_s});
    serve(catalog);
    auto connection = connect();
    ASSERT_TRUE(connection);
    // The lookup has to match in spite of the letter case. The result then repeats the caller's
    // spelling, DBO and customers, and not the one stored in the catalog.
    const auto customers = wait(CatalogReader::table(*connection, u"Shop"_s, u"DBO"_s, u"customers"_s));
    ASSERT_TRUE(customers) << customers.error().description().toStdString();
    EXPECT_EQ(customers->schema, u"DBO"_s) << "names as the caller passed them";
    EXPECT_EQ(customers->name, u"customers"_s);
    // An alias type appears as its bracketed two-part name, and baseType holds the system type
    // under it. For ordinary types baseType stays absent, as the Orders test checks.
    EXPECT_EQ(customers->columns[3].type, u"[dbo].[Phone]"_s);
    EXPECT_EQ(customers->columns[3].baseType, u"varchar(20)"_s);
    EXPECT_EQ(customers->columns[4].type, u"datetime2"_s);
    ASSERT_EQ(customers->uniques.size(), 1u);
    EXPECT_EQ(customers->uniques[0],
              (KeyDetail{u"UQ_Customers_Email"_s, KeyDetail::Kind::unique, false, {KeyColumn{u"Email"_s}}}));
    // The index behind the unique constraint belongs to uniques alone, just as a primary key's
    // index stays out of this list.
    EXPECT_TRUE(customers->indexes.empty());

    const auto detail = wait(CatalogReader::table(*connection, u"Shop"_s, u"dbo"_s, u"OrderLines"_s));
    ASSERT_TRUE(detail) << detail.error().description().toStdString();
    ASSERT_TRUE(detail->primaryKey);
    EXPECT_EQ(detail->primaryKey->columns,
              (std::vector<KeyColumn>{{u"OrderId"_s, false}, {u"LineNo"_s, true}}));
    ASSERT_EQ(detail->foreignKeys.size(), 2u);
    EXPECT_EQ(detail->foreignKeys[0].name, u"FK_Lines_Self"_s) << "in name order";
    // Columns and refColumns are matched by position: OrderId with OrderId, LineNo with LineNo.
    // Sorting one list without the other would pair the wrong columns.
    EXPECT_EQ(detail->foreignKeys[0].columns, (QStringList{u"OrderId"_s, u"LineNo"_s}));
    EXPECT_EQ(detail->foreignKeys[0].refColumns, (QStringList{u"OrderId"_s, u"LineNo"_s}));
    EXPECT_EQ(detail->foreignKeys[0].onDelete, u"SET_NULL"_s);
    EXPECT_EQ(detail->foreignKeys[1].onDelete, u"CASCADE"_s);
    EXPECT_EQ(detail->foreignKeys[1].onUpdate, u"NO_ACTION"_s);
    QCoro::waitFor(connection->close());
}

// What an object is decides how far the read goes. The statement counts show that parts an object
// can't have are not asked for.
TEST_F(CatalogReaderTest, ViewsSynonymsAndFunctionsStopEarly) {
    TdsCatalogObject& view = *catalog.database(u"Shop"_s).object(u"dbo"_s, u"OrderTotals"_s);
    // Replaces the view's index list, so the count of one expected below is exactly this index.
    view.indexes = {
        {u"CIX_OrderTotals"_s, TdsCatalogIndex::Kind::index, true, {{u"CustomerId"_s}}, {}, true}};
    serve(catalog);
    auto connection = connect();
    ASSERT_TRUE(connection);
    struct Case {
        QString name;
        bool isView;
        std::size_t columns;
        std::size_t indexes;
        std::size_t statements;
    };
    // Each row gives the name, isView, then the numbers of columns, indexes and statements. The
    // view goes one statement further than the other two, for its indexes; the synonym succeeds
    // with no columns at all.
    const Case cases[] = {
        {u"OrderTotals"_s, true, 2, 1, 3},
        {u"Clients"_s, false, 0, 0, 2},
        {u"OrdersOf"_s, false, 2, 0, 2},
    };
    std::size_t before = 0;
    for (const Case& c : cases) {
        const auto detail = wait(CatalogReader::table(*connection, u"Shop"_s, u"dbo"_s, c.name));
        ASSERT_TRUE(detail) << detail.error().description().toStdString();
        EXPECT_EQ(detail->isView, c.isView) << c.name.toStdString();
        EXPECT_EQ(detail->columns.size(), c.columns) << c.name.toStdString();
        EXPECT_EQ(detail->indexes.size(), c.indexes) << c.name.toStdString();
        EXPECT_FALSE(detail->primaryKey);
        EXPECT_TRUE(detail->foreignKeys.empty() && detail->checks.empty() && detail->triggers.empty());
        // The session's list keeps growing, so each case counts the difference: after the view it
        // holds 3, after the synonym 5 and after the function 7, which gives 3, 2 and 2.
        const std::size_t now = sent().size();
        EXPECT_EQ(now - before, c.statements) << c.name.toStdString();
        before = now;
    }
    QCoro::waitFor(connection->close());
}

// The schema is part of the object's identity: asking for Orders in sales must fail although dbo
// has a table of that name.
TEST_F(CatalogReaderTest, AMissingObjectIsNotFoundAndNeverFallsBackToAnotherSchema) {
    serve(catalog);
    auto connection = connect();
    ASSERT_TRUE(connection);
    const auto wrongSchema = wait(CatalogReader::table(*connection, u"Shop"_s, u"sales"_s, u"Orders"_s));
    ASSERT_FALSE(wrongSchema);
    // Fatal, because the next line dereferences what notFound() returns.
    ASSERT_TRUE(wrongSchema.error().notFound());
    EXPECT_EQ(*wrongSchema.error().notFound(), CatalogError::notFound(u"sales.Orders"_s));
    // The wording is pinned in full, including the hint at permissions: SQL Server hides the
    // metadata of objects a login has no rights on, so the two causes look the same.
    EXPECT_EQ(wrongSchema.error().description(),
              u"sales.Orders no longer exists (or this login can't see it)."_s);
    EXPECT_EQ(sent().size(), 1u) << "nothing after the lookup";

    // A missing object is an error here too, not an empty parameter list, which would look like a
    // procedure that takes none.
    const auto parameters = wait(CatalogReader::parameters(*connection, u"Shop"_s, u"dbo"_s, u"Gone"_s));
    ASSERT_FALSE(parameters);
    EXPECT_EQ(parameters.error().description(), u"dbo.Gone no longer exists (or this login can't see it)."_s);
    const auto definition = wait(CatalogReader::definition(*connection, u"Shop"_s, u"dbo"_s, u"Gone"_s));
    ASSERT_FALSE(definition);
    EXPECT_TRUE(definition.error().notFound());
    QCoro::waitFor(connection->close());
}

// The database name goes into a bracketed identifier and the object's names into string literals,
// so each needs its own doubling.
TEST_F(CatalogReaderTest, QuotesInNamesAndBracketsInTheDatabaseAreSplicedSafely) {
    TdsCatalogDatabase& odd = catalog.database(u"Sa]les"_s);
    odd.schemas = {u"dbo"_s, u"sales'eu"_s};
    TdsCatalogObject table{u"sales'eu"_s, u"O'Brien"_s};
    table.columns = {{u"Id"_s, u"bigint"_s, false}};
    // The table is copied into the list, so its columns have to be filled in before this line.
    odd.objects.push_back(table);
    serve(catalog);
    auto connection = connect();
    ASSERT_TRUE(connection);
    const auto detail = wait(CatalogReader::table(*connection, u"Sa]les"_s, u"sales'eu"_s, u"O'Brien"_s));
    ASSERT_TRUE(detail) << detail.error().description().toStdString();
    ASSERT_EQ(detail->columns.size(), 1u);
    EXPECT_EQ(detail->columns[0].type, u"bigint"_s);
    // front() refers into a temporary list, so the text is copied out before that list goes away.
    const QString lookup = sent().front();
    // Inside brackets only the closing one is doubled: Sa]les becomes [Sa]]les].
    EXPECT_TRUE(lookup.contains(u"FROM [Sa]]les].sys.objects o"_s)) << lookup.toStdString();
    // Inside a literal the quote is doubled: O'Brien becomes N'O''Brien'. Checking the end of the
    // statement shows that nothing follows the last literal.
    EXPECT_TRUE(lookup.endsWith(u"WHERE s.name = N'sales''eu' AND o.name = N'O''Brien'"_s))
        << lookup.toStdString();
    QCoro::waitFor(connection->close());
}

TEST_F(CatalogReaderTest, ServerErrorsComeBackUnchangedAndEndTheRead) {
    // A database the server doesn't have: the three-part name is invalid.
    serve(catalog);
    auto connection = connect();
    ASSERT_TRUE(connection);
    // This differs from a missing object: the server itself rejects the statement, so the caller
    // gets a SQL error with the server's number and text, not a notFound.
    const auto detail = wait(CatalogReader::table(*connection, u"Nowhere"_s, u"dbo"_s, u"Orders"_s));
    ASSERT_FALSE(detail);
    ASSERT_TRUE(detail.error().sqlError());
    EXPECT_EQ(detail.error().sqlError()->number, 208);
    EXPECT_EQ(detail.error().sqlError()->message, u"Invalid object name 'Nowhere.sys.objects'."_s);
    EXPECT_EQ(sent().size(), 1u);

    // An error in the middle of a table read: the statements after it are not sent.
    const std::int64_t orders = *catalog.objectID(u"Shop"_s, u"dbo"_s, u"Orders"_s);
    // Clearing also drops the rules the session relies on, so they are put back first. The denial
    // then goes in ahead of the catalog, which would otherwise answer the foreign key statement
    // itself.
    server->clearRules();
    addSessionRules(*server);
    // The rule matches the statement's literal text, hence the reader's own SQL builder and the
    // real object id fetched above.
    server->addRule(
        {CatalogReader::foreignKeysSQL(u"Shop"_s, orders),
         false,
         {TdsMessage{
             229, 5, 14, 1, u"The SELECT permission was denied on the object 'foreign_keys'."_s, {}}}});
    serve(catalog);
    // The failed read of Nowhere is already in the list, so the count below starts from here.
    const std::size_t before = sent().size();
    const auto denied = wait(CatalogReader::table(*connection, u"Shop"_s, u"dbo"_s, u"Orders"_s));
    ASSERT_FALSE(denied);
    ASSERT_TRUE(denied.error().sqlError());
    EXPECT_EQ(denied.error().sqlError()->number, 229);
    EXPECT_EQ(sent().size() - before, 4u) << "lookup, columns, indexes, foreign keys";
    const auto again = wait(CatalogReader::objectID(*connection, u"Shop"_s, u"dbo"_s, u"Orders"_s));
    ASSERT_TRUE(again) << "the connection stays open";
    // sys.objects.type is a char(2) column, so the expected one-letter code has no padding left.
    EXPECT_EQ(*again, (CatalogObjectID{orders, u"U"_s}));
    QCoro::waitFor(connection->close());
}

// Incomplete catalog rows must not fail the read or yield half-filled columns; what depends on
// them shrinks or goes away.
TEST_F(CatalogReaderTest, RowsWithoutTheirIdentifyingColumnsAreSkipped) {
    // A column row without a name: the column and any index on it disappear; an index all of whose
    // columns are gone is not made.
    const std::int64_t orders = *catalog.objectID(u"Shop"_s, u"dbo"_s, u"Orders"_s);
    // Overrides the answer to the column statement of this one table; the indexes and the other
    // parts still come from the sample.
    catalog.addAnswer(u"^SELECT c\\.column_id AS cid, .*WHERE c\\.object_id = "_s + QString::number(orders),
                      [](const TdsCatalog&, const QRegularExpressionMatch&, const TdsStatement&) {
                          TdsResultSet set;
                          // Three columns are all this answer has, so the reader must also cope
                          // with result columns that are missing altogether.
                          set.columns = {TdsCatalog::integer(u"cid"_s), TdsCatalog::sysname(u"name"_s),
                                         TdsCatalog::sysname(u"type"_s)};
                          // Row 1 has no name and row 3 no type, and either gap is enough to drop
                          // the column. Only CustomerId, with id 2, is left.
                          set.rows = {{qlonglong(1), QVariant(), u"int"_s},
                                      {qlonglong(2), u"CustomerId"_s, u"int"_s},
                                      {qlonglong(3), u"NoType"_s, QVariant()}};
                          return std::optional(std::vector<TdsAction>{set});
                      });
    serve(catalog);
    auto connection = connect();
    ASSERT_TRUE(connection);
    const auto detail = wait(CatalogReader::table(*connection, u"Shop"_s, u"dbo"_s, u"Orders"_s));
    ASSERT_TRUE(detail) << detail.error().description().toStdString();
    ASSERT_EQ(detail->columns.size(), 1u);
    EXPECT_EQ(detail->columns[0].name, u"CustomerId"_s);
    EXPECT_FALSE(detail->primaryKey) << "its only column was skipped";
    ASSERT_EQ(detail->indexes.size(), 1u);
    // The sample's index has CustomerId and OrderDate as keys and Total and Note included. Of
    // these just CustomerId survives, so the index stays with one key column and an empty included
    // list.
    EXPECT_EQ(detail->indexes[0].columns, (std::vector<KeyColumn>{{u"CustomerId"_s, false}}));
    EXPECT_TRUE(detail->indexes[0].included.isEmpty());
    QCoro::waitFor(connection->close());
}

// Reads parameters and source texts, including the cases where success means that there is no
// text.
TEST_F(CatalogReaderTest, ParametersAndModuleTexts) {
    serve(catalog);
    auto connection = connect();
    ASSERT_TRUE(connection);
    const auto parameters =
        wait(CatalogReader::parameters(*connection, u"Shop"_s, u"dbo"_s, u"PlaceOrder"_s));
    ASSERT_TRUE(parameters) << parameters.error().description().toStdString();
    EXPECT_EQ(*parameters, (std::vector<ParameterDetail>{{u"@CustomerId"_s, u"int"_s, false},
                                                         {u"@Note"_s, u"nvarchar(200)"_s, false},
                                                         {u"@OrderId"_s, u"int"_s, true}}));
    // SQL Server lists a scalar function's return value in sys.parameters as a nameless entry; the
    // expected list holds the declared parameter alone.
    const auto scalar = wait(CatalogReader::parameters(*connection, u"Shop"_s, u"dbo"_s, u"OrderCount"_s));
    ASSERT_TRUE(scalar);
    EXPECT_EQ(*scalar, (std::vector<ParameterDetail>{{u"@CustomerId"_s, u"int"_s, false}}));

    // The result has two levels: the outer one says whether the read succeeded, the inner one
    // whether there is a text. Hence the two assertions before the text is used.
    const auto procedure = wait(CatalogReader::definition(*connection, u"Shop"_s, u"dbo"_s, u"PlaceOrder"_s));
    ASSERT_TRUE(procedure);
    ASSERT_TRUE(*procedure);
    EXPECT_TRUE((*procedure)->startsWith(u"CREATE PROCEDURE dbo.PlaceOrder"_s));
    const auto table = wait(CatalogReader::definition(*connection, u"Shop"_s, u"dbo"_s, u"Orders"_s));
    ASSERT_TRUE(table);
    EXPECT_FALSE(*table) << "a table is no module";
    // An encrypted module exists but shows no text, so the read succeeds with nothing in it, the
    // same answer a table gives. A missing object fails instead.
    const auto encrypted = wait(CatalogReader::definition(*connection, u"Shop"_s, u"dbo"_s, u"OrderCount"_s));
    ASSERT_TRUE(encrypted);
    EXPECT_FALSE(*encrypted);
    // The trigger is found by its schema and its own name; the table it belongs to is not passed.
    const auto trigger =
        wait(CatalogReader::triggerDefinition(*connection, u"Shop"_s, u"dbo"_s, u"trg_Orders_Audit"_s));
    ASSERT_TRUE(trigger) << trigger.error().description().toStdString();
    ASSERT_TRUE(*trigger);
    EXPECT_TRUE((*trigger)->contains(u"AFTER UPDATE"_s));
    QCoro::waitFor(connection->close());
}

// Checks the test server's catalog itself: a statement wrapped in sp_executesql must be unwrapped,
// answered and recorded with the database it ran in. The whole-database tests depend on this.
TEST_F(CatalogReaderTest, TheCatalogAnswersStatementsRunInADatabaseThroughSpExecutesql) {
    const std::int64_t place = *catalog.objectID(u"Shop"_s, u"dbo"_s, u"PlaceOrder"_s);
    QString seen;
    // Answers with the database the server worked out for the statement, which makes the otherwise
    // hidden context visible as a value.
    catalog.addAnswer(u"^SELECT DB_NAME\\(\\) AS d$"_s,
                      [](const TdsCatalog&, const QRegularExpressionMatch&, const TdsStatement& statement) {
                          TdsResultSet set;
                          set.columns = {TdsCatalog::sysname(u"d"_s)};
                          set.rows = {{statement.database}};
                          return std::optional(std::vector<TdsAction>{set});
                      });
    serve(catalog);
    auto connection = connect();
    ASSERT_TRUE(connection);
    // The inner statement has to be recognized inside the literal of the EXEC for the sample to
    // supply the module's text.
    const auto wrapped = wait(connection->query(
        u"EXEC [Shop].sys.sp_executesql N'SELECT definition FROM [Shop].sys.sql_modules WHERE object_id = "_s +
        QString::number(place) + u"';"_s));
    ASSERT_TRUE(wrapped) << errorText(wrapped).toStdString();
    ASSERT_EQ(wrapped->size(), 1u);
    EXPECT_TRUE((*wrapped)[0].value(u"definition").stringValue()->contains(u"PlaceOrder"_s));

    const auto inShop = wait(connection->query(u"EXEC [Shop].sys.sp_executesql N'SELECT DB_NAME() AS d';"_s));
    ASSERT_TRUE(inShop);
    EXPECT_EQ((*inShop)[0].value(u"d"), SQLValue::fromString(u"Shop"_s));
    // The same statement sent bare answers master: the database named in the EXEC holds for that
    // call only and does not move the session.
    const auto here = wait(connection->query(u"SELECT DB_NAME() AS d"_s));
    ASSERT_TRUE(here);
    EXPECT_EQ((*here)[0].value(u"d"), SQLValue::fromString(u"master"_s));

    const auto request = server->sessions()[0].requests;
    // Searches by the inner statement, not by the text sent. The wrapped query went out before the
    // bare one, so the first match is the one that ran in Shop.
    const auto it = std::find_if(request.begin(), request.end(), [](const TdsRequest& r) {
        return r.statement == u"SELECT DB_NAME() AS d"_s;
    });
    ASSERT_NE(it, request.end());
    EXPECT_EQ(it->database, u"Shop"_s);
    QCoro::waitFor(connection->close());
}

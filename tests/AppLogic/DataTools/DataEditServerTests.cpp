// The grid edit batch and the browse statements through the real FreeTDS client, against the TDS
// test server answering as SQL Server does.

#include "../../SQLClient/ServerFixture.h"

#include "SQLKit/DataEdit/BrowseQuery.h"
#include "SQLKit/DataEdit/DataEditScript.h"

using namespace orvek;
using namespace orvek::testing;
using namespace Qt::Literals::StringLiterals;

namespace {

// Tests share one edit target and one list of changes, so the batch a test builds is the same text
// it registers with the server as a rule. After the run, batches() reads back what the server
// really received, which lets a test check the statement as sent and not just the canned answer.
class DataEditServerTest : public ServerFixture {
protected:
    static EditTarget orders() {
        return EditTarget{
            u"dbo"_s,
            u"Orders"_s,
            {{u"Id"_s, u"int"_s, false, true}, {u"Name"_s, u"nvarchar(50)"_s}, {u"Price"_s, u"money"_s}},
            {u"Id"_s},
            false};
    }
    // The order matters, because changes are numbered from 1: the update is change 1 and the
    // inserts are 2 and 3. The update's text holds a quote and comment markers to test the
    // escaping, and the last insert gives no values at all.
    static std::vector<RowChange> changes() {
        return {RowChange::update({{u"Id"_s, CellValue::ofInt(7)}, {u"Name"_s, CellValue::ofText(u"Old"_s)}},
                                  {{u"Name"_s, CellValue::ofText(u"O'Brien */ --"_s)}}),
                RowChange::insert(
                    {{u"Name"_s, CellValue::ofText(u"Zoë"_s)}, {u"Price"_s, CellValue::ofText(u"1.25"_s)}}),
                RowChange::insert({})};
    }
    // Collects requests over all sessions, in order. The two prefixes skipped belong to statements
    // that no test here sends itself, so what remains is the tests' own text.
    std::vector<QString> batches() const {
        std::vector<QString> out;
        for (const auto& s : server->sessions())
            for (const auto& r : s.requests)
                if (!r.text.startsWith(u"SET ANSI_NULLS"_s) && !r.text.startsWith(u"SELECT @@SPID"_s))
                    out.push_back(r.text);
        return out;
    }
};

} // namespace

TEST_F(DataEditServerTest, AppliedBatchReturnsTheInsertedKeysThenRereadsTheRows) {
    const QString batch = *DataEditScript::build(orders(), changes());
    TdsResultSet keys;
    // The __change column ties each new key to the change that made it: change 2 got Id 101 and
    // change 3 got 102. The update inserts nothing, so it has no row here.
    keys.columns = {{u"__change"_s, TdsType::Int, 0, 0, 0, false}, {u"Id"_s, TdsType::Int}};
    keys.rows = {{QVariant(qlonglong(2)), QVariant(qlonglong(101))},
                 {QVariant(qlonglong(3)), QVariant(qlonglong(102))}};
    // The rule is registered with trimmed text while the batch is sent as built. The check against
    // batches() at the end covers the exact text.
    addRule(batch.trimmed(), {keys});
    // Asks for one inserted row by its new key, 101, as a grid would after learning the key from
    // the batch.
    const auto reread = DataEditScript::reread(orders(), {u"Id"_s, u"Name"_s, u"Price"_s},
                                               {{{u"Id"_s, CellValue::ofInt(101)}}});
    ASSERT_TRUE(reread);
    TdsResultSet row;
    row.columns = {
        {u"Id"_s, TdsType::Int}, {u"Name"_s, TdsType::NVarChar, 100}, {u"Price"_s, TdsType::Money}};
    // The price was inserted as 1.25 and comes back as 1.2500: the stored form can differ from
    // what was typed, which is why rows are read again.
    row.rows = {{QVariant(qlonglong(101)), QVariant(u"Zoë"_s), QVariant(u"1.2500"_s)}};
    addRule(reread->trimmed(), {row});

    auto connection = connect();
    ASSERT_TRUE(connection);
    const auto result = QCoro::waitFor(connection->query(batch));
    ASSERT_TRUE(result) << errorText(result).toStdString();
    ASSERT_EQ(result->size(), 2u);
    EXPECT_EQ((*result)[0].value(u"__change"), SQLValue::fromInt(2));
    EXPECT_EQ((*result)[1].value(u"Id"), SQLValue::fromInt(102));

    const auto back = QCoro::waitFor(connection->query(*reread));
    ASSERT_TRUE(back) << errorText(back).toStdString();
    ASSERT_EQ(back->size(), 1u);
    EXPECT_EQ((*back)[0].value(u"Name"), SQLValue::fromString(u"Zoë"_s));
    QCoro::waitFor(connection->close());

    // The batch arrived whole: quotes, comment markers and accents untouched.
    const auto sent = batches();
    // Compares whole strings, so a batch that was split, trimmed or re-encoded on its way would
    // not be found.
    ASSERT_NE(std::find(sent.begin(), sent.end(), batch), sent.end());
    // The quote is doubled inside the literal, and the comment markers stay there as plain text.
    EXPECT_TRUE(batch.contains(u"N'O''Brien */ --'"_s));
}

TEST_F(DataEditServerTest, FailedBatchNamesItsChange) {
    const QString batch = *DataEditScript::build(orders(), changes());
    TdsMessage error;
    // SQL Server uses 50000 for errors raised with their own message text, so the number doesn't
    // tell which change failed. Only the text does.
    error.number = 50000;
    error.severity = 16;
    error.text =
        u"Change 2 (insert): Violation of PRIMARY KEY constraint 'PK_Orders'. Cannot insert duplicate key in "
        u"object 'dbo.Orders'. The duplicate key value is (101)."_s;
    // The answer is an error and a closing token without a result set, so the query must return an
    // error and not an empty list of rows.
    addRule(batch.trimmed(), {error, TdsDone{std::nullopt, true}});

    auto connection = connect();
    ASSERT_TRUE(connection);
    const auto result = QCoro::waitFor(connection->query(batch));
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().number, 50000);
    EXPECT_TRUE(result.error().message.contains(u"Change 2 (insert): Violation"_s))
        << result.error().message.toStdString();
    // The number is read back from the start of the message: "Change 2 (insert)" gives 2, the
    // first insert in changes().
    EXPECT_EQ(DataEditScript::failedChange(result.error().message), 2);
    QCoro::waitFor(connection->close());
}

TEST_F(DataEditServerTest, BrowsePageAndCountKeepValuesOutOfTheStatement) {
    BrowseQuery q;
    q.schema = u"dbo"_s;
    q.table = u"Orders"_s;
    q.columns = {{u"Id"_s, u"int"_s}, {u"Name"_s, u"nvarchar(50)"_s}};
    q.keyColumns = {u"Id"_s};
    // The filter value would end a string literal and start a new statement if it were pasted into
    // the SQL unescaped.
    q.filters = {BrowseFilter::make(true, u"Name"_s, BrowseOp::contains, u"'; DROP TABLE x --"_s)};
    TdsResultSet page;
    page.columns = {{u"Id"_s, TdsType::Int}, {u"Name"_s, TdsType::NVarChar, 100}};
    page.rows = {{QVariant(qlonglong(1)), QVariant(u"a'; DROP TABLE x --b"_s)}};
    // The statement is built again for the query below, so pageSQL() must give the same text each
    // time for the rule to match.
    addRule(q.pageSQL(), {page});
    TdsResultSet count;
    count.columns = {{u"count"_s, TdsType::BigInt}};
    count.rows = {{QVariant(qlonglong(1))}};
    addRule(q.countSQL(), {count});

    auto connection = connect();
    ASSERT_TRUE(connection);
    const auto rows = QCoro::waitFor(connection->query(q.pageSQL()));
    ASSERT_TRUE(rows) << errorText(rows).toStdString();
    ASSERT_EQ(rows->size(), 1u);
    const auto counted = QCoro::waitFor(connection->query(q.countSQL()));
    ASSERT_TRUE(counted) << errorText(counted).toStdString();
    EXPECT_EQ((*counted)[0].value(u"count"), SQLValue::fromInt(1));
    QCoro::waitFor(connection->close());
    // Splits the query into its text and its values. The quote in the value stays single because
    // it is never part of the text, and the percent signs around it make the LIKE pattern for
    // "contains".
    const auto [statement, values] = q.statement();
    EXPECT_FALSE(statement.contains(u"DROP"_s));
    EXPECT_EQ(values, QStringList{u"%'; DROP TABLE x --%"_s});
}

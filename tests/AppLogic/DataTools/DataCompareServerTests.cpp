// The data compare's side reads through the real FreeTDS client: every column type the compare reads
// becomes a cell value, the compare matches the rows and the sync script writes exact literals.

#include "../../SQLClient/ServerFixture.h"
#include "AppLogic/Results/GridEditModel.h"

#include "SQLKit/DataCompare/DataCompare.h"

#include "SQLKit/DataEdit/DataEditLiteral.h"

using namespace orvek;
using namespace orvek::testing;
using namespace Qt::Literals::StringLiterals;

namespace {

// Turns one value read by the client into the cell type the compare takes, kind by kind. Null
// leaves the switch and reaches the final return. A double is passed on as a bare double, without
// the exact digits it may carry, so only columns that arrive as text, such as Amount, keep all
// their digits on this path.
CellValue cell(const SQLValue& v) {
    switch (v.kind()) {
    case SQLValue::Kind::int_:
        return CellValue::ofInt(v.toInt());
    case SQLValue::Kind::double_:
        return CellValue::ofDouble(v.toDouble());
    case SQLValue::Kind::string:
        return CellValue::ofText(v.toString());
    case SQLValue::Kind::bytes:
        return CellValue::ofBytes(v.toBytes());
    case SQLValue::Kind::null:
        break;
    }
    return CellValue::null();
}

// Keeps the order of rows and columns, which the test relies on: a[0][2] is the third column of
// the read, Amount, and a[0][i] is later paired with layout->columns[i].
std::vector<CellRow> cells(const std::vector<SQLRow>& rows) {
    std::vector<CellRow> out;
    for (const SQLRow& r : rows) {
        CellRow row;
        for (const SQLValue& v : r.values)
            row.push_back(cell(v));
        out.push_back(std::move(row));
    }
    return out;
}

ColumnDetail col(const QString& name, const QString& type) {
    ColumnDetail c;
    c.name = name;
    c.type = type;
    return c;
}

// Describes both sides of the compare, so the layout pairs each column with itself. The column
// order here, in side() and in row() must stay the same, because the test addresses columns by
// position: Amount is 2, Exact 3, At 5, Clock 6 and Zoned 7.
TableDetail table() {
    TableDetail t;
    t.schema = u"dbo"_s;
    t.name = u"Prices"_s;
    t.columns = {col(u"Id"_s, u"int"_s),
                 col(u"Name"_s, u"nvarchar(40)"_s),
                 col(u"Amount"_s, u"money"_s),
                 col(u"Exact"_s, u"decimal(38,10)"_s),
                 col(u"Ratio"_s, u"float"_s),
                 col(u"At"_s, u"datetime2(7)"_s),
                 col(u"Clock"_s, u"time(7)"_s),
                 col(u"Zoned"_s, u"datetimeoffset(7)"_s),
                 col(u"Day"_s, u"date"_s),
                 col(u"Flag"_s, u"bit"_s),
                 col(u"Guid"_s, u"uniqueidentifier"_s),
                 col(u"Blob"_s, u"varbinary(16)"_s)};
    KeyDetail pk;
    // The primary key is what identifies a row: the sync script's WHERE clause is expected to name
    // Id alone.
    pk.columns = {KeyColumn{u"Id"_s, false}};
    t.primaryKey = pk;
    return t;
}

// The result set SQL Server sends for the compare's read: the converted columns arrive as text.
TdsResultSet side(std::vector<TdsRow> rows) {
    TdsResultSet set;
    // Amount, Exact, At, Clock and Zoned are text here although the table declares them as money,
    // decimal and time types. Name's length is in bytes, so nvarchar(40) gives 80.
    set.columns = {{u"Id"_s, TdsType::Int, 0, 0, 0, false},
                   {u"Name"_s, TdsType::NVarChar, 80},
                   {u"Amount"_s, TdsType::VarChar, 40},
                   {u"Exact"_s, TdsType::VarChar, 50},
                   {u"Ratio"_s, TdsType::Float},
                   {u"At"_s, TdsType::NVarChar, 80},
                   {u"Clock"_s, TdsType::NVarChar, 80},
                   {u"Zoned"_s, TdsType::NVarChar, 80},
                   {u"Day"_s, TdsType::Date},
                   {u"Flag"_s, TdsType::Bit},
                   {u"Guid"_s, TdsType::UniqueIdentifier},
                   {u"Blob"_s, TdsType::VarBinary, 16}};
    set.rows = std::move(rows);
    return set;
}

// Only the id, the two exact numbers and the timestamp vary. The other columns are the same in
// every row, so they can never show up in a list of changed columns.
TdsRow row(qlonglong id, const QString& amount, const QString& exact, const QString& at) {
    return {QVariant(id),
            QVariant(u"Zoë"_s),
            QVariant(amount),
            QVariant(exact),
            QVariant(0.1),
            QVariant(at),
            QVariant(u"23:59:59.9999999"_s),
            QVariant(u"2026-11-07 14:30:00.1234567 +05:45"_s),
            QVariant(u"2026-11-07"_s),
            QVariant(true),
            QVariant(u"6F9619FF-8B86-D011-B42D-00C04FC964FF"_s),
            QVariant(QByteArray("\x0a\xff", 2))};
}

} // namespace

using DataCompareServerTest = ServerFixture;

TEST_F(DataCompareServerTest, SideReadsFeedTheCompareAndTheSyncLiteralsWithoutLosingDigits) {
    // Both sides share this layout: it shapes the two reads, the compare and the literals, so the
    // test stops here if it can't be made.
    const auto layout = DataCompare::layout(table(), table());
    ASSERT_TRUE(layout) << layout.error().description().toStdString();
    const QString sourceRead = DataCompare::selectSQL(u"dbo"_s, u"Prices"_s, *layout, 1000000);
    // The trailing space in the name makes this statement differ from the source's. The server
    // picks its answer by statement text, so each side needs its own text to get its own rows.
    const QString targetRead = DataCompare::selectSQL(u"dbo"_s, u"Prices "_s, *layout, 1000000);
    // Values that differ only past the fifteenth digit, or in the last fraction digit of a time.
    addRule(sourceRead, {side({row(1, u"922337203685477.5807"_s, u"1234567890123456789.0123456789"_s,
                                   u"2026-11-07 14:30:00.1234567"_s),
                               row(2, u"1.0000"_s, u"2.0000000000"_s, u"2026-11-07 14:30:00.0000001"_s)})});
    // Against the source, row 1 differs by one in the last digit of Amount and of Exact, and row 2
    // only in the last digit of At.
    addRule(targetRead, {side({row(1, u"922337203685477.5806"_s, u"1234567890123456789.0123456788"_s,
                                   u"2026-11-07 14:30:00.1234567"_s),
                               row(2, u"1.0000"_s, u"2.0000000000"_s, u"2026-11-07 14:30:00.0000002"_s)})});

    auto connection = connect();
    ASSERT_TRUE(connection);
    const auto source = QCoro::waitFor(connection->query(sourceRead));
    ASSERT_TRUE(source) << errorText(source).toStdString();
    const auto target = QCoro::waitFor(connection->query(targetRead));
    ASSERT_TRUE(target) << errorText(target).toStdString();
    // The rows are already held in source and target, so the connection can close before they are
    // compared.
    QCoro::waitFor(connection->close());

    const std::vector<CellRow> a = cells(*source), b = cells(*target);
    ASSERT_EQ(a.size(), 2u);
    // Checked before the compare, so that a digit lost while reading is told apart from one lost
    // while comparing or scripting.
    EXPECT_EQ(a[0][2], CellValue::ofText(u"922337203685477.5807"_s));
    EXPECT_EQ(a[0][7], CellValue::ofText(u"2026-11-07 14:30:00.1234567 +05:45"_s));
    EXPECT_EQ(a[0][6], CellValue::ofText(u"23:59:59.9999999"_s));

    const DataComparison c = DataCompare::compare(*layout, a, b);
    ASSERT_EQ(c.differences.size(), 2u);
    // The numbers are positions in the layout: 2 and 3 are Amount and Exact of row 1, and 5 below
    // is At of row 2. Equal columns such as Name and Ratio must not be listed.
    EXPECT_EQ(c.differences[0].changed, (std::vector<int>{2, 3}));
    EXPECT_EQ(c.differences[1].changed, std::vector<int>{5});

    const auto script =
        DataCompare::syncScript(c, {DataDifference::Kind::different}, u"dbo"_s, u"Prices"_s, u"SRV"_s,
                                u"Sales"_s, QDateTime(QDate(2026, 11, 7), QTime(0, 0), Qt::UTC));
    ASSERT_TRUE(script);
    // The update carries the source's values, 5807 and not the target's 5806, sets just the
    // changed columns and finds the row by its key.
    EXPECT_TRUE(
        script->contains(u"SET [Amount] = 922337203685477.5807, [Exact] = 1234567890123456789.0123456789 "
                         u"WHERE [Id] = 1;"_s))
        << script->toStdString();
    // The space between date and time becomes a T in the literal, and the last digit is the
    // source's 1, not the target's 2.
    EXPECT_TRUE(script->contains(u"SET [At] = '2026-11-07T14:30:00.0000001' WHERE [Id] = 2;"_s));

    // Every column type of the read turns into a literal the sync script can write.
    for (size_t i = 0; i < layout->columns.size(); ++i) {
        // The literal's form depends on the column's family as well as the cell, since a text cell
        // may stand for a number, a time or a name.
        const auto literal = DataEditLiteral::literal(a[0][i], layout->columns[i].family());
        EXPECT_TRUE(literal) << layout->columns[i].name.toStdString() << ": "
                             << literal.error().message.toStdString();
    }
    // The space before the offset goes too: "14:30:00.1234567 +05:45" is written as
    // "T14:30:00.1234567+05:45".
    EXPECT_EQ(*DataEditLiteral::literal(a[0][7], layout->columns[7].family()),
              u"'2026-11-07T14:30:00.1234567+05:45'"_s);
    EXPECT_EQ(*DataEditLiteral::literal(a[0][6], layout->columns[6].family()), u"'23:59:59.9999999'"_s);
}

TEST_F(DataCompareServerTest, NativeExactNumbersKeepTheirDigitsBesideTheirDouble) {
    // Here the columns arrive in their native money and decimal types, not converted to text by
    // the read as in the test above.
    TdsResultSet set;
    set.columns = {{u"m"_s, TdsType::Money}, {u"d"_s, TdsType::Decimal, 0, 38, 4}};
    // Doubles of this size are 0.125 apart, so .5807 and .5806 both round to .625 and can't be
    // told apart as doubles.
    set.rows = {{QVariant(u"922337203685477.5807"_s), QVariant(u"922337203685477.5806"_s)}};
    addRule(u"SELECT m, d"_s, {set});
    auto connection = connect();
    ASSERT_TRUE(connection);
    const auto rows = QCoro::waitFor(connection->query(u"SELECT m, d"_s));
    ASSERT_TRUE(rows) << errorText(rows).toStdString();
    QCoro::waitFor(connection->close());
    // Both hold the same double, yet each keeps its own digits, so the two never look identical.
    ASSERT_EQ((*rows)[0].values[0].kind(), SQLValue::Kind::double_);
    EXPECT_EQ((*rows)[0].values[0].toDouble(), (*rows)[0].values[1].toDouble());
    // Equality of two values must therefore look at the digits as well as the double.
    EXPECT_NE((*rows)[0].values[0], (*rows)[0].values[1]);
    // The grid's conversion yields the exact digits as text, unlike cell() above, which would
    // yield the rounded double.
    EXPECT_EQ(GridEditModel::cellValue((*rows)[0].values[0]), CellValue::ofText(u"922337203685477.5807"_s));
    EXPECT_EQ(*DataEditLiteral::literal(GridEditModel::cellValue((*rows)[0].values[1]), u"decimal(38,4)"),
              u"922337203685477.5806"_s);
    // A bare double is refused by a sync script rather than rounded.
    EXPECT_FALSE(DataEditLiteral::literal(CellValue::ofDouble((*rows)[0].values[0].toDouble()), u"money"));
}

// Values as the server holds them, from the wire to what the grid shows, copies and exports: a run
// through the real FreeTDS client against the TDS test server.

#include "RunServer.h"

#include "AppLogic/Results/GridCellSelection.h"
#include "AppLogic/Results/GridEditModel.h"
#include "AppLogic/Results/ResultTableModel.h"
#include "AppLogic/Results/SQLDateText.h"
#include "SQLKit/DataEdit/DataEditLiteral.h"

#include <QMimeData>

using namespace Qt::Literals::StringLiterals;

namespace orvek::testing {
namespace {

class QueryRunValues : public RunServerTest {};

struct Sent {
    TdsColumn column;
    QVariant value;
    QString shown;
};

// Exact numbers at their scale and every date and time type, with the texts the grid shows.
std::vector<Sent> valuesOfEveryKind() {
    return {
        {{u"big"_s, TdsType::Decimal, 0, 38, 10},
         u"12345678901234567890.1234567890"_s,
         u"12345678901234567890.1234567890"_s},
        {{u"low"_s, TdsType::Decimal, 0, 38, 10},
         u"-99999999999999999999.9999999999"_s,
         u"-99999999999999999999.9999999999"_s},
        {{u"scaled"_s, TdsType::Numeric, 0, 10, 2}, u"-12.5"_s, u"-12.50"_s},
        {{u"tiny"_s, TdsType::Decimal, 0, 20, 10}, u"0.0000000001"_s, u"0.0000000001"_s},
        {{u"most"_s, TdsType::Money}, u"922337203685477.5807"_s, u"922337203685477.5807"_s},
        {{u"least"_s, TdsType::Money}, u"-922337203685477.5808"_s, u"-922337203685477.5808"_s},
        {{u"small"_s, TdsType::Money, 4}, u"12.5"_s, u"12.5000"_s},
        {{u"day"_s, TdsType::Date}, u"2023-01-01"_s, u"2023-01-01"_s},
        {{u"first"_s, TdsType::Date}, u"0001-01-01"_s, u"0001-01-01"_s},
        {{u"clock"_s, TdsType::Time, 0, 0, 7}, u"08:15:00.1234567"_s, u"08:15:00.1234567"_s},
        {{u"at"_s, TdsType::DateTime}, u"2023-01-03T08:15:00"_s, u"2023-01-03 08:15:00.000"_s},
        {{u"minute"_s, TdsType::SmallDateTime}, u"2023-01-03T08:15:00"_s, u"2023-01-03 08:15:00"_s},
        {{u"at2"_s, TdsType::DateTime2, 0, 3, 3}, u"2023-01-03T08:15:00.5"_s, u"2023-01-03 08:15:00.500"_s},
        {{u"zoned"_s, TdsType::DateTimeOffset, 0, 0, 7},
         u"2023-01-03T08:15:00.1234567+02:00"_s,
         u"2023-01-03 08:15:00.1234567 +02:00"_s},
    };
}

TEST_F(QueryRunValues, GridCopyAndExportTextsAreTheServersValues) {
    const std::vector<Sent> sent = valuesOfEveryKind();
    TdsResultSet set;
    TdsRow row;
    for (const Sent& s : sent) {
        set.columns.push_back(s.column);
        row.push_back(s.value);
    }
    set.rows = {row};
    addRule(u"SELECT * FROM dbo.Ledger"_s, {set});
    auto model = makeModel();
    runScript(*model, u"SELECT * FROM dbo.Ledger"_s);
    ASSERT_EQ(model->results().size(), 1u);
    const ResultSetModel& result = model->results()[0];
    ASSERT_EQ(result.rows.size(), 1u);

    ResultTableModel table;
    table.setSource(model.get(), 0);
    ASSERT_EQ(table.columnCount(), int(sent.size()));
    QStringList shown;
    for (std::size_t i = 0; i < sent.size(); ++i) {
        EXPECT_EQ(table.data(table.index(0, int(i))).toString(), sent[i].shown)
            << sent[i].column.name.toStdString();
        shown.append(sent[i].shown);
    }

    // The clipboard's tab-separated block and the CSV, JSON and INSERT texts carry the same digits.
    GridCellSelection all(1, std::int64_t(sent.size()));
    all.selectAll();
    const auto mime = table.copy(all, false);
    EXPECT_EQ(mime->text(), shown.join(u'\t'));
    const QString csv = ResultCopy::csv(result.columns, result.rows);
    for (const Sent& s : sent) {
        const bool number = s.column.type == TdsType::Decimal || s.column.type == TdsType::Numeric ||
                            s.column.type == TdsType::Money;
        EXPECT_TRUE(csv.contains(number ? s.shown : u'"' + s.shown + u'"')) << s.shown.toStdString();
    }
    const QString json = ResultCopy::json(result.columns, result.rows);
    EXPECT_TRUE(json.contains(u"\"big\": 12345678901234567890.1234567890"_s)) << json.toStdString();
    EXPECT_TRUE(json.contains(u"\"scaled\": -12.50"_s)) << json.toStdString();
    EXPECT_TRUE(json.contains(u"\"tiny\": 0.0000000001"_s)) << json.toStdString();
    EXPECT_TRUE(json.contains(u"\"zoned\": \"2023-01-03 08:15:00.1234567 +02:00\""_s)) << json.toStdString();
    // Spreadsheet date cells read the date texts by the column's type; a datetimeoffset, whose offset
    // a spreadsheet date cannot hold, and a day before the spreadsheet's first stay text.
    QStringList dateCells;
    for (std::size_t i = 0; i < sent.size(); ++i) {
        const auto kind = XLSXDate::kind(result.columns[i].typeName);
        const auto parsed = SQLDateText::parse(sent[i].shown.toUtf8());
        if (kind && parsed && XLSXDate::serial(*kind, *parsed)) dateCells.append(result.columns[i].name);
    }
    EXPECT_EQ(dateCells, (QStringList{u"day"_s, u"clock"_s, u"at"_s, u"minute"_s, u"at2"_s}));
    const QString inserts = ResultCopy::inserts(u"t"_s, result.columns, result.rows);
    EXPECT_TRUE(
        inserts.contains(u"(12345678901234567890.1234567890, -99999999999999999999.9999999999, -12.50, "
                         u"0.0000000001, 922337203685477.5807, -922337203685477.5808, 12.5000, "
                         u"N'2023-01-01', N'0001-01-01'"_s))
        << inserts.toStdString();
}

// A row is found again by the literal of each value as it arrived: the exact digits of a decimal
// or money key, and each date and time at its full precision, its offset kept.
TEST_F(QueryRunValues, EditKeysAreTheValuesAsTheServerHoldsThem) {
    const std::vector<Sent> sent = valuesOfEveryKind();
    const QString types[] = {u"decimal(38,10)"_s, u"decimal(38,10)"_s,
                             u"numeric(10,2)"_s,  u"decimal(20,10)"_s,
                             u"money"_s,          u"money"_s,
                             u"smallmoney"_s,     u"date"_s,
                             u"date"_s,           u"time(7)"_s,
                             u"datetime"_s,       u"smalldatetime"_s,
                             u"datetime2(3)"_s,   u"datetimeoffset(7)"_s};
    ASSERT_EQ(std::size(types), sent.size());
    TdsResultSet set;
    TdsRow row;
    for (const Sent& s : sent) {
        set.columns.push_back(s.column);
        row.push_back(s.value);
    }
    set.rows = {row};
    addRule(u"SELECT * FROM dbo.Ledger"_s, {set});
    auto model = makeModel();
    runScript(*model, u"SELECT * FROM dbo.Ledger"_s);
    ASSERT_EQ(model->results().size(), 1u);
    const auto& values = model->results()[0].rows[0];
    QStringList conditions;
    for (std::size_t i = 0; i < sent.size(); ++i) {
        const auto condition =
            DataEditLiteral::match(u"[c]"_s, GridEditModel::cellValue(values[i]), types[i]);
        ASSERT_TRUE(condition) << types[i].toStdString() << ": " << condition.error().message.toStdString();
        conditions.append(*condition);
    }
    EXPECT_EQ(conditions, (QStringList{
                              u"[c] = 12345678901234567890.1234567890"_s,
                              u"[c] = -99999999999999999999.9999999999"_s,
                              u"[c] = -12.50"_s,
                              u"[c] = 0.0000000001"_s,
                              u"[c] = 922337203685477.5807"_s,
                              u"[c] = -922337203685477.5808"_s,
                              u"[c] = 12.5000"_s,
                              u"[c] = '20230101'"_s, // the form every language setting reads
                              u"[c] = '00010101'"_s,
                              u"[c] = '08:15:00.1234567'"_s,
                              u"[c] = '2023-01-03T08:15:00.000'"_s,
                              u"[c] = '2023-01-03T08:15:00'"_s,
                              u"[c] = '2023-01-03T08:15:00.500'"_s,
                              u"[c] = '2023-01-03T08:15:00.1234567+02:00'"_s,
                          }));
}

// Date columns sort by the day, not by their text, and a datetimeoffset column by its moment.
TEST_F(QueryRunValues, DateColumnsSortByTheirMoment) {
    TdsResultSet set;
    set.columns = {{u"day"_s, TdsType::Date}, {u"zoned"_s, TdsType::DateTimeOffset, 0, 0, 7}};
    set.rows = {{u"2023-12-01"_s, u"2023-01-03T08:15:00+02:00"_s},
                {u"2023-04-01"_s, u"2023-01-03T07:00:00+00:00"_s},
                {QVariant(), u"2023-01-02T23:30:00-08:00"_s},
                {u"0001-01-01"_s, u"2023-01-03T06:59:59.9999999Z"_s},
                {u"2023-08-01"_s, QVariant()}};
    addRule(u"SELECT day, zoned FROM dbo.Visits"_s, {set});
    auto model = makeModel();
    runScript(*model, u"SELECT day, zoned FROM dbo.Visits"_s);
    ASSERT_EQ(model->results().size(), 1u);
    ResultTableModel table;
    table.setSource(model.get(), 0);
    const auto column = [&](int c) {
        QStringList out;
        for (int r = 0; r < table.rowCount(); ++r)
            out.append(table.data(table.index(r, c)).toString());
        return out;
    };
    table.sort(0, Qt::AscendingOrder);
    EXPECT_EQ(column(0),
              (QStringList{u"NULL"_s, u"0001-01-01"_s, u"2023-04-01"_s, u"2023-08-01"_s, u"2023-12-01"_s}));
    table.sort(1, Qt::AscendingOrder);
    EXPECT_EQ(column(1),
              (QStringList{u"NULL"_s, u"2023-01-03 08:15:00.0000000 +02:00"_s,
                           u"2023-01-03 06:59:59.9999999 +00:00"_s, u"2023-01-03 07:00:00.0000000 +00:00"_s,
                           u"2023-01-02 23:30:00.0000000 -08:00"_s}));
}

} // namespace
} // namespace orvek::testing

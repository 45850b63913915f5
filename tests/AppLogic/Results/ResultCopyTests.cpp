#include "AppLogic/Results/ResultCopy.h"
#include "ResultTestValues.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>
#include <limits>

using namespace orvek;
using namespace orvek::testing;

namespace {
std::vector<ResultColumn> cols(std::initializer_list<const char*> names) {
    std::vector<ResultColumn> out;
    for (const char* n : names)
        out.push_back({QString::fromUtf8(n), QStringLiteral("int")});
    return out;
}
} // namespace

TEST(ResultCopy, CellTextPerValue) {
    struct Case {
        SQLValue value;
        const char* text;
    };
    const Case cases[] = {
        {I(-42), "-42"},
        {I(std::numeric_limits<std::int64_t>::min()), "-9223372036854775808"},
        {D(3.0), "3"},
        {D(-0.0), "0"},
        {D(3.5), "3.5"},
        {D(0.1), "0.1"},
        {D(999999999999999.0), "999999999999999"},
        {D(1e15), "1e+15"},
        {D(-2.5e-7), "-2.5e-07"},
        {S("  as is\t"), "  as is\t"},
        {B(QByteArray("\x00\xab\x0f", 3)), "0x00AB0F"},
        {B(QByteArray()), "0x"},
        {N, "NULL"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ResultCopy::text(c.value), Q(c.text)) << c.text;
    QByteArray utf8;
    for (const Case& c : cases)
        ResultCopy::appendUtf8(c.value, utf8);
    QByteArray expected;
    for (const Case& c : cases)
        expected += c.text;
    EXPECT_EQ(utf8, expected);
}

// Decimals and money keep the server's digits in every text: the cell, the clipboard formats and
// the export texts, never a double's rounding or exponent.
TEST(ResultCopy, ExactNumbersKeepTheirDigitsInEveryFormat) {
    const char* digits[] = {"12345678901234567890.1234567890",
                            "-99999999999999999999.9999999999",
                            "922337203685477.5807",
                            "-922337203685477.5808",
                            "0.0000000001",
                            "-12.50",
                            "-0.00000000000000000000000000000000000001",
                            "0.00"};
    for (const char* d : digits) {
        EXPECT_EQ(ResultCopy::text(X(d)), Q(d));
        QByteArray utf8;
        ResultCopy::appendUtf8(X(d), utf8);
        EXPECT_EQ(utf8, QByteArray(d));
    }
    const auto columns = cols({"d", "m", "s"});
    const ResultRows rows = {{X("12345678901234567890.1234567890"), X("922337203685477.5807"), X("-12.50")}};
    EXPECT_EQ(ResultCopy::tsv(columns, rows, false),
              Q("12345678901234567890.1234567890\t922337203685477.5807\t-12.50"));
    EXPECT_EQ(ResultCopy::csv(columns, rows),
              Q("d,m,s\r\n12345678901234567890.1234567890,922337203685477.5807,-12.50\r\n"));
    QByteArray csv;
    ResultCopy::appendCsvUtf8(columns, rows, csv);
    EXPECT_EQ(QString::fromUtf8(csv), ResultCopy::csv(columns, rows));
    const QString json = ResultCopy::json(columns, rows);
    EXPECT_TRUE(json.contains(Q("\"d\": 12345678901234567890.1234567890"))) << json.toStdString();
    EXPECT_TRUE(json.contains(Q("\"m\": 922337203685477.5807"))) << json.toStdString();
    EXPECT_TRUE(json.contains(Q("\"s\": -12.50"))) << json.toStdString();
    EXPECT_EQ(
        ResultCopy::inserts(Q("t"), columns, rows),
        Q("INSERT INTO t ([d], [m], [s]) VALUES (12345678901234567890.1234567890, 922337203685477.5807, "
          "-12.50);"));
    ResultRowRefs refs = {{&rows[0][0], &rows[0][2]}};
    EXPECT_EQ(ResultCopy::html(cols({"d", "s"}), refs, false),
              Q("<table><tr><td>12345678901234567890.1234567890</td><td>-12.50</td></tr></table>"));
}

// The JSON text of each kind of value: numbers as numbers (exact ones with their digits), texts
// escaped, NaN and infinities as null.
TEST(ResultCopy, JsonValueTexts) {
    struct Case {
        SQLValue value;
        const char* json;
    };
    const Case cases[] = {
        {I(-42), "-42"},
        {D(1.5), "1.5"},
        {D(std::nan("")), "null"},
        {D(-std::numeric_limits<double>::infinity()), "null"},
        {X("0.0000000001"), "0.0000000001"},
        {X("-12.50"), "-12.50"},
        {S("a\"b\\c\n\t\x01/\u00e9"), "\"a\\\"b\\\\c\\n\\t\\u0001/\u00e9\""},
        {S("2023-01-03 08:15:00.1234567 +02:00"), "\"2023-01-03 08:15:00.1234567 +02:00\""},
        {B(QByteArray("\xff", 1)), "\"0xFF\""},
        {N, "null"},
    };
    for (const Case& c : cases) {
        QString out;
        ResultCopy::appendJsonValue(out, c.value);
        EXPECT_EQ(out, Q(c.json)) << c.json;
    }
}

TEST(ResultCopy, CsvFieldsQuoteEveryStringAndGuardFormulaStarts) {
    struct Case {
        const char* in;
        const char* out;
    };
    const Case cases[] = {
        {"abc", "\"abc\""},
        {"", "\"\""},
        {"=SUM(A1)", "\"'=SUM(A1)\""},
        {"  -5", "\"'  -5\""},
        {"+1", "\"'+1\""},
        {"@x", "\"'@x\""},
        {"\tx", "\"'\tx\""},
        {"\rx", "\"'\rx\""},
        {"\r\nabc", "\"\r\nabc\""},          // a Windows line break is white space
        {" \xc2\xa0=1", "\"' \xc2\xa0=1\""}, // no-break space is white space too
        {"a\"b", "\"a\"\"b\""},
        {"   ", "\"   \""},
        {"5-3", "\"5-3\""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ResultCopy::csvText(Q(c.in)), Q(c.out)) << c.in;
        QByteArray utf8; // the export's road, straight into UTF-8
        ResultCopy::appendCsvField(utf8, Q(c.in));
        EXPECT_EQ(utf8, QByteArray(c.out)) << c.in;
    }
}

TEST(ResultCopy, CsvRowsHeaderAndLineEnds) {
    const auto columns = cols({"id", "a,b", "say \"hi\"", "l\nf", "c\rr", "plain"});
    const ResultRows rows = {{I(1), D(2.5), S("x"), B(QByteArray("\x01", 1)), N, S("=1")}, {I(2)}};
    EXPECT_EQ(ResultCopy::csv(columns, rows), Q("id,\"a,b\",\"say \"\"hi\"\"\",\"l\nf\",\"c\rr\",plain\r\n"
                                                "1,2.5,\"x\",0x01,,\"'=1\"\r\n"
                                                "2\r\n"));
    EXPECT_EQ(ResultCopy::csv(cols({"a"}), ResultRows{}), Q("a\r\n"));
    QByteArray utf8;
    ResultCopy::appendCsvUtf8(columns, rows, utf8);
    EXPECT_EQ(QString::fromUtf8(utf8), ResultCopy::csv(columns, rows));
}

TEST(ResultCopy, TabSeparatedKeepsPlacesAndWritesNull) {
    const auto columns = cols({"a\tb", "c"});
    const ResultRows rows = {{S("x\ty\nz\r"), N, D(3.0)}, {}};
    EXPECT_EQ(ResultCopy::tsv(columns, rows, true), Q("a b\tc\nx y z \tNULL\t3\n"));
    EXPECT_EQ(ResultCopy::tsv(columns, rows, false), Q("x y z \tNULL\t3\n"));
    EXPECT_EQ(ResultCopy::tsv(columns, ResultRows{}, false), QString());
}

TEST(ResultCopy, TabSeparatedValuesNeverBreakTheirRow) {
    // Every kind of line break inside a value becomes one space, so each row stays one line.
    const std::pair<const char*, const char*> cases[] = {
        {"a\rb", "a b"},      {"a\r\nb", "a b"}, {"a\n\rb", "a  b"}, {"\r\n\r\n", "  "},
        {"a\tb\nc", "a b c"}, {"end\r", "end "}, {"plain", "plain"},
    };
    for (auto [value, cell] : cases) {
        const QString text =
            ResultCopy::tsv(cols({"v", "n"}), ResultRows{{S(value), I(1)}, {S(value), I(2)}}, false);
        EXPECT_EQ(text, Q(cell) + Q("\t1\n") + Q(cell) + Q("\t2")) << value;
        EXPECT_FALSE(text.contains(u'\r')) << value;
    }
}

TEST(ResultCopy, TabSeparatedHeaderNamesNeverBreakTheirLine) {
    // A column name holding a tab or a line break of any kind is written as the cells are, so the
    // header stays one line with one field a column.
    const auto columns = cols({"a\tb", "l\nf", "c\r\nr", "e\r", "plain"});
    const ResultRows rows = {{I(1), I(2), I(3), I(4), I(5)}};
    EXPECT_EQ(ResultCopy::tsv(columns, rows, true), Q("a b\tl f\tc r\te \tplain\n1\t2\t3\t4\t5"));
    const SQLValue one = I(1);
    const ResultRowRefs refs = {{&one, &one, &one, &one, &one}};
    EXPECT_EQ(ResultCopy::tsv(columns, refs, true), Q("a b\tl f\tc r\te \tplain\n1\t1\t1\t1\t1"));
}

TEST(ResultCopy, JsonKeepsEveryColumnInColumnOrder) {
    // "id" comes back as "ID" and a column is already named as the first suffix would be; an
    // expression has no name. Every value keeps a key of its own, in column order, by the rule of
    // the INSERT copy's column list.
    const auto columns = cols({"b", "id", "ID", "id_2", "", "path"});
    const ResultRows rows = {
        {I(9007199254740993), S("x/y \"q\"\n\x01"), D(1.5), D(3.0), N, B(QByteArray("\xff", 1))}, {N}};
    const QString json = ResultCopy::json(columns, rows);
    EXPECT_EQ(json, Q("[\n"
                      "    {\n"
                      "        \"b\": 9007199254740993,\n"
                      "        \"id\": \"x/y \\\"q\\\"\\n\\u0001\",\n"
                      "        \"ID_3\": 1.5,\n"
                      "        \"id_2\": 3,\n"
                      "        \"Column5\": null,\n"
                      "        \"path\": \"0xFF\"\n"
                      "    },\n"
                      "    {\n"
                      "        \"b\": null\n"
                      "    }\n"
                      "]"));
    // A reader nobody here wrote takes it, with six members in the first object.
    QJsonParseError error{};
    const QJsonDocument parsed = QJsonDocument::fromJson(json.toUtf8(), &error);
    ASSERT_EQ(error.error, QJsonParseError::NoError) << error.errorString().toStdString();
    EXPECT_EQ(parsed.array().at(0).toObject().size(), 6);
    EXPECT_EQ(parsed.array().at(0).toObject().value(Q("id")).toString(), Q("x/y \"q\"\n\x01"));
    EXPECT_EQ(ResultCopy::json(columns, ResultRows{}), Q("[\n]"));
    EXPECT_EQ(ResultCopy::json(cols({"a"}), ResultRows{{}}), Q("[\n    {\n    }\n]"));
    EXPECT_TRUE(ResultCopy::json(cols({"x"}), ResultRows{{D(1e20)}}).contains(Q("\"x\": 1e+20")));
    const QString big = ResultCopy::json(cols({"n"}), {{I(9007199254740993)}});
    EXPECT_TRUE(big.contains(Q("9007199254740993"))) << big.toStdString();
}

TEST(ResultCopy, InsertStatements) {
    const auto columns = cols({"id", "na]me", "v"});
    const ResultRows rows = {{I(1), S("O'Brien"), B(QByteArray())}, {D(2.0), N}};
    EXPECT_EQ(ResultCopy::inserts(Q("#tmp x"), columns, rows),
              Q("INSERT INTO #tmp x ([id], [na]]me], [v]) VALUES (1, N'O''Brien', 0x);\n"
                "INSERT INTO #tmp x ([id], [na]]me], [v]) VALUES (2, NULL);"));
    EXPECT_EQ(ResultCopy::inserts(Q("t"), columns, ResultRows{}), QString());
}

TEST(ResultCopy, InsertStatementsNameUnnamedColumns) {
    // An unnamed column ([] is refused by the server) is named by its position, clear of real names.
    struct Case {
        std::vector<const char*> names;
        const char* list;
    };
    const Case cases[] = {
        {{"id", ""}, "[id], [Column2]"},
        {{"", ""}, "[Column1], [Column2]"},
        {{"", "column1"}, "[Column1_2], [column1]"},
        {{"", "Column1", "Column1_2"}, "[Column1_3], [Column1], [Column1_2]"},
        {{" "}, "[ ]"},
    };
    for (const Case& c : cases) {
        std::vector<ResultColumn> columns;
        for (const char* name : c.names)
            columns.push_back({Q(name), Q("int")});
        ResultRow row(columns.size(), I(1));
        QString values;
        for (size_t i = 0; i < columns.size(); ++i)
            values += (i ? Q(", ") : QString()) + Q("1");
        EXPECT_EQ(ResultCopy::inserts(Q("[TableName]"), columns, ResultRows{row}),
                  Q("INSERT INTO [TableName] (") + Q(c.list) + Q(") VALUES (") + values + Q(");"))
            << c.list;
    }
}

TEST(ResultCopy, OneColumnAsLines) {
    const ResultRows rows = {{I(1), S("a\tb\r\nc\nd\re")}, {I(2)}, {I(3), N}};
    EXPECT_EQ(ResultCopy::column(1, rows), Q("a b c d e\n\nNULL"));
    EXPECT_EQ(ResultCopy::column(5, rows), QString());
    EXPECT_EQ(ResultCopy::column(-1, rows), QString());
}

TEST(ResultCopy, PrettyReindentsDocumentsOnly) {
    EXPECT_NE(ResultCopy::pretty(Q("  [1,{\"a\":2}]")), Q("  [1,{\"a\":2}]"));
    EXPECT_TRUE(ResultCopy::pretty(Q("  [1,{\"a\":2}]")).contains(u'\n'));
    EXPECT_EQ(ResultCopy::pretty(Q("[not json")), Q("[not json"));
    EXPECT_TRUE(ResultCopy::pretty(Q("<a><b/></a>")).contains(u'\n'));
    EXPECT_EQ(ResultCopy::pretty(Q(" plain ")), Q(" plain "));
}

TEST(ResultCopy, BlockMapsDisplayColumnsAndFillsGapsWithEmptyText) {
    const auto columns = cols({"a", "b", "c"});
    const ResultRows rows = {{I(0), I(1), I(2)}, {I(10), I(11)}, {I(20), I(21), I(22)}};
    GridCellSelection s(3, 4);
    s.click({0, 0}, false, false);
    s.click({2, 2}, false, true);
    s.click({1, 3}, false, true);
    // Display column d shows model column 2 - d; display column 3 has no model column.
    const auto block = ResultCopy::block(s, columns, rows, [](std::int64_t d) { return d == 3 ? 7 : 2 - d; });
    ASSERT_EQ(block.columns.size(), 2u);
    EXPECT_EQ(block.columns[0].name, Q("c"));
    EXPECT_EQ(block.columns[1].name, Q("a"));
    ASSERT_EQ(block.rows.size(), 3u);
    EXPECT_EQ(*block.rows[0][0], I(2));
    EXPECT_EQ(*block.rows[0][1], S(""));
    EXPECT_EQ(*block.rows[1][2], N) << "no model column: NULL";
    EXPECT_EQ(*block.rows[2][1], I(20));
    EXPECT_EQ(&*block.rows[2][1], &rows[2][0]) << "cells refer to the result's values";
    EXPECT_EQ(ResultCopy::tsv(block.columns, block.rows, false), Q("2\t\t\n\t\tNULL\n\t20\t"));
}

TEST(ResultCopy, HtmlEscapesEveryText) {
    const SQLValue a = S("<b>&\"x\"</b>"), b = N;
    const ResultRowRefs rows = {{&a, &b}};
    EXPECT_EQ(ResultCopy::html(cols({"a<", "b"}), rows, true),
              Q("<table><tr><th>a&lt;</th><th>b</th></tr>"
                "<tr><td>&lt;b&gt;&amp;&quot;x&quot;&lt;/b&gt;</td><td>NULL</td></tr></table>"));
}

TEST(ResultCopy, CsvFieldAsUtf8MatchesTheText) {
    for (const char* text :
         {"abc", "", "=1", "  -5", "a\"b\"", "\xc3\xa9t\xc3\xa9 \xe4\xb8\x80 \xf0\x9f\x98\x80", "\t"}) {
        QByteArray out("x");
        ResultCopy::appendCsvField(out, Q(text));
        EXPECT_EQ(out, "x" + ResultCopy::csvText(Q(text)).toUtf8()) << text;
    }
    QByteArray lone;
    ResultCopy::appendCsvField(lone, QString(QChar(0xD800)));
    EXPECT_EQ(lone, "\"\xef\xbf\xbd\"");
}

#include "../Query/RunServer.h"
#include "AppLogic/Results/ResultAnalysis.h"
#include "AppLogic/Results/ResultTableModel.h"
#include "ResultTestValues.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

using namespace orvek;
using namespace orvek::testing;

namespace {
ResultSetModel base(std::int64_t id, int rows) {
    ResultSetModel r;
    r.id = id;
    r.columns = {{QStringLiteral("name"), QStringLiteral("nvarchar")},
                 {QStringLiteral("n"), QStringLiteral("int")}};
    for (int i = 0; i < rows; ++i)
        r.rows.push_back({S(i % 2 ? "odd" : "even"), I(i)});
    r.totalRows = rows;
    return r;
}
} // namespace

TEST(ResultAnalysis, ValueConversionsRoundTrip) {
    for (const SQLValue& v :
         {I(-3), SQLValue::fromDouble(2.5), S("x"), SQLValue::fromBytes("ab"), SQLValue()})
        EXPECT_EQ(toSQLValue(toCell(v)), v);
    EXPECT_EQ(toCell(S("t")), CellValue::ofText(QStringLiteral("t")));
}

TEST(ResultAnalysis, TitlesColumnsAndCells) {
    ResultSetModel r = base(2, 10);
    r.rows[3] = {S("short")};
    EXPECT_EQ(ResultAnalysis::tabTitle(r, 1), QStringLiteral("Result"));
    EXPECT_EQ(ResultAnalysis::tabTitle(r, 4), QStringLiteral("Result 3"));
    r.title = QStringLiteral("Grouped by name");
    EXPECT_EQ(ResultAnalysis::tabTitle(r, 4), QStringLiteral("Grouped by name"));
    EXPECT_EQ(ResultAnalysis::namedColumns(r)[1],
              (DerivedColumn{QStringLiteral("n"), QStringLiteral("int")}));
    EXPECT_EQ(ResultAnalysis::cells(r, 1, {5, -1, 99}), std::vector<CellValue>{CellValue::ofInt(5)});
    EXPECT_EQ(ResultAnalysis::cells(r, 1, {3, 5, 5}),
              (std::vector<CellValue>{CellValue::null(), CellValue::ofInt(5), CellValue::ofInt(5)}));
    EXPECT_TRUE(ResultAnalysis::cells(r, 2).empty());
    EXPECT_EQ(ResultAnalysis::cells(r, 1).size(), 10u);
    EXPECT_EQ(ResultAnalysis::summary(r, 1).nulls, 1);
    EXPECT_TRUE(ResultAnalysis::dataBarScale(r, 1).has_value());
}

// A decimal column's sum, average and extremes come from its digits, not from doubles.
TEST(ResultAnalysis, ExactNumbersSummariseByTheirDigits) {
    ResultSetModel r;
    r.columns = {{QStringLiteral("amount"), QStringLiteral("decimal")}};
    r.rows = {{X("12345678901234567890.1234567890")}, {X("-12.50")}, {X("0.0000000001")}, {N}};
    const ValueSummary s = ResultAnalysis::summary(r, 0);
    EXPECT_TRUE(s.isNumeric());
    EXPECT_EQ(s.text(), QStringLiteral("4 values \u00B7 1 NULL \u00B7 3 distinct \u00B7 Sum "
                                       "12,345,678,901,234,567,877.6234567891 \u00B7 Avg "
                                       "4,115,226,300,411,522,625.8745 \u00B7 Min -12.5 \u00B7 Max "
                                       "12,345,678,901,234,567,890.123456789"));
    EXPECT_TRUE(ResultAnalysis::dataBarScale(r, 0));
}

TEST(ResultAnalysis, FocusColumn) {
    ResultSetModel r = base(0, 5);
    r.columns.push_back({QStringLiteral("c"), {}});
    r.columns.push_back({QStringLiteral("d"), {}});
    r.columns.push_back({QStringLiteral("e"), {}});
    EXPECT_EQ((GridSelection{{}, 3}).focusColumn(r), 3);
    EXPECT_EQ((GridSelection{{}, 7}).focusColumn(r), 1) << "the first numeric column";
    EXPECT_EQ((GridSelection{{}, std::nullopt}).focusColumn(r), 1);
    ResultSetModel texts = base(0, 5);
    for (auto& row : texts.rows)
        row[1] = S("x");
    EXPECT_EQ((GridSelection{{}, std::nullopt}).focusColumn(texts), 0);
    EXPECT_EQ((GridSelection{{}, 0}).focusColumn(ResultSetModel{}), std::nullopt);
}

TEST(DerivedResults, TransposeGroupAndRemove) {
    ResultSets results = {base(0, 120), base(1, 10)};
    QMap<std::int64_t, ResultEditorState> editors;

    EXPECT_FALSE(DerivedResults::addTransposed(results, true, 0, {}));
    EXPECT_FALSE(DerivedResults::addGrouped(results, true, 0, 0));
    EXPECT_FALSE(DerivedResults::addTransposed(results, false, 2, {}));
    EXPECT_FALSE(DerivedResults::addGrouped(results, false, 0, 2));
    EXPECT_FALSE(DerivedResults::addGrouped(results, false, -1, 0));
    ASSERT_EQ(results.size(), 2u);

    const auto t = DerivedResults::addTransposed(results, false, 0, {});
    ASSERT_EQ(t, 2);
    EXPECT_EQ(results[2].columns.size(), 2u + 50u) << "rows 0 to 49 become columns";
    EXPECT_EQ(results[2].id, 2);
    EXPECT_EQ(results[2].derivedFrom, 0);
    EXPECT_FALSE(results[2].sourceSQL);
    EXPECT_EQ(results[2].totalRows, std::int64_t(results[2].rows.size()));
    EXPECT_TRUE(results[2].title.has_value());

    ASSERT_EQ(DerivedResults::addTransposed(results, false, 1, {}), 3);
    EXPECT_EQ(results[3].columns.size(), 2u + 10u);
    EXPECT_EQ(results[3].derivedFrom, 1);

    ASSERT_EQ(DerivedResults::addGrouped(results, false, 2, 0), 4);
    EXPECT_EQ(results[4].derivedFrom, 0) << "derived from a derived result names the base";

    editors.insert(0, ResultEditorState::readOnly(QStringLiteral("Read-only: a")));
    editors.insert(1, ResultEditorState::checking());
    editors.insert(3, ResultEditorState::checking());
    EXPECT_FALSE(DerivedResults::remove(results, editors, false, 0)) << "a base result stays";
    EXPECT_FALSE(DerivedResults::remove(results, editors, true, 2));
    ASSERT_TRUE(DerivedResults::remove(results, editors, false, 2));
    ASSERT_EQ(results.size(), 4u);
    for (size_t i = 0; i < results.size(); ++i)
        EXPECT_EQ(results[i].id, std::int64_t(i));
    EXPECT_EQ(results[2].derivedFrom, 1) << "the former result 3 moved up";
    EXPECT_EQ(editors.keys(), (QList<std::int64_t>{0, 1}));
}

// Derived results keep a decimal's digits: a transposed cell shows them, amounts equal as doubles
// but not as written stay two groups, and a group's sum adds the digits.
TEST(DerivedResults, ExactNumbersKeepTheirDigits) {
    ResultSetModel r;
    r.columns = {{QStringLiteral("amount"), QStringLiteral("decimal")},
                 {QStringLiteral("price"), QStringLiteral("money")}};
    r.rows = {{X("0.10000000000000000001"), X("922337203685477.5807")},
              {X("0.1"), X("-12.50")},
              {X("0.1"), X("0.0001")}};
    r.totalRows = 3;
    ResultSets results{r};

    ASSERT_EQ(DerivedResults::addTransposed(results, false, 0, {}), 1);
    const auto& transposed = results[1].rows;
    ASSERT_EQ(transposed.size(), 2u);
    EXPECT_EQ(transposed[0][2].stringValue(), QStringLiteral("0.10000000000000000001"));
    EXPECT_EQ(transposed[1][2].stringValue(), QStringLiteral("922337203685477.5807"));
    EXPECT_EQ(transposed[1][3].stringValue(), QStringLiteral("-12.50"));

    ASSERT_EQ(DerivedResults::addGrouped(results, false, 0, 0), 2);
    const auto& grouped = results[2].rows;
    ASSERT_EQ(grouped.size(), 2u);
    EXPECT_EQ(grouped[0][0].stringValue(), QStringLiteral("0.1"));
    EXPECT_EQ(grouped[0][1], I(2));
    EXPECT_EQ(grouped[0][2].stringValue(), QStringLiteral("-12.4999"));
    EXPECT_EQ(grouped[1][0].stringValue(), QStringLiteral("0.10000000000000000001"));
    EXPECT_EQ(grouped[1][2].stringValue(), QStringLiteral("922,337,203,685,477.5807"));
}

namespace orvek::testing {

class RunResultsTest : public RunServerTest {};

TEST_F(RunResultsTest, RunModelFilesDerivedResultsAndTheTableModelFollowsTheStream) {
    addRule(QStringLiteral("SELECT n FROM t"), {intRows(1200)});
    auto model = makeModel();
    ResultTableModel table;
    QSignalSpy inserted(&table, &QAbstractItemModel::rowsInserted);
    QSignalSpy reset(&table, &QAbstractItemModel::modelReset);
    QObject::connect(model.get(), &QueryRunModel::resultsChanged, &table, [&] {
        if (table.columnCount() == 0 && !model->results().empty()) table.setSource(model.get(), 0);
    });
    runScript(*model, QStringLiteral("SELECT n FROM t"));
    ASSERT_EQ(model->results().size(), 1u);
    EXPECT_EQ(table.rowCount(), 1200);
    EXPECT_GE(inserted.count(), 1) << "streamed blocks arrive as insertions";
    EXPECT_EQ(table.data(table.index(1199, 0)).toString(), QStringLiteral("1199"));

    QSignalSpy changed(model.get(), &QueryRunModel::resultsChanged);
    ASSERT_EQ(model->addGrouped(0, 0), 1);
    ASSERT_EQ(model->addTransposed(0, {3, 4}), 2);
    EXPECT_EQ(changed.count(), 2);
    EXPECT_EQ(model->results()[2].columns.size(), 4u);
    EXPECT_FALSE(model->addGrouped(0, 5));
    model->removeDerived(0);
    EXPECT_EQ(changed.count(), 2);
    model->removeDerived(1);
    ASSERT_EQ(model->results().size(), 2u);
    EXPECT_EQ(model->results()[1].id, 1);
    EXPECT_EQ(table.rowCount(), 1200) << "the table still serves result 0";
}

} // namespace orvek::testing

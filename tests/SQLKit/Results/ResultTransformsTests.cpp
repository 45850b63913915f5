/*
 * Checks two reshapings of a query result: turning chosen rows on their side, and grouping rows by
 * one column. The tests build small tables by hand, run one transform and compare its title,
 * headers and cells. Some rows are shorter than the column list, and a missing cell counts as
 * NULL.
 */
#include "SQLKit/Results/ResultTransforms.h"

#include <gtest/gtest.h>

using namespace orvek;

namespace {

CellValue T(const char* v) {
    return CellValue::ofText(QString::fromUtf8(v));
}

// Every column is typed int whatever its cells hold, so which columns get sums in the grouping
// test depends on the cells.
std::vector<DerivedColumn> cols(std::initializer_list<const char*> names) {
    std::vector<DerivedColumn> out;
    for (const char* n : names)
        out.push_back({QString::fromUtf8(n), QStringLiteral("int")});
    return out;
}

std::vector<QString> names(const DerivedResult& r) {
    std::vector<QString> out;
    for (const auto& c : r.columns)
        out.push_back(c.name);
    return out;
}

} // namespace

TEST(ResultTransforms, Transpose) {
    const auto columns = cols({"a", "b", "c"});
    std::vector<std::vector<CellValue>> rows;
    for (int i = 0; i < 10; ++i)
        rows.push_back({CellValue::ofInt(i), CellValue::ofInt(i * 10)}); // short rows: c is NULL

    // Indexes count from 0 and keep the order asked for, while labels count from 1: {2, 0} gives
    // Row 3, then Row 1.
    auto r = ResultTransforms::transpose(columns, rows, {2, 0});
    EXPECT_EQ(r.title, QStringLiteral("2 rows transposed"));
    EXPECT_EQ(names(r), (std::vector<QString>{"Column", "Type", "Row 3", "Row 1"}));
    ASSERT_EQ(r.rows.size(), 3u);
    EXPECT_EQ(r.rows[1],
              (std::vector<CellValue>{T("b"), T("int"), CellValue::ofInt(20), CellValue::ofInt(0)}));
    EXPECT_EQ(r.rows[2][2], CellValue::null());

    EXPECT_EQ(ResultTransforms::transpose(columns, rows, {4}).title, QStringLiteral("Row 5 transposed"));
    // Indexes outside the rows are dropped, leaving just the Column and Type headers.
    r = ResultTransforms::transpose(columns, rows, {-1, 99});
    EXPECT_EQ(r.title, QStringLiteral("0 rows transposed"));
    EXPECT_EQ(r.columns.size(), 2u);

    // A repeated index is kept, but at most 50 rows are shown: 2 fixed headers plus 50 make 52.
    std::vector<int> many(80, 1);
    r = ResultTransforms::transpose(columns, rows, many);
    EXPECT_EQ(r.title, QStringLiteral("50 rows transposed"));
    EXPECT_EQ(r.columns.size(), 52u);
}

TEST(ResultTransforms, GroupBy) {
    const auto columns = cols({"city", "amount", "note", "empty", "mixed"});
    const CellValue N = CellValue::null();
    const std::vector<std::vector<CellValue>> rows{
        {T("A"), CellValue::ofDouble(1000.5), T("x"), N, T("10")},
        {T("B"), T("1"), T("n/a"), N, CellValue::ofInt(5)},
        {T("A"), CellValue::ofInt(2000), N, N, T("20")},
        {N, N},
        {T("B"), T("2")},
        {T("A"), N},
    };
    // Only amount and mixed get a sum and an average: note holds words, and empty holds nothing
    // but NULL.
    const auto r = ResultTransforms::groupBy(columns, rows, 0);
    EXPECT_EQ(r.title, QStringLiteral("Grouped by city"));
    EXPECT_EQ(names(r), (std::vector<QString>{"city", "Count", "Sum of amount", "Avg of amount",
                                              "Sum of mixed", "Avg of mixed"}));
    ASSERT_EQ(r.rows.size(), 3u);
    // A has three rows but two amounts: 1000.5 + 2000 is 3,000.5, and the average divides by 2.
    EXPECT_EQ(r.rows[0], (std::vector<CellValue>{T("A"), CellValue::ofInt(3), T("3,000.5"), T("1,500.25"),
                                                 T("30"), T("15")}));
    EXPECT_EQ(r.rows[1][0], T("B"));
    EXPECT_EQ(r.rows[1][1], CellValue::ofInt(2));
    EXPECT_EQ(r.rows[2], (std::vector<CellValue>{N, CellValue::ofInt(1), N, N, N, N}));

    const auto bad = ResultTransforms::groupBy(columns, rows, 7);
    EXPECT_EQ(bad, (DerivedResult{QStringLiteral("Group by"), {}, {}}));
}

TEST(ResultTransforms, GroupKeysKeepCaseAndFirstAppearance) {
    const auto columns = cols({"k"});
    const std::vector<std::vector<CellValue>> rows{
        {CellValue::ofInt(1)}, {CellValue::ofDouble(1.0)}, {T("1")}, {CellValue::ofDouble(1.0)}};
    // Larger groups come first and ties keep first appearance, so 1.0 with two rows leads. Int 1,
    // double 1.0 and text "1" are separate keys.
    const auto r = ResultTransforms::groupBy(columns, rows, 0);
    ASSERT_EQ(r.rows.size(), 3u);
    EXPECT_EQ(r.rows[0][0], CellValue::ofDouble(1.0));
    EXPECT_EQ(r.rows[1][0], CellValue::ofInt(1));
    EXPECT_EQ(r.rows[2][0], T("1"));
}

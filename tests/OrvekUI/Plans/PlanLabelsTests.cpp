// The labels every plan view shares: object names, row labels, compact numbers, shares, symbols.
#include "OrvekUI/Plans/PlanLabels.h"

#include <QSet>
#include <gtest/gtest.h>

#include <cmath>

using namespace Qt::Literals::StringLiterals;

namespace orvek {
namespace {

// Rebinds count the executions after the first, so 0 means one run. Leaving out the actual count
// makes a plan that was only estimated.
PlanNode node(double estimate, double rebinds = 0, std::optional<qint64> actual = std::nullopt) {
    PlanNode n(1, u"Clustered Index Seek"_s, u"Clustered Index Seek"_s);
    n.estimatedRows = estimate;
    n.editExtras().estimatedRebinds = rebinds;
    n.actualRows = actual;
    return n;
}

TEST(PlanLabels, ObjectDropsOnlyTheDatabaseOfAFourPartName) {
    const struct {
        std::optional<QString> object, expected;
    } cases[] = {
        {u"[AdventureWorks].[Sales].[SalesOrderHeader].[PK_SalesOrderHeader] [soh]"_s,
         u"[Sales].[SalesOrderHeader].[PK_SalesOrderHeader] [soh]"_s},
        {u"[db].[dbo].[T].[IX]"_s, u"[dbo].[T].[IX]"_s},
        {u"[dbo].[Orders]"_s, u"[dbo].[Orders]"_s},
        {u"[Sales].[Orders].[IX_Date] [o]"_s, u"[Sales].[Orders].[IX_Date] [o]"_s},
        {std::nullopt, std::nullopt},
    };
    // The alias is not one of the name's parts: "[Sales].[Orders].[IX_Date] [o]" has three parts
    // and stays whole, since its first is a schema.
    for (const auto& c : cases) {
        PlanNode n = node(1);
        n.object = c.object;
        EXPECT_EQ(PlanLabels::object(n), c.expected) << c.object.value_or(u"none"_s).toStdString();
    }
}

TEST(PlanLabels, RowsCountEveryExecutionAndShowActualsFirst) {
    EXPECT_EQ(PlanLabels::rows(node(2.5)), u"2.5 est."_s);
    // The estimate is per execution: 2.5 rows × (4 rebinds + 1) = 12.5.
    EXPECT_EQ(PlanLabels::rows(node(2.5, 4)), u"12.5 est."_s);
    EXPECT_EQ(PlanLabels::rows(node(1, 0, 12)), u"12 of 1 est."_s);
    // This form does not group digits. Fractions are cut to four significant digits, and very
    // large values switch to an exponent.
    EXPECT_EQ(PlanLabels::rows(node(1234567)), u"1234567 est."_s);
    EXPECT_EQ(PlanLabels::rows(node(0.33333)), u"0.3333 est."_s);
    EXPECT_EQ(PlanLabels::rows(node(2.5e20)), u"2.5e+20 est."_s);
    EXPECT_EQ(PlanLabels::number(-42), u"-42"_s);
}

// The tree's counts: every figure grouped the same way, whole or not.
TEST(PlanLabels, GroupedRowsGroupTheEstimateAsTheActualCount) {
    // Estimates of 1 and more are rounded to whole rows, so 2.5 × 5 = 12.5 reads 13. Below 1 two
    // decimals stay, or 0.33 would read as no rows.
    const struct {
        PlanNode node;
        QString expected;
    } cases[] = {
        {node(1391.3, 0, 8037), u"8,037 of 1,391 est."_s},
        {node(1391, 0, 8037), u"8,037 of 1,391 est."_s},
        {node(2.5, 4), u"13 est."_s},
        {node(0.33333), u"0.33 est."_s},
        {node(1234567.8), u"1,234,568 est."_s},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PlanLabels::groupedRows(c.node), c.expected) << c.expected.toStdString();
}

TEST(PlanLabels, PercentNeverReadsZeroForARealShare) {
    // Anything above 0 and up to 0.5 would round to 0, so it reads <1%. From 0.51 on ordinary
    // rounding applies.
    const struct {
        double value;
        QString expected;
    } cases[] = {
        {0, u"0%"_s}, {0.2, u"<1%"_s}, {0.5, u"<1%"_s}, {0.51, u"1%"_s}, {12.6, u"13%"_s}, {100, u"100%"_s},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PlanLabels::percent(c.value), c.expected) << c.value;
}

TEST(PlanLabels, EveryFamilyHasItsOwnSymbol) {
    // A set drops duplicates, so the count reaches 15 only if no two families share a symbol.
    // Adding a family means raising this number.
    QSet<QString> names;
    for (PlanOperatorFamily family : PlanOperatorFamilies::allCases)
        names.insert(PlanLabels::symbol(family));
    EXPECT_EQ(names.size(), 15);
    EXPECT_EQ(PlanLabels::symbol(PlanOperatorFamily::other), u"square.stack.3d.up"_s);
    // Given a node, the function first works out its family, here from the seek operator that
    // node() builds.
    EXPECT_EQ(PlanLabels::symbol(node(1)), u"magnifyingglass"_s);
}

} // namespace
} // namespace orvek

// The Top Operators table writes its cells, tooltips and badges from the operators themselves when
// they are shown, and sorts by reading them: what it shows and the order of every sort equal the
// rows the plan model makes of each statement, on a run's plans with warnings, spills, missing
// indexes, parameters, a lookup run once per row and misestimated counts.

#include "PlanPaneServer.h"

#include "OrvekUI/Plans/PlanOperatorTable.h"
#include "SQLKit/Plans/PlanFormat.h"
#include "SQLKit/Plans/PlanOperators.h"

#include <QCollator>
#include <QLocale>
#include <QScopeGuard>

#include <algorithm>
#include <vector>

namespace orvek::testing {
namespace {

using CellColumn = PlanView::Column;

// One statement's row as the plan model makes it, with the place it came from.
struct EagerRow {
    QString id; // "document-statement-node"
    // Zero-based index within the document; the step cell and the step sort both read it, and the
    // cell adds one.
    qint64 statement = 0;
    PlanOperatorRow row;
};

// The text a cell should hold, worked out from the model's row without asking the table for it.
// The default-constructed locale picks up whatever QLocale::setDefault last set, so the separators
// follow the test's own setting.
QString eagerCell(const EagerRow& e, CellColumn c) {
    const QLocale locale;
    const PlanOperatorRow& r = e.row;
    switch (c) {
    case CellColumn::step:
        // Statement 0, step 3 reads "1·3": the statement index is shifted to count from one, the
        // step is taken as it stands.
        return QString::number(e.statement + 1) + u"·"_s + QString::number(r.step);
    case CellColumn::name:
        return r.operatorName;
    case CellColumn::object:
        return r.shortObject.value_or(QString());
    case CellColumn::costPercent:
        return locale.toString(r.costPercent, 'f', 1);
    case CellColumn::cpu:
        return PlanOperatorTable::significant(r.estimatedCPU);
    case CellColumn::io:
        return PlanOperatorTable::significant(r.estimatedIO);
    case CellColumn::estimatedRows:
        return PlanFormat::count(r.estimatedRows);
    case CellColumn::actualRows:
        // A missing count gives a blank cell, while a measured zero gives "0", so the two stay
        // distinguishable. Executions and elapsed time follow the same rule.
        return r.actualRows ? locale.toString(*r.actualRows) : QString();
    case CellColumn::executions:
        return r.actualExecutions ? locale.toString(*r.actualExecutions) : QString();
    case CellColumn::elapsed:
        return r.elapsedMs ? locale.toString(*r.elapsedMs) : QString();
    }
    return {};
}

// The order of one sort key over the model's rows; 0 for a column that does not sort.
int eagerCompare(const EagerRow& a, const EagerRow& b, CellColumn c, const QCollator& collator) {
    const auto numbers = [](double x, double y) { return x < y ? -1 : (x > y ? 1 : 0); };
    // A missing value counts as -1, so it sorts below a measured 0: first when ascending, last
    // when descending.
    const auto optional = [](const std::optional<qint64>& v) { return v ? double(*v) : -1.0; };
    switch (c) {
    case CellColumn::step:
        // The statement outweighs the step as long as steps stay under 100000: statement 1, step
        // 99 gives 100099 and comes before statement 2, step 5, which gives 200005.
        return numbers(double(a.statement) * 100000 + double(a.row.step),
                       double(b.statement) * 100000 + double(b.row.step));
    case CellColumn::name:
        return collator.compare(a.row.operatorName, b.row.operatorName);
    case CellColumn::costPercent:
        return numbers(a.row.costPercent, b.row.costPercent);
    case CellColumn::cpu:
        return numbers(a.row.estimatedCPU, b.row.estimatedCPU);
    case CellColumn::io:
        return numbers(a.row.estimatedIO, b.row.estimatedIO);
    case CellColumn::estimatedRows:
        return numbers(a.row.estimatedRows, b.row.estimatedRows);
    case CellColumn::actualRows:
        return numbers(optional(a.row.actualRows), optional(b.row.actualRows));
    case CellColumn::elapsed:
        return numbers(optional(a.row.elapsedMs), optional(b.row.elapsedMs));
    // Object and executions end here; equal keys leave the stable sort's input order untouched.
    default:
        return 0;
    }
}

class PlanOperatorCells : public PlanPaneServerTest {};

TEST_F(PlanOperatorCells, EveryCellAndEverySortEqualTheStatementsOwnRows) {
    const QLocale system;
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    // Restores the saved locale on every way out, including the early return of a failed ASSERT,
    // so later tests in the process don't inherit this one.
    const auto restore = qScopeGuard([&] { QLocale::setDefault(system); });
    QString misjudged = planFixture(u"plans/actual_parallel.sqlplan"_s);
    // Lowers the estimate in the loaded text only, leaving the fixture file as it is, so that
    // estimates in this plan depart from the actual counts.
    misjudged.replace(u"EstimateRows=\"50000\""_s, u"EstimateRows=\"400\""_s);
    const auto documents = capture(
        {{u"SELECT o.Total, c.Name FROM dbo.Orders o JOIN dbo.Customers c ON c.CustomerID = o.CustomerID "
          u"WHERE o.Region = @region ORDER BY o.Total DESC"_s,
          planFixture(u"plans/operator_cells.sqlplan"_s)},
         {u"SELECT c.Region, SUM(o.Total) FROM dbo.Orders o JOIN dbo.Customers c ON c.CustomerID = "
          u"o.CustomerID GROUP BY c.Region"_s,
          misjudged}},
        true);
    // This order also settles ties in each sort below.
    std::vector<EagerRow> ranked; // documents, statements, each statement's rows as ranked
    // The braces evaluate left to right, so the id reads row.nodeID before the row is moved into
    // the last member.
    for (const PlanDocument& d : documents)
        for (size_t s = 0; s < d.statements.size(); ++s)
            for (PlanOperatorRow& row : PlanOperators::rows(d.statements[s]))
                ranked.push_back({QString::number(d.id) + u"-"_s + QString::number(s) + u"-"_s +
                                      QString::number(row.nodeID),
                                  qint64(s), std::move(row)});
    // Tied to the two fixtures: adding or removing an operator there changes this count. Stopping
    // here also keeps the comparisons from running on a list of the wrong size.
    ASSERT_EQ(ranked.size(), 12u);
    // What the plans hold that the cells show: warnings (spills among them), a lookup, misestimates,
    // and a parameter and a missing index on the statement.
    const auto has = [&](auto test) { return std::any_of(ranked.begin(), ranked.end(), test); };
    // These checks keep the comparisons meaningful: without such rows, the warning, badge and
    // tooltip expectations would merely match empty text with empty text.
    EXPECT_TRUE(has([](const EagerRow& e) {
        return e.row.warnings.join(u' ').contains(u"spill"_s, Qt::CaseInsensitive);
    }));
    EXPECT_TRUE(has([](const EagerRow& e) { return e.row.operatorName == u"Key Lookup"_s; }));
    EXPECT_TRUE(has([](const EagerRow& e) { return e.row.estimateIsOff && e.row.estimateFactor; }));
    EXPECT_TRUE(has([](const EagerRow& e) { return e.row.shortObject.has_value(); }));
    EXPECT_FALSE(documents[0].statements[0].missingIndexes.empty());

    auto& p = makePane({documents});
    p.setMode(PlanView::Mode::operators);
    PlanOperatorTable* table = p.operatorTable();
    QAbstractItemModel* model = table->model();
    const auto expectShown = [&](const std::vector<EagerRow>& order, const std::string& sort) {
        // The row count comes first because the loop indexes the expected rows by the model's. A
        // failed ASSERT leaves only this lambda, so the remaining sorts are still tried.
        ASSERT_EQ(model->rowCount(), int(order.size())) << sort;
        for (int r = 0; r < model->rowCount(); ++r) {
            const EagerRow& e = order[size_t(r)];
            // Stops at the first misplaced row, since comparing cells of two different operators
            // would only bury the real difference.
            ASSERT_EQ(table->shownEntries()[size_t(r)].id(), e.id) << sort << " row " << r;
            for (int c = 0; c < PlanOperatorTable::columnCount; ++c)
                EXPECT_EQ(table->cellText(r, CellColumn(c)), eagerCell(e, CellColumn(c)))
                    << sort << " " << e.id.toStdString() << " column " << c;
            const auto data = [&](CellColumn c, int role) { return model->index(r, int(c)).data(role); };
            const bool warned = !e.row.warnings.isEmpty();
            // A role without data converts to an empty string, so a row without warnings may
            // answer with either.
            EXPECT_EQ(data(CellColumn::name, Qt::ToolTipRole).toString(),
                      warned ? e.row.warnings.join(u'\n') : QString())
                << e.id.toStdString();
            EXPECT_EQ(data(CellColumn::name, Qt::DecorationRole).isValid(), warned) << e.id.toStdString();
            // The tooltip carries the full object name, where the cell shows the short one.
            EXPECT_EQ(data(CellColumn::object, Qt::ToolTipRole).toString(), e.row.object.value_or(QString()))
                << e.id.toStdString();
            // Both are needed: the flag says a badge is due, and the factor is dereferenced only
            // when this holds.
            const bool off = e.row.estimateIsOff && e.row.estimateFactor;
            EXPECT_EQ(data(CellColumn::actualRows, Qt::UserRole).toString(),
                      off ? u"×"_s + PlanFormat::count(*e.row.estimateFactor) : QString())
                << e.id.toStdString();
            EXPECT_EQ(data(CellColumn::actualRows, Qt::ToolTipRole).toString(),
                      off ? u"The estimate is off by "_s + PlanFormat::count(*e.row.estimateFactor) +
                                u"×: statistics or a predicate the optimizer can't see"_s
                          : QString())
                << e.id.toStdString();
        }
    };

    // Numeric mode compares runs of digits by value, so "Step 2" precedes "Step 10". It is built
    // after the default locale is set because it takes its collation from there.
    QCollator collator;
    collator.setNumericMode(true);
    for (int c = 0; c < PlanOperatorTable::columnCount; ++c) {
        const CellColumn column = CellColumn(c);
        if (!PlanOperatorTable::sortable(column)) continue;
        for (const bool descending : {false, true}) {
            // The rows are read right after this call with no turn of the event loop, so the new
            // order has to be in place when it returns.
            p.setOperatorSort({{column, descending}});
            // A fresh copy each time, so ties fall back to the ranked order and not to the
            // previous sort's.
            std::vector<EagerRow> order = ranked;
            std::stable_sort(order.begin(), order.end(), [&](const EagerRow& a, const EagerRow& b) {
                const int x = eagerCompare(a, b, column, collator);
                // Descending flips the test instead of reversing the result, so ties keep their
                // ranked order both ways. Costs A 5, B 9, C 5 give A, C, B ascending and B, A, C
                // descending.
                return descending ? x > 0 : x < 0;
            });
            expectShown(order,
                        PlanOperatorTable::title(column).toStdString() + (descending ? " desc" : " asc"));
        }
    }
}

} // namespace
} // namespace orvek::testing

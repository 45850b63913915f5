/*
 * Builds showplan XML as text, from the inside out, and parses it into plan documents for the
 * tests. A list of operators becomes one nested RelOp tree, the tree joins warnings and index
 * hints in a statement, and the statements are joined into one batch that PlanDocument::parse
 * reads. Plain text is escaped where it enters an attribute, while finished XML is passed on as it
 * is, so a caller must not escape it again. A statement with a plan is given the same cost as its
 * root operator: 812.5 for the first, 9.5 for the third.
 */
#pragma once
// Small plans in SQL Server's showplan shape with what real plans bring to the pane: a statement
// text that wraps, a statement without a plan, plan-wide warnings, three index suggestions with
// long names, long CONVERT_IMPLICIT predicates, huge and tiny estimates, an operator that passed
// none of millions of estimated rows, and a chain of operators far wider than any window.

#include "SQLKit/Plans/PlanDocument.h"

#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

namespace orvek::testing {

using namespace Qt::Literals::StringLiterals;

// The ampersand must go first: replaced later, it would also hit the ones that the other
// replacements bring in, and &lt; would become &amp;lt;. The line break becomes a character
// reference because an XML parser turns a raw one inside an attribute into a space, which would
// put the wrapped statement text on one line.
inline QString realShapeEscaped(QString text) {
    return text.replace(u'&', u"&amp;"_s)
        .replace(u'<', u"&lt;"_s)
        .replace(u'>', u"&gt;"_s)
        .replace(u'"', u"&quot;"_s)
        .replace(u'\n', u"&#xA;"_s);
}

// One operator of a chain: what it is and what it says about rows.
struct RealShapeOp {
    QString physical;
    QString logical;
    QString estimateRows = u"1000"_s;
    QString actualRows; // empty: estimated plan
    QString estimateCPU = u"0.01"_s;
    QString object;    // an <Object> element's attributes
    QString predicate; // a Filter's or scan's predicate text
    // Written into the opening and the closing tag alike. A value that carries attributes, such as
    // IndexScan Ordered="0", therefore puts them in the closing tag too, and the caller has to cut
    // them out there before the text is valid XML.
    QString element = u"ComputeScalar"_s;
};

// Writes the operator at this index and calls itself for the next one inside its element, so the
// list reads from the root down and the last entry is the innermost. The index doubles as the
// NodeId. The subtree cost shrinks to 80% at each level: a root of 812.5 has a child of 650 and a
// grandchild of 520. An index past the end gives no text, which ends the nesting.
inline QString realShapeRelOps(const std::vector<RealShapeOp>& ops, int at, double cost) {
    if (at >= int(ops.size())) return {};
    const RealShapeOp& op = ops[size_t(at)];
    QString xml = u"<RelOp NodeId=\"%1\" PhysicalOp=\"%2\" LogicalOp=\"%3\" EstimateRows=\"%4\" "
                  u"EstimateIO=\"0\" EstimateCPU=\"%5\" AvgRowSize=\"40\" EstimatedTotalSubtreeCost=\"%6\" "
                  u"Parallel=\"0\" EstimateRebinds=\"0\" EstimateRewinds=\"0\"><OutputList />"_s.arg(at)
                      .arg(op.physical, op.logical, op.estimateRows, op.estimateCPU)
                      .arg(cost);
    // Without actual rows the operator gets no run-time element at all, as in an estimated plan. A
    // "0" is not empty, so it is written as a real count of none.
    if (!op.actualRows.isEmpty())
        xml += u"<RunTimeInformation><RunTimeCountersPerThread Thread=\"0\" ActualRows=\"%1\" "
               u"ActualExecutions=\"1\" ActualElapsedms=\"12\" /></RunTimeInformation>"_s.arg(op.actualRows);
    xml += u"<"_s + op.element + u">"_s;
    if (!op.object.isEmpty()) xml += u"<Object "_s + op.object + u" />"_s;
    if (!op.predicate.isEmpty())
        xml += u"<Predicate><ScalarOperator ScalarString=\"%1\" /></Predicate>"_s.arg(
            realShapeEscaped(op.predicate));
    xml += realShapeRelOps(ops, at + 1, cost * 0.8);
    xml += u"</"_s + op.element + u"></RelOp>"_s;
    return xml;
}

// The markers are filled one after another, and a later call also looks through what an earlier
// one put in. So the statement text must not hold a percent sign followed by a digit; the LIKE
// pattern of the long text has a quote there and passes. The plan XML goes in last and is not
// searched again.
inline QString realShapeStatement(int id, const QString& text, const QString& inner, double cost) {
    return u"<StmtSimple StatementId=\"%1\" StatementText=\"%2\" StatementType=\"SELECT\" "
           u"StatementSubTreeCost=\"%3\">%4</StmtSimple>"_s.arg(id)
               .arg(realShapeEscaped(text))
               .arg(cost)
               .arg(inner);
}

inline QString realShapePlan(const QStringList& statements) {
    return u"<?xml version=\"1.0\" encoding=\"utf-16\"?>\n<ShowPlanXML "
           u"xmlns=\"http://schemas.microsoft.com/sqlserver/2004/07/showplan\" Version=\"1.564\" "
           u"Build=\"16.0.1000.6\"><BatchSequence><Batch><Statements>"_s +
           statements.join(QString()) + u"</Statements></Batch></BatchSequence></ShowPlanXML>"_s;
}

// The column numbers run on from the equality columns into the included ones: two of each are
// numbered 1, 2 and 3, 4. They count places in this suggestion and not columns of a table. With
// nothing to include, the second group is left out altogether instead of written empty.
inline QString realShapeMissingIndex(double impact, const QString& table, const QStringList& equality,
                                     const QStringList& include) {
    QString xml = u"<MissingIndexGroup Impact=\"%1\"><MissingIndex Database=\"[SalesWarehouse]\" "
                  u"Schema=\"[dbo]\" Table=\"[%2]\"><ColumnGroup Usage=\"EQUALITY\">"_s.arg(impact)
                      .arg(table);
    int id = 1;
    for (const QString& c : equality)
        xml += u"<Column Name=\"[%1]\" ColumnId=\"%2\" />"_s.arg(c).arg(id++);
    xml += u"</ColumnGroup>"_s;
    if (!include.isEmpty()) {
        xml += u"<ColumnGroup Usage=\"INCLUDE\">"_s;
        for (const QString& c : include)
            xml += u"<Column Name=\"[%1]\" ColumnId=\"%2\" />"_s.arg(c).arg(id++);
        xml += u"</ColumnGroup>"_s;
    }
    return xml + u"</MissingIndex></MissingIndexGroup>"_s;
}

// The long statement: a report query whose text wraps onto several lines at any pane width.
inline QString realShapeLongText() {
    return u"SELECT h.CustomerAccountNumber, h.SalesTerritoryRegionName, d.ProductCatalogueNumber,\n"
           u"       SUM(d.LineTotalIncludingTaxAndDiscounts) AS Revenue, COUNT_BIG(*) AS Lines\n"
           u"FROM dbo.SalesOrderHeaderArchive AS h\n"
           u"JOIN dbo.SalesOrderDetailArchive AS d ON d.SalesOrderHeaderArchiveID = "
           u"h.SalesOrderHeaderArchiveID\n"
           u"WHERE h.CustomerAccountNumber = @AccountNumber AND h.OrderPlacedAtUtc >= @From\n"
           u"  AND h.OrderPlacedAtUtc < @To AND d.ProductCatalogueNumber LIKE N'HX-%'\n"
           u"GROUP BY h.CustomerAccountNumber, h.SalesTerritoryRegionName, d.ProductCatalogueNumber\n"
           u"ORDER BY Revenue DESC OPTION (RECOMPILE)"_s;
}

// One shared text for the filter's predicate, the scan's predicate and the conversion warning, so
// the three places in the plan agree to the letter.
inline const QString& realShapeConvert() {
    static const QString text =
        u"CONVERT_IMPLICIT(nvarchar(4000),[SalesWarehouse].[dbo].[SalesOrderHeaderArchive].[CustomerAccountNumber] as [h].[CustomerAccountNumber],0)=[@AccountNumber]"_s;
    return text;
}

// An actual plan: the wide report statement with warnings and three suggestions, a statement
// without a plan, and a short statement whose counts nearly match.
inline QString realShapeActualPlan() {
    // Eleven operators from the root down, so the sort is node 0 and the index scan node 10, with
    // a subtree cost of about 87. The top three passed 0 rows although millions or more were
    // estimated, while those below them passed 7,368,556 of 7,368,560, a difference of four that
    // is no misestimate. The compute scalar near the top holds the huge estimate, the sort the
    // tiny CPU cost.
    std::vector<RealShapeOp> chain;
    chain.push_back({u"Sort"_s, u"Sort"_s, u"7368560"_s, u"0"_s, u"2e-07"_s, {}, {}, u"Sort"_s});
    chain.push_back({u"Compute Scalar"_s, u"Compute Scalar"_s, u"1.77585e+038"_s, u"0"_s});
    chain.push_back({u"Stream Aggregate"_s,
                     u"Aggregate"_s,
                     u"7368560"_s,
                     u"0"_s,
                     u"0.5"_s,
                     {},
                     {},
                     u"StreamAggregate"_s});
    for (int i = 0; i < 6; ++i)
        chain.push_back({u"Compute Scalar"_s, u"Compute Scalar"_s, u"7368560"_s, u"7368556"_s});
    chain.push_back({u"Filter"_s,
                     u"Filter"_s,
                     u"7368560"_s,
                     u"7368556"_s,
                     u"0.2"_s,
                     {},
                     realShapeConvert(),
                     u"Filter"_s});
    chain.push_back({u"Index Scan"_s, u"Index Scan"_s, u"8530000"_s, u"8530000"_s, u"9.4"_s,
                     u"Database=\"[SalesWarehouse]\" Schema=\"[dbo]\" Table=\"[SalesOrderHeaderArchive]\" "
                     u"Index=\"[IX_SalesOrderHeaderArchive_CustomerAccountNumber_OrderPlacedAtUtc_Region]\" "
                     u"Alias=\"[h]\" IndexKind=\"NonClustered\""_s,
                     realShapeConvert(), u"IndexScan Ordered=\"0\""_s});
    const QString hints =
        u"<MissingIndexes>"_s +
        realShapeMissingIndex(91.4, u"SalesOrderHeaderArchive"_s,
                              {u"CustomerAccountNumber"_s, u"OrderPlacedAtUtc"_s},
                              {u"SalesTerritoryRegionName"_s, u"SalesOrderHeaderArchiveID"_s}) +
        realShapeMissingIndex(77.9, u"SalesOrderDetailArchive"_s, {u"SalesOrderHeaderArchiveID"_s},
                              {u"ProductCatalogueNumber"_s, u"LineTotalIncludingTaxAndDiscounts"_s}) +
        realShapeMissingIndex(41.2, u"ProductCatalogueLongDescriptionTranslations"_s,
                              {u"ProductCatalogueNumber"_s, u"CultureNameWithRegionAndScript"_s},
                              {u"TranslatedDescriptionText"_s}) +
        u"</MissingIndexes>"_s;
    // The grant is 512 times what was used, 1048576 against 2048. Both warnings stand directly in
    // the query plan and not in an operator, which makes them warnings of the whole plan.
    const QString warnings =
        u"<Warnings><PlanAffectingConvert ConvertIssue=\"Seek Plan\" Expression=\"%1\" />"
        u"<MemoryGrantWarning GrantWarningKind=\"Excessive Grant\" RequestedMemory=\"1048576\" "
        u"GrantedMemory=\"1048576\" MaxUsedMemory=\"2048\" /></Warnings>"_s.arg(
            realShapeEscaped(realShapeConvert()));
    // Element names with attributes close with the name alone.
    QString wide = realShapeRelOps(chain, 0, 812.5);
    wide.replace(u"</IndexScan Ordered=\"0\">"_s, u"</IndexScan>"_s);
    const QString first = realShapeStatement(
        1, realShapeLongText(),
        u"<QueryPlan DegreeOfParallelism=\"1\">"_s + warnings + hints + wide + u"</QueryPlan>"_s, 812.5);
    // Closes itself without a QueryPlan. It stands between two statements that have one, so a
    // reader that skips it must still match the third statement with its own plan.
    const QString none =
        u"<StmtSimple StatementId=\"2\" StatementText=\"SET NOCOUNT ON\" StatementType=\"SET ON/OFF\" />"_s;
    std::vector<RealShapeOp> shortChain;
    shortChain.push_back(
        {u"Clustered Index Scan"_s,
         u"Clustered Index Scan"_s,
         u"7368560"_s,
         u"7368556"_s,
         u"8.1"_s,
         u"Database=\"[SalesWarehouse]\" Schema=\"[dbo]\" Table=\"[SalesOrderDetailArchive]\" "
         u"Index=\"[PK_SalesOrderDetailArchive]\" Alias=\"[d]\" IndexKind=\"Clustered\""_s,
         {},
         u"IndexScan Ordered=\"0\""_s});
    QString small = realShapeRelOps(shortChain, 0, 9.5);
    small.replace(u"</IndexScan Ordered=\"0\">"_s, u"</IndexScan>"_s);
    const QString third =
        realShapeStatement(3, u"SELECT COUNT_BIG(*) FROM dbo.SalesOrderDetailArchive AS d"_s,
                           u"<QueryPlan DegreeOfParallelism=\"1\">"_s + small + u"</QueryPlan>"_s, 9.5);
    return realShapePlan({first, none, third});
}

inline std::vector<PlanDocument> realShapeDocuments() {
    auto parsed = PlanDocument::parse(0, realShapeActualPlan());
    // A failed parse fails the calling test here but does not stop it. The caller then gets an
    // empty list and must check the size before it takes the first document.
    EXPECT_TRUE(parsed.has_value());
    if (!parsed) return {};
    return {std::move(*parsed)};
}

} // namespace orvek::testing

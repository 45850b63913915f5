// Fixture loading and generated plans shared by the plan tests.
#pragma once
#include "SQLKit/Plans/ShowPlan.h"
#include <QFile>
#include <QString>
#include <gtest/gtest.h>

namespace orvek::PlanFixtures {

// Supplies the plan tests with input, either showplan files read from the fixtures directory or
// showplan XML built in memory. Parsing a file goes through the loader and hands back the
// statements, while the builders return plain XML text that a test still has to parse. A missing
// or unparsable file is recorded as a non-fatal test failure and gives an empty result, so the
// calling test keeps running and must check for emptiness before indexing.
inline QString load(const char* name) {
    QFile file(QStringLiteral(ORVEK_FIXTURES_DIR "/plans/") + QString::fromUtf8(name));
    if (!file.open(QIODevice::ReadOnly)) {
        ADD_FAILURE() << "missing fixture " << name;
        return QString();
    }
    return QString::fromUtf8(file.readAll());
}

inline std::vector<PlanStatement> parse(const char* name) {
    // Not const, so that the statements can be moved out of the result below instead of copied.
    auto parsed = ShowPlan::parse(load(name));
    if (!parsed) {
        ADD_FAILURE() << name << ": " << parsed.error().description().toStdString();
        return {};
    }
    return std::move(*parsed);
}

// A statement whose operators nest `depth` deep, each one the only input of the one above.
inline QString nested(int depth) {
    // The statement's cost equals that of the outermost operator. With depth 3 the subtree costs
    // are 3, 2 and 1 for nodes 0, 1 and 2, which leaves each operator a cost of 1 of its own.
    QString xml =
        QStringLiteral("<ShowPlanXML><BatchSequence><Batch><Statements>"
                       "<StmtSimple StatementText=\"SELECT 1\" StatementSubTreeCost=\"%1\"><QueryPlan>")
            .arg(depth);
    for (int i = 0; i < depth; ++i)
        xml += QStringLiteral("<RelOp NodeId=\"%1\" PhysicalOp=\"Filter\" LogicalOp=\"Filter\" "
                              "EstimatedTotalSubtreeCost=\"%2\"><Filter>")
                   .arg(i)
                   .arg(depth - i);
    // Elements are closed only after all are open, which is what makes them nest rather than stand
    // side by side.
    for (int i = 0; i < depth; ++i)
        xml += QStringLiteral("</Filter></RelOp>");
    xml += QStringLiteral("</QueryPlan></StmtSimple></Statements></Batch></BatchSequence></ShowPlanXML>");
    return xml;
}

// An actual plan of `operators` operators, each a leaf input of one Concatenation, every leaf with
// four threads of counters; about 1.2 KB per operator.
inline QString wide(int operators) {
    QString xml =
        QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-16\"?>\n<ShowPlanXML xmlns=\"http://"
                       "schemas.microsoft.com/sqlserver/2004/07/showplan\"><BatchSequence><Batch><Statements>"
                       "<StmtSimple StatementText=\"SELECT 1\" StatementSubTreeCost=\"%1\"><QueryPlan>"
                       "<RelOp NodeId=\"0\" PhysicalOp=\"Concatenation\" LogicalOp=\"Concatenation\" "
                       "EstimatedTotalSubtreeCost=\"%1\"><Concat>")
            .arg(operators);
    // Starts at 1 because the Concatenation is node 0 and counts as an operator: 3 operators means
    // two leaves. Leaves cost 1 each, so the root's own share is also 1.
    for (int i = 1; i < operators; ++i) {
        xml += QStringLiteral(
                   "<RelOp NodeId=\"%1\" PhysicalOp=\"Clustered Index Scan\" LogicalOp=\"Clustered Index "
                   "Scan\" EstimateRows=\"100\" EstimatedTotalSubtreeCost=\"1\"><OutputList>"
                   "<ColumnReference Database=\"[Shop]\" Schema=\"[dbo]\" Table=\"[Orders]\" Alias=\"[o]\" "
                   "Column=\"OrderID\" /></OutputList><RunTimeInformation>")
                   .arg(i);
        // Four threads of 25 rows add up to the leaf's estimate of 100, so estimate and actual
        // agree. Elapsed time varies by thread and leaf: leaf 8 gets 2, 3, 4 and 5 ms.
        for (int t = 1; t <= 4; ++t)
            xml += QStringLiteral(
                       "<RunTimeCountersPerThread Thread=\"%1\" ActualRows=\"25\" ActualExecutions=\"1\" "
                       "ActualElapsedms=\"%2\" ActualCPUms=\"1\" ActualScans=\"1\" />")
                       .arg(t)
                       .arg(t + i % 7);
        xml += QStringLiteral(
            "</RunTimeInformation><IndexScan><Object Database=\"[Shop]\" Schema=\"[dbo]\" "
            "Table=\"[Orders]\" Index=\"[PK_Orders]\" Alias=\"[o]\" /><Predicate><ScalarOperator "
            "ScalarString=\"[Shop].[dbo].[Orders].[Status] as [o].[Status]=(3)\" /></Predicate>"
            "</IndexScan></RelOp>");
    }
    xml += QStringLiteral("</Concat></RelOp></QueryPlan></StmtSimple></Statements></Batch></BatchSequence>"
                          "</ShowPlanXML>");
    return xml;
}

// Wraps RelOp XML into a one-statement plan of the given cost.
inline QString statement(const QString& relOps, const QString& cost = QStringLiteral("1"),
                         const QString& queryPlanExtra = QString()) {
    // The three texts go in through one arg call, which substitutes in a single pass. With chained
    // calls, a %2 or %3 inside inserted XML, as a LIKE pattern may hold, would be replaced too.
    // Nothing is escaped here, so callers pass well-formed XML.
    return QStringLiteral("<ShowPlanXML xmlns=\"http://schemas.microsoft.com/sqlserver/2004/07/showplan\">"
                          "<BatchSequence><Batch><Statements><StmtSimple StatementText=\"SELECT 1\" "
                          "StatementSubTreeCost=\"%1\"><QueryPlan>%2%3</QueryPlan></StmtSimple></Statements>"
                          "</Batch></BatchSequence></ShowPlanXML>")
        .arg(cost, queryPlanExtra, relOps);
}

} // namespace orvek::PlanFixtures

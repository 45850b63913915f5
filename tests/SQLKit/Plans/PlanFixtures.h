// Fixture loading and generated plans shared by the plan tests.
#pragma once
#include "SQLKit/Plans/ShowPlan.h"
#include <QFile>
#include <QString>
#include <gtest/gtest.h>

namespace orvek::PlanFixtures {

inline QString load(const char* name) {
    QFile file(QStringLiteral(ORVEK_FIXTURES_DIR "/plans/") + QString::fromUtf8(name));
    if (!file.open(QIODevice::ReadOnly)) {
        ADD_FAILURE() << "missing fixture " << name;
        return QString();
    }
    return QString::fromUtf8(file.readAll());
}

inline std::vector<PlanStatement> parse(const char* name) {
    auto parsed = ShowPlan::parse(load(name));
    if (!parsed) {
        ADD_FAILURE() << name << ": " << parsed.error().description().toStdString();
        return {};
    }
    return std::move(*parsed);
}

// A statement whose operators nest `depth` deep, each one the only input of the one above.
inline QString nested(int depth) {
    QString xml =
        QStringLiteral("<ShowPlanXML><BatchSequence><Batch><Statements>"
                       "<StmtSimple StatementText=\"SELECT 1\" StatementSubTreeCost=\"%1\"><QueryPlan>")
            .arg(depth);
    for (int i = 0; i < depth; ++i)
        xml += QStringLiteral("<RelOp NodeId=\"%1\" PhysicalOp=\"Filter\" LogicalOp=\"Filter\" "
                              "EstimatedTotalSubtreeCost=\"%2\"><Filter>")
                   .arg(i)
                   .arg(depth - i);
    for (int i = 0; i < depth; ++i)
        xml += QStringLiteral("</Filter></RelOp>");
    xml += QStringLiteral("</QueryPlan></StmtSimple></Statements></Batch></BatchSequence></ShowPlanXML>");
    return xml;
}

// Wraps RelOp XML into a one-statement plan of the given cost.
inline QString statement(const QString& relOps, const QString& cost = QStringLiteral("1"),
                         const QString& queryPlanExtra = QString()) {
    return QStringLiteral("<ShowPlanXML xmlns=\"http://schemas.microsoft.com/sqlserver/2004/07/showplan\">"
                          "<BatchSequence><Batch><Statements><StmtSimple StatementText=\"SELECT 1\" "
                          "StatementSubTreeCost=\"%1\"><QueryPlan>%2%3</QueryPlan></StmtSimple></Statements>"
                          "</Batch></BatchSequence></ShowPlanXML>")
        .arg(cost, queryPlanExtra, relOps);
}

} // namespace orvek::PlanFixtures

// One statement of a plan: its operator tree, index hints and warnings.
#pragma once
#include "SQLKit/Plans/CompactOptional.h"
#include "SQLKit/Plans/MissingIndex.h"
#include "SQLKit/Plans/PlanNode.h"
#include "SQLKit/Plans/PlanStatementUtf8.h"
#include "SQLKit/Plans/SharedPlanNode.h"
#include "SQLKit/Plans/SideList.h"
#include <QString>
#include <QStringList>
#include <optional>
#include <utility>
#include <vector>

namespace orvek {

struct PlanStatement {
    // The statement's SQL as UTF-8: mostly a slice of the plan's own text (see text()).
    PlanStatementUtf8 textUtf8;
    QString statementType;
    double cost = 0;
    double costPercent = 0;
    SharedPlanNode nodes; // the root operator, shared by the statement's copies
    // Held out of line: most statements of a long script have neither.
    SideList<std::vector<MissingIndex>> missingIndexes;
    SideList<QStringList> warnings;
    CompactOptional<qint64> degreeOfParallelism;

    PlanStatement() = default;
    PlanStatement(const QString& text, QString statementType, double cost)
        : textUtf8(text)
        , statementType(std::move(statementType))
        , cost(cost) {}
    PlanStatement(PlanStatementUtf8 text, QString statementType, double cost)
        : textUtf8(std::move(text))
        , statementType(std::move(statementType))
        , cost(cost) {}

    // The statement's SQL, decoded from its bytes on each call: a list decodes only the
    // statements in sight, and a search over a long plan reads textUtf8 or decodes off the main
    // thread.
    QString text() const { return textUtf8.toString(); }
    void setText(QStringView text) { textUtf8 = PlanStatementUtf8(text); }

    bool operator==(const PlanStatement&) const = default;
};

} // namespace orvek

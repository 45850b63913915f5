// One plan as a whole: the showplan text and its statements.
#pragma once
#include "SQLKit/Plans/PlanStatement.h"
#include "SQLKit/Plans/PlanStatements.h"
#include "SQLKit/Plans/ShowPlanError.h"
#include <expected>
#include <vector>

namespace orvek {

struct PlanDocument {
    qint64 id = 0;
    QString xml;
    PlanStatements statements; // shared by the document's copies
    bool isActual = false;     // the text carries run-time counters

    PlanDocument() = default;
    // For callers that already hold parsed statements; isActual follows the text.
    PlanDocument(qint64 id, QString xml, std::vector<PlanStatement> statements);

    // Parses xml with ShowPlan::parse.
    static std::expected<PlanDocument, ShowPlanError> parse(qint64 id, const QString& xml);
    static bool textIsActual(const QString& xml);

    bool operator==(const PlanDocument&) const = default;
};

} // namespace orvek

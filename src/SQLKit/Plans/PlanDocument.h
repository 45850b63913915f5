// One plan as a whole: the showplan text and its statements.
#pragma once
#include "SQLKit/Plans/PlanStatement.h"
#include "SQLKit/Plans/PlanStatements.h"
#include "SQLKit/Plans/ShowPlanError.h"

#include <QHashFunctions>
#include <QString>
#include <expected>
#include <vector>

namespace orvek {

struct PlanDocument {
    qint64 id = 0;
    QString xml;
    PlanStatements statements; // shared by the document's copies
    bool isActual = false;     // the text carries run-time counters
    // qHash of the text, worked out once where the document is made (on the pool for a long plan),
    // so what is looked up by a plan's text never hashes hundreds of megabytes again.
    size_t xmlHash = qHash(QString());

    PlanDocument() = default;
    // For callers that already hold parsed statements; isActual follows the text.
    PlanDocument(qint64 id, QString xml, std::vector<PlanStatement> statements);

    // Parses xml with ShowPlan::parse.
    static std::expected<PlanDocument, ShowPlanError> parse(qint64 id, const QString& xml);
    static bool textIsActual(const QString& xml);

    bool operator==(const PlanDocument&) const = default;
};

} // namespace orvek

#include "SQLKit/Plans/PlanDocument.h"

#include "SQLKit/Plans/ShowPlan.h"

using namespace Qt::Literals::StringLiterals;

namespace orvek {

QString ShowPlanError::description() const {
    if (kind == Kind::notAPlan) return u"This isn't a SQL Server execution plan (no ShowPlanXML root)."_s;
    return u"The plan XML couldn't be read: "_s + detail;
}

PlanDocument::PlanDocument(qint64 documentId, QString text, std::vector<PlanStatement> parsed)
    : id(documentId)
    , xml(std::move(text))
    , statements(std::move(parsed))
    , isActual(textIsActual(xml))
    , xmlHash(qHash(xml)) {}

bool PlanDocument::textIsActual(const QString& xml) {
    return xml.contains(u"RunTimeCountersPerThread"_s);
}

std::expected<PlanDocument, ShowPlanError> PlanDocument::parse(qint64 id, const QString& xml) {
    auto statements = ShowPlan::parse(xml);
    if (!statements) return std::unexpected(statements.error());
    return PlanDocument(id, xml, std::move(*statements));
}

} // namespace orvek

/*
 * Builds a plan document from its text, parsing it first or taking statements the caller already
 * has. Both parse functions and the QString constructor end in fromUtf8, which derives the flag
 * and the hash from the very bytes it stores. When parsing fails, the error is passed on and no
 * document is made.
 */
#include "SQLKit/Plans/PlanDocument.h"

#include "SQLKit/Plans/ShowPlan.h"

using namespace Qt::Literals::StringLiterals;

namespace orvek {

QString ShowPlanError::description() const {
    if (kind == Kind::notAPlan) return u"This isn't a SQL Server execution plan (no ShowPlanXML root)."_s;
    return u"The plan XML couldn't be read: "_s + detail;
}

PlanDocument::PlanDocument(qint64 documentId, const QString& text, std::vector<PlanStatement> parsed)
    : PlanDocument(fromUtf8(documentId, text.toUtf8(), std::move(parsed))) {}

PlanDocument PlanDocument::fromUtf8(qint64 documentId, QByteArray text, std::vector<PlanStatement> parsed) {
    PlanDocument document;
    document.id = documentId;
    // The flag and the hash are read before text is moved into the document below.
    document.isActual = textIsActual(text);
    document.xmlHash = qHash(text);
    document.xmlUtf8 = std::move(text);
    document.statements = std::move(parsed);
    return document;
}

bool PlanDocument::textIsActual(QByteArrayView xmlUtf8) {
    // A plain byte search, so it needs no parsed statements.
    return xmlUtf8.contains("RunTimeCountersPerThread");
}

std::expected<PlanDocument, ShowPlanError> PlanDocument::parse(qint64 id, const QString& xml) {
    auto statements = ShowPlan::parse(xml);
    if (!statements) return std::unexpected(statements.error());
    return PlanDocument(id, xml, std::move(*statements));
}

std::expected<PlanDocument, ShowPlanError> PlanDocument::parseUtf8(qint64 id, QByteArray xmlUtf8) {
    auto statements = ShowPlan::parseUtf8(xmlUtf8);
    if (!statements) return std::unexpected(statements.error());
    return fromUtf8(id, std::move(xmlUtf8), std::move(*statements));
}

} // namespace orvek

// One plan as a whole: the showplan text and its statements.
#pragma once
#include "SQLKit/Plans/PlanStatement.h"
#include "SQLKit/Plans/PlanStatements.h"
#include "SQLKit/Plans/ShowPlanError.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QHashFunctions>
#include <QString>
#include <expected>
#include <vector>

namespace orvek {

struct PlanDocument {
    qint64 id = 0;
    // The showplan text as UTF-8, shared by the document's copies: the server's plans are mostly
    // ASCII, so this holds a long plan in half the memory of its UTF-16 text, which is made only
    // where a reader asks for it (text()).
    QByteArray xmlUtf8;
    PlanStatements statements; // shared by the document's copies
    bool isActual = false;     // the text carries run-time counters
    // qHash of the text, worked out once where the document is made (on the pool for a long plan),
    // so what is looked up by a plan's text never hashes hundreds of megabytes again.
    size_t xmlHash = qHash(QByteArray());

    PlanDocument() = default;
    // For callers that already hold parsed statements; isActual follows the text.
    PlanDocument(qint64 id, const QString& xml, std::vector<PlanStatement> statements);
    static PlanDocument fromUtf8(qint64 id, QByteArray xmlUtf8, std::vector<PlanStatement> statements);

    // The showplan text, made from the bytes on each call: for showing, copying and editing it.
    QString text() const { return QString::fromUtf8(xmlUtf8); }
    qsizetype textSize() const { return xmlUtf8.size(); }

    // Parses xml with ShowPlan::parse.
    static std::expected<PlanDocument, ShowPlanError> parse(qint64 id, const QString& xml);
    // The same for UTF-8 text, kept as it is.
    static std::expected<PlanDocument, ShowPlanError> parseUtf8(qint64 id, QByteArray xmlUtf8);
    static bool textIsActual(QByteArrayView xmlUtf8);

    bool operator==(const PlanDocument&) const = default;
};

} // namespace orvek

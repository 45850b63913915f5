#pragma once
// The texts of index advice in the plan pane: reasons whose step mentions link to their operator,
// the summary's index part, node tooltips and the details line, the catalog check and the rows of
// a table's existing indexes. Pure functions, called on every refresh of the views that show them.

#include "OrvekUI/Plans/PlanSelection.h"
#include "SQLKit/Advisor/ExistingIndex.h"
#include "SQLKit/Advisor/IndexSuggestion.h"
#include "SQLKit/Advisor/PlanIndexAdvice.h"
#include "SQLKit/Plans/PlanSteps.h"
#include "SQLKit/Plans/PlanSummary.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace orvek::IndexSuggestionText {

// One piece of a reason: plain text, or a step mention that selects its operator.
struct Run {
    QString text;
    std::optional<PlanSelection> link;
    bool operator==(const Run&) const = default;
};

struct ExistingRow {
    QString name;
    QString detail;
    bool operator==(const ExistingRow&) const = default;
};

// "Step n" and "step n" become links while n is one of the steps; others stay plain.
std::vector<Run> reason(const QString& text, const std::optional<PlanSteps>& steps, qint64 document,
                        qint64 statement);
// Escaped runs in pre-wrap spans; links underlined, their hrefs built from integers only.
QString html(const std::vector<Run>& runs);
// " 2 index suggestions." after the statement's own summary; none for 0.
std::vector<PlanSummaryPart> summaryParts(qsizetype count);
// Node id to the names of the suggestions resting on it, each name once, in first-seen order.
QHash<qint64, QStringList> byNode(const std::vector<IndexSuggestion>& suggestions);
QString badgeTooltip(const QStringList& names);
QHash<qint64, QString> badgeTips(const std::vector<IndexSuggestion>& suggestions);
std::optional<QString> detailLine(qint64 node, const std::vector<IndexSuggestion>& suggestions);
std::optional<QString> check(const PlanIndexAdvice::Check& check);
std::vector<ExistingRow> existingRows(const std::vector<ExistingIndex>& indexes);

} // namespace orvek::IndexSuggestionText

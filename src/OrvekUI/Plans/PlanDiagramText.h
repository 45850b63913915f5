#pragma once
// Every text the plan diagram shows or copies: card lines, tooltips, the copied text, arrow widths,
// the statement summary with its step links, and the link format read back into a selection.

#include "OrvekUI/Plans/PlanSelection.h"
#include "SQLKit/Plans/NodeExplanation.h"
#include "SQLKit/Plans/PlanNode.h"
#include "SQLKit/Plans/PlanStatement.h"
#include "SQLKit/Plans/PlanSteps.h"
#include "SQLKit/Plans/PlanSummary.h"

#include <QColor>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace orvek::PlanDiagramText {

// The texts of one operator card, in full: fitting them into the card is the canvas's work.
struct Box {
    QString name;
    std::optional<QString> logical; // "(Inner Join)" when it differs from the physical name
    std::optional<QString> object;
    QString cost;                // "Cost: 12 %"
    std::optional<QString> rows; // with actual rows: "12 of 10 (120%)"
    bool rowsAreOff = false;
    std::optional<QString> elapsed; // "4 ms"
    QString summary;
    bool operator==(const Box&) const = default;
};

Box box(const PlanNode& node, const NodeExplanation& explanation);
QStringList properties(const PlanNode& node);
QString nodeTooltip(const PlanNode& node, const PlanStatement& statement, const PlanSteps& steps);
QString copyText(const PlanNode& node, const PlanStatement& statement, const PlanSteps& steps);
QString arrowTooltip(const PlanNode& child, const PlanNode& parent, const PlanSteps& steps);
// "512 B", "12 KB", "3.4 MB".
QString bytes(double amount);
// 1 for a row, growing with the decimal logarithm to 12 at a million rows.
double arrowWidth(double rows);

// "orvek-plan://select/3/0/12"
QString link(const PlanSelection& selection);
// The statement summary as rich text: each part a run of escaped plain text, linked parts
// underlined links to their operator, problem parts in `problemColor`.
QString summary(const std::vector<PlanSummaryPart>& parts, qint64 document, qint64 statement,
                const QColor& problemColor);
// The selection a followed link names. Takes the link's text as written: a URL parser would fold
// the case of scheme and host, which must match exactly.
std::optional<PlanSelection> selection(const QString& link);
// At most `max` user-perceived characters, cut in the middle with "…".
QString middleTruncated(const QString& text, qsizetype max);

} // namespace orvek::PlanDiagramText

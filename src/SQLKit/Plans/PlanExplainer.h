// Plain-language texts about plan operators: titles, row phrases, tips, explanations and arrow
// texts, all pure functions of the plan model and its step numbers.
#pragma once
#include "SQLKit/Plans/NodeExplanation.h"
#include "SQLKit/Plans/PlanNode.h"
#include "SQLKit/Plans/PlanStatement.h"
#include "SQLKit/Plans/PlanSteps.h"
#include <QString>
#include <QStringList>
#include <optional>
#include <utility>

namespace orvek::PlanExplainer {

// physicalOp, with " (logicalOp)" when that differs and is not empty.
QString title(const PlanNode& node);
// "12 rows" with actual rows, else "about 12 rows" of the estimate over all executions.
QString rowPhrase(const PlanNode& node);
// "step 2, step 3 and step 4"
QString joinedSteps(const QStringList& texts);
// "[Code]" for each column converted by CONVERT_IMPLICIT, in order of first appearance.
QStringList convertedColumns(const QString& text);
// The first table met going breadth-first from the operator down.
std::optional<QString> nearestTable(const PlanNode& node);
// The operator that has a child with the given id, found with a stack walk from the root.
const PlanNode* parent(qint64 id, const PlanNode& root);

// Shared terms.
double rowCount(const PlanNode& node);
double executions(const PlanNode& node);
std::optional<QString> table(const PlanNode& node);
std::optional<QString> plainTable(const PlanNode& node);
std::optional<QString> index(const PlanNode& node);
qint64 stepNumber(const PlanNode& node, const std::optional<PlanSteps>& steps);
// A predicate as shown: qualified names shortened, cut to 200 user-perceived characters.
QString shownPredicate(const QString& text);
// "[o].Total" gives "[Total]", "Expr1004" gives "[Expr1004]".
QString columnLabel(const QString& outputColumn);
// The first other input of the operator's parent; none without a root, parent or other input.
const PlanNode* sibling(const PlanNode& node, const PlanStatement& statement);

// How many rows a scan reads: the actual rows read in an actual plan, else the estimate per
// execution (rows to be read, else the table's rows) over all executions, never fewer than the
// rows it passes on. `all` only when that equals the table's rows on every execution.
struct ScanReading {
    double rows = 0;
    double runs = 1;       // runs of the scan (actual, else estimated executions)
    double threads = 1;    // the threads one run was split over, in an actual parallel plan
    bool neverRan = false; // an actual plan's scan with no execution: it read nothing
    bool all = false;      // the plan says every row of the table is read
    bool exact = false;    // counted by the server, not estimated
    bool atLeast = false;  // an estimate raised to the rows actually passed on
};
ScanReading scanReading(const PlanNode& node);
// A table variable or table-valued parameter ("[@t]"): it has no statistics.
bool isTableVariable(const QString& table);
// A system table ("[sys].[sysschobjs]"): its statistics are not ours to update.
bool isSystemTable(const QString& table);
// The table as a statement names it: a temporary table's padded internal name
// ("[dbo].[#Work_____…0000000000A1]") is "#Work"; other names stay as they are.
QString statementTableName(const QString& table);
// "a" or "an" before an operator name: "an Assert", "a UDX".
QString article(const QString& word);

// The index seek or scan whose rows a Key or RID Lookup fetches for: the access operator that feeds
// the outer side of the nearest join above the lookup that has it on an inner side, found through
// joins, filters, compute scalars, exchanges, sorts and tops; one on the lookup's table (and alias) first.
// None when there is no such join or operator.
const PlanNode* lookupSource(const PlanNode& lookup, const PlanNode& root);
// The predicate without its bitmap probes (PROBE(Opt_Bitmap...)), which the engine adds itself and
// no index serves; none when nothing else is left.
std::optional<QString> withoutBitmapProbes(const std::optional<QString>& predicate);

// Advice and severity for one operator; used by explain.
std::pair<QStringList, NodeExplanation::Severity>
tipsFor(const PlanNode& node, const PlanStatement& statement, const std::optional<PlanSteps>& steps);
NodeExplanation explain(const PlanNode& node, const PlanStatement& statement,
                        const std::optional<PlanSteps>& steps = std::nullopt);
// "Step 3 passes about 1,200 rows (estimated) to step 5"
QString arrowText(const PlanNode& child, const PlanNode& parentNode, const std::optional<PlanSteps>& steps);

} // namespace orvek::PlanExplainer

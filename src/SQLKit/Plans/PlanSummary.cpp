/*
 * Turns one statement's plan into a short paragraph, built as text parts so that a part about a
 * particular operator can carry that operator's id. Operators are first put in step order, and
 * that list then feeds each later stage: naming the costliest operator, collecting problems,
 * placing statement-level conversions and finding the longest elapsed time. Problems are gathered
 * in a separate list because their number has to be written before the first of them. Joining the
 * parts in order gives the plain text.
 */
#include "SQLKit/Plans/PlanSummary.h"

#include "SQLKit/Plans/PlanExplainer.h"
#include "SQLKit/Plans/PlanFormat.h"
#include "SQLKit/Plans/PlanIdIndex.h"
#include "SQLKit/Plans/PlanNumbers.h"
#include <cmath>
#include <utility>
#include <vector>

using namespace Qt::Literals::StringLiterals;

namespace orvek::PlanSummary {

namespace {

QString stepText(const PlanNode& node, const std::optional<PlanSteps>& steps) {
    return QString::number(PlanExplainer::stepNumber(node, steps));
}

// A small cost that isn't zero shows as "<1%", so 0.3 doesn't read as no cost at all; exactly 0
// takes the ordinary path.
QString percentText(double value) {
    if (value > 0 && value < 0.5) return u"<1%"_s;
    return PlanNumbers::fixed(value, 0) + u'%';
}

// Rounds to one decimal and drops it when it is zero: 87.04 becomes 87.0 and shows as "87", while
// 87.26 shows as "87.3". The bound of 1e15 keeps the cast to qint64 in range; larger values,
// infinity and NaN go to the fixed formatting instead.
QString impactText(double impact) {
    const double rounded = std::round(impact * 10) / 10;
    if (rounded == std::trunc(rounded) && std::fabs(rounded) < 1e15) return QString::number(qint64(rounded));
    return PlanNumbers::fixed(rounded, 1);
}

} // namespace

// The steps passed in decide both the order and which operators are considered: an id in them that
// the plan lacks is skipped. Without them, steps are computed from the root. The node pointers
// used throughout point into the statement, so its tree must stay unchanged during the call.
std::vector<PlanSummaryPart> parts(const PlanStatement& statement, const std::optional<PlanSteps>& given) {
    if (!statement.nodes) return {{u"No plan for this statement."_s, std::nullopt, false}};
    const PlanNode& root = *statement.nodes;
    const std::optional<PlanSteps> steps = given ? given : std::optional<PlanSteps>(PlanSteps(root));

    // Operators by id, the first visited keeping an id, each with its parent: a position in the
    // walk by id and the walk's pairs take a fraction of what two hashes of fifty thousand
    // operators took.
    std::vector<std::pair<const PlanNode*, const PlanNode*>> walked; // operator, parent
    PlanIdIndex byID;
    byID.reserve(steps->order.size());
    walked.reserve(steps->order.size());
    std::vector<std::pair<const PlanNode*, const PlanNode*>> pending{{&root, nullptr}};
    while (!pending.empty()) {
        // Taken by value, since the pop and the pushes below would invalidate a reference into the
        // vector.
        const auto visit = pending.back();
        pending.pop_back();
        // The size before the push is the position this operator is about to get in the walk.
        byID.insert(visit.first->id, qint64(walked.size()));
        walked.push_back(visit);
        for (const PlanNode& child : visit.first->children)
            pending.emplace_back(&child, visit.first);
    }
    std::vector<const PlanNode*> ordered;
    std::vector<const PlanNode*> parents; // of each of ordered
    ordered.reserve(steps->order.size());
    parents.reserve(steps->order.size());
    // Both lists grow together, so the same index gives an operator and its parent; the root's
    // parent is null.
    for (qint64 id : steps->order)
        if (const auto found = byID.find(id)) {
            ordered.push_back(walked[size_t(*found)].first);
            parents.push_back(walked[size_t(*found)].second);
        }
    // Swapping with an empty temporary releases the memory now, which clear() would not do. The
    // pointers already copied out refer to plan nodes, not to this list, and stay valid.
    std::vector<std::pair<const PlanNode*, const PlanNode*>>().swap(walked);

    std::vector<PlanSummaryPart> result;
    if (!ordered.empty()) {
        // The costs are the optimizer's guesses: in an actual plan an operator that never ran did
        // none of the work, so the costliest one that ran is named.
        const auto neverRan = [](const PlanNode* node) {
            return node->actualExecutions && *node->actualExecutions == 0;
        };
        // An operator without an execution count is not taken as one that never ran, so a plan
        // without actual figures is handled here too. The strict comparison gives a tie to the
        // earliest step. This stays null only when every listed operator reports zero executions.
        const PlanNode* top = nullptr;
        for (const PlanNode* node : ordered)
            if (!neverRan(node) && (!top || node->operatorCostPercent > top->operatorCostPercent)) top = node;
        const bool nothingRan = !top;
        if (nothingRan) {
            top = ordered.front();
            for (const PlanNode* node : ordered)
                if (node->operatorCostPercent > top->operatorCostPercent) top = node;
        }
        QString lead = nothingRan ? u"The optimizer expected most of the work ("_s : u"Most of the work ("_s;
        lead += percentText(top->operatorCostPercent) + (nothingRan ? u") in step "_s : u") is in step "_s) +
                stepText(*top, steps) + u", "_s + top->physicalOp;
        if (const auto plain = PlanExplainer::plainTable(*top)) lead += u" of "_s + *plain;
        if (nothingRan) lead += u", which never ran"_s;
        result.push_back({lead + u'.', top->id, false});
    }

    std::vector<PlanSummaryPart> problems;
    for (size_t at = 0; at < ordered.size(); ++at) {
        const PlanNode* node = ordered[at];
        const QString step = stepText(*node, steps);
        // Marks where this operator's problems begin, so the duplicate check below compares only
        // with its own.
        const size_t first = problems.size();
        // A wrong estimate carries into the operators it feeds: a chain of misestimates is named
        // once, at its top, with the number of operators below it.
        const PlanNode* above = parents[at];
        if (node->rowEstimateIsOff() && !(above && above->rowEstimateIsOff())) {
            const double ratio = node->rowEstimateFactor().value_or(1);
            qint64 below = 0;
            std::vector<const PlanNode*> chain{node};
            // Descends only through misestimated children, so an accurate operator ends the chain.
            // If A and its child B are off, B's child C is accurate and C's child D is off, A
            // reports 1 more below it and D is named as a separate problem.
            while (!chain.empty()) {
                const PlanNode* current = chain.back();
                chain.pop_back();
                for (const PlanNode& child : current->children)
                    if (child.rowEstimateIsOff()) {
                        ++below;
                        chain.push_back(&child);
                    }
            }
            QString text = u"a "_s + PlanFormat::count(ratio) + u"\u00d7 row misestimate at step "_s + step;
            if (below > 0) text += u" (and "_s + PlanFormat::count(double(below)) + u" more below it)"_s;
            problems.push_back({text, node->id, true});
        }
        const auto add = [&](const QString& text) {
            // An operator with the same warning twice (a spill on two threads) is named once.
            for (size_t i = first; i < problems.size(); ++i)
                if (problems[i].text == text) return;
            problems.push_back({text, node->id, true});
        };
        for (const QString& warning : node->warnings) {
            if (warning.startsWith(u"Spilled to tempdb"_s) || warning.contains(u" spill: "_s)) {
                add(u"a spill to tempdb at step "_s + step);
            } else if (warning == u"No join predicate"_s) {
                add(u"a missing join predicate at step "_s + step);
            } else if (warning.startsWith(u"Type conversion"_s)) {
                // One warning can name several columns, and each becomes its own problem.
                for (const QString& label : PlanExplainer::convertedColumns(warning))
                    add(u"an implicit conversion on "_s + label + u" at step "_s + step);
            }
        }
    }
    // Statement warnings carry no operator. Conversion labels are collected once each here and
    // matched to a step afterwards, while grants and spills are reported without a step.
    QStringList statementConversions;
    for (const QString& warning : statement.warnings) {
        if (warning.startsWith(u"Type conversion"_s)) {
            for (const QString& label : PlanExplainer::convertedColumns(warning))
                if (!statementConversions.contains(label)) statementConversions.append(label);
        } else if (warning.startsWith(u"Memory grant"_s)) {
            problems.push_back({u"a memory grant warning"_s, std::nullopt, true});
        } else if (warning.startsWith(u"Spilled to tempdb"_s)) {
            problems.push_back({u"a spill to tempdb"_s, std::nullopt, true});
        }
    }
    for (const QString& label : statementConversions) {
        const PlanNode* found = nullptr;
        for (const PlanNode* node : ordered) {
            // The space keeps the two predicates from running together when they are searched as
            // one text. The search stops at the first match, so the earliest step that converts
            // the column is named; with no match the problem is still listed, without a step.
            const QString predicates =
                node->predicate.value_or(QString()) + u' ' + node->extras().seekPredicate.value_or(QString());
            if (PlanExplainer::convertedColumns(predicates).contains(label)) {
                found = node;
                break;
            }
        }
        if (found)
            problems.push_back(
                {u"an implicit conversion on "_s + label + u" at step "_s + stepText(*found, steps),
                 found->id, true});
        else
            problems.push_back({u"an implicit conversion on "_s + label, std::nullopt, true});
    }
    for (const MissingIndex& hint : statement.missingIndexes)
        problems.push_back(
            {u"a missing index (impact "_s + impactText(hint.impact) + u"%)"_s, std::nullopt, true});

    if (problems.empty()) {
        // The statement's own warnings are shown with the summary: it can't also say all is well.
        if (statement.warnings.isEmpty()) result.push_back({u" No problems found."_s, std::nullopt, false});
    } else {
        // Three problems read " 3 problems: a, b, and c." The separators are parts of their own,
        // so each problem part holds just its text and id.
        result.push_back({u" "_s + QString::number(problems.size()) +
                              (problems.size() == 1 ? u" problem"_s : u" problems"_s) + u": "_s,
                          std::nullopt, false});
        for (size_t i = 0; i < problems.size(); ++i) {
            if (i > 0)
                result.push_back({i + 1 == problems.size() ? u", and "_s : u", "_s, std::nullopt, false});
            result.push_back(problems[i]);
        }
        result.push_back({u"."_s, std::nullopt, false});
    }

    // The root may have no actual row count, so the first-child path is followed down to the
    // nearest operator that has one. If the path ends without any, the sentence is left out.
    const PlanNode* withActual = &root;
    while (!withActual->actualRows && !withActual->children.empty())
        withActual = &withActual->children.front();
    if (withActual->actualRows) {
        QString actual = u" Actual: "_s + PlanFormat::rows(double(*withActual->actualRows));
        std::optional<qint64> elapsed;
        // Keeps the largest elapsed time rather than a sum; the first value found is compared with
        // itself to start.
        for (const PlanNode* node : ordered)
            if (node->extras().actualElapsedMs)
                elapsed = std::max(elapsed.value_or(*node->extras().actualElapsedMs),
                                   *node->extras().actualElapsedMs);
        if (elapsed) actual += u" in "_s + PlanFormat::count(double(*elapsed)) + u" ms"_s;
        result.push_back({actual + u'.', std::nullopt, false});
    }
    return result;
}

// Adds no separators, so the parts have to be passed complete and in the order they were built.
QString text(const std::vector<PlanSummaryPart>& parts) {
    QString joined;
    for (const PlanSummaryPart& part : parts)
        joined += part.text;
    return joined;
}

} // namespace orvek::PlanSummary

#include "SQLKit/Plans/PlanExplainer.h"

#include "SQLKit/Plans/MissingIndex.h"
#include "SQLKit/Plans/PlanFormat.h"
#include "SQLKit/Plans/PlanRegex.h"
#include "SQLKit/Plans/ShowPlan.h"
#include "SQLKit/Text/Unicode.h"
#include <deque>
#include <vector>

using namespace Qt::StringLiterals;

namespace orvek::PlanExplainer {

QString title(const PlanNode& node) {
    if (!node.logicalOp.isEmpty() && node.logicalOp != node.physicalOp)
        return node.physicalOp + u" ("_s + node.logicalOp + u')';
    return node.physicalOp;
}

double rowCount(const PlanNode& node) {
    return node.actualRows ? double(*node.actualRows) : node.estimatedRowsAllExecutions();
}

double executions(const PlanNode& node) {
    return node.actualExecutions ? double(*node.actualExecutions) : node.estimatedExecutions();
}

QString rowPhrase(const PlanNode& node) {
    if (node.actualRows) return PlanFormat::rows(double(*node.actualRows));
    return u"about "_s + PlanFormat::rows(node.estimatedRowsAllExecutions());
}

QString joinedSteps(const QStringList& texts) {
    if (texts.isEmpty()) return QString();
    if (texts.size() == 1) return texts.front();
    return texts.mid(0, texts.size() - 1).join(u", "_s) + u" and "_s + texts.back();
}

QStringList convertedColumns(const QString& text) {
    QStringList labels;
    for (const QString& group : PlanRegex::implicitConversionTargets(text)) {
        const QString label = u'[' + MissingIndex::parts(group).constLast() + u']';
        if (!labels.contains(label)) labels.append(label);
    }
    return labels;
}

std::optional<QString> table(const PlanNode& node) {
    if (!node.objectRef) return std::nullopt;
    return node.objectRef->qualifiedTable();
}

std::optional<QString> plainTable(const PlanNode& node) {
    if (!node.objectRef) return std::nullopt;
    return node.objectRef->plainTable();
}

std::optional<QString> index(const PlanNode& node) {
    if (!node.objectRef) return std::nullopt;
    return node.objectRef->index;
}

qint64 stepNumber(const PlanNode& node, const std::optional<PlanSteps>& steps) {
    if (!steps) return 0;
    return steps->step(node.id).value_or(0);
}

std::optional<QString> nearestTable(const PlanNode& node) {
    std::deque<const PlanNode*> queue{&node};
    while (!queue.empty()) {
        const PlanNode* current = queue.front();
        queue.pop_front();
        if (auto found = table(*current)) return found;
        for (const PlanNode& child : current->children)
            queue.push_back(&child);
    }
    return std::nullopt;
}

const PlanNode* parent(qint64 id, const PlanNode& root) {
    std::vector<const PlanNode*> pending{&root};
    while (!pending.empty()) {
        const PlanNode* current = pending.back();
        pending.pop_back();
        for (const PlanNode& child : current->children)
            if (child.id == id) return current;
        for (const PlanNode& child : current->children)
            pending.push_back(&child);
    }
    return nullptr;
}

QString shownPredicate(const QString& text) {
    const QString shortened = ShowPlan::shortenNames(text);
    if (Unicode::graphemeCount(shortened) <= 200) return shortened;
    return Unicode::graphemePrefix(shortened, 199).toString() + u'\u2026';
}

QString columnLabel(const QString& outputColumn) {
    const QStringList pieces = outputColumn.split(u'.', Qt::SkipEmptyParts);
    const QString last = pieces.isEmpty() ? outputColumn : pieces.back();
    return last.startsWith(u'[') ? last : u'[' + last + u']';
}

const PlanNode* sibling(const PlanNode& node, const PlanStatement& statement) {
    if (!statement.nodes) return nullptr;
    const PlanNode* owner = parent(node.id, *statement.nodes);
    if (!owner) return nullptr;
    for (const PlanNode& child : owner->children)
        if (child.id != node.id) return &child;
    return nullptr;
}

} // namespace orvek::PlanExplainer

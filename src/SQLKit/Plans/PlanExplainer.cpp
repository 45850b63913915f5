/*
 * Answers questions about single operators of a plan: their titles, row counts, tables, neighbours
 * in the tree and how much a read took in. Run-time figures are preferred and estimates fill in
 * where they are absent. The functions keep no state between calls, and the node pointers they
 * return point into the caller's tree, so they last only as long as that tree stays unchanged.
 * lookupSource combines pathTo with a search of a join's first input.
 */
#include "SQLKit/Plans/PlanExplainer.h"

#include "SQLKit/Plans/MissingIndex.h"
#include "SQLKit/Plans/PlanFormat.h"
#include "SQLKit/Plans/PlanOperatorFamily.h"
#include "SQLKit/Plans/PlanRegex.h"
#include "SQLKit/Plans/ShowPlan.h"
#include "TextKit/Unicode.h"
#include <cmath>
#include <deque>
#include <vector>

using namespace Qt::Literals::StringLiterals;

namespace orvek::PlanExplainer {

QString title(const PlanNode& node) {
    // The logical name is added only where it differs: Hash Match with Inner Join gives "Hash
    // Match (Inner Join)", Sort with Sort just "Sort".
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
    // Three texts a, b, c give "a, b and c"; two give "a and b".
    return texts.mid(0, texts.size() - 1).join(u", "_s) + u" and "_s + texts.back();
}

QStringList convertedColumns(const QString& text) {
    QStringList labels;
    for (const QString& group : PlanRegex::implicitConversionTargets(text)) {
        // Only the last name part is kept, so the same column name from two tables yields one
        // label, at the place it was first seen.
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
    // 0 means no number, both without steps and for an operator the steps don't know.
    if (!steps) return 0;
    return steps->step(node.id).value_or(0);
}

std::optional<QString> nearestTable(const PlanNode& node) {
    // A queue makes this breadth-first: the node itself is tried first, then the table the fewest
    // levels below it, and the earlier child on a tie.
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
        // Ids are tested on the children, while their owner is at hand. The root is nobody's
        // child, so asking for its parent ends in nullptr, as does an unknown id.
        for (const PlanNode& child : current->children)
            if (child.id == id) return current;
        for (const PlanNode& child : current->children)
            pending.push_back(&child);
    }
    return nullptr;
}

QString shownPredicate(const QString& text) {
    const QString shortened = ShowPlan::shortenNames(text);
    // Counted in graphemes, so a combined character isn't cut in two. A longer text keeps 199 and
    // the ellipsis makes 200.
    if (Unicode::graphemeCount(shortened) <= 200) return shortened;
    return Unicode::graphemePrefix(shortened, 199).toString() + u'\u2026';
}

QString columnLabel(const QString& outputColumn) {
    // [dbo].[Orders].[Id] gives [Id], and Expr1003 gives [Expr1003]. A text of nothing but dots
    // has no pieces and is bracketed whole.
    const QStringList pieces = outputColumn.split(u'.', Qt::SkipEmptyParts);
    const QString last = pieces.isEmpty() ? outputColumn : pieces.back();
    return last.startsWith(u'[') ? last : u'[' + last + u']';
}

const PlanNode* sibling(const PlanNode& node, const PlanStatement& statement) {
    if (!statement.nodes) return nullptr;
    const PlanNode* owner = parent(node.id, *statement.nodes);
    if (!owner) return nullptr;
    // The first child with another id: for an operator with two inputs, the other input.
    for (const PlanNode& child : owner->children)
        if (child.id != node.id) return &child;
    return nullptr;
}

namespace {

// The operators from the root down to the target, root first; empty when the target isn't there.
// The target is found by address, else by id.
std::vector<const PlanNode*> pathTo(const PlanNode& target, const PlanNode& root) {
    // The address goes first because it is exact even if ids repeat. The pass by id finds the
    // target when the caller holds a copy of the node.
    for (const bool byAddress : {true, false}) {
        // Each entry: an operator and the number of its children already entered.
        std::vector<std::pair<const PlanNode*, size_t>> stack{{&root, 0}};
        while (!stack.empty()) {
            auto& [node, entered] = stack.back();
            // An operator is tested once, on arrival, before any child is entered. At that moment
            // the stack is exactly the path from the root.
            if (entered == 0 && (byAddress ? node == &target : node->id == target.id)) {
                std::vector<const PlanNode*> path;
                for (const auto& entry : stack)
                    path.push_back(entry.first);
                return path;
            }
            if (entered < node->children.size()) {
                // The child is read and the count raised before emplace_back, which may move the
                // stack's storage and leave node and entered dangling.
                const PlanNode* child = &node->children[entered++];
                stack.emplace_back(child, 0);
            } else {
                stack.pop_back();
            }
        }
    }
    return {};
}

bool isAccess(const PlanNode& node) {
    const PlanOperatorFamily family = PlanOperatorFamilies::of(node);
    return family == PlanOperatorFamily::seek || family == PlanOperatorFamily::scan;
}

// Operators between a join and the access that feeds it that keep the rows' source: an exchange
// (Parallelism) or a sort in front of a lookup still passes the seek's rows.
bool passesThrough(const PlanNode& node) {
    const PlanOperatorFamily family = PlanOperatorFamilies::of(node);
    return family == PlanOperatorFamily::join || family == PlanOperatorFamily::filter ||
           family == PlanOperatorFamily::computeScalar || family == PlanOperatorFamily::parallelism ||
           family == PlanOperatorFamily::sort || family == PlanOperatorFamily::top;
}

} // namespace

const PlanNode* lookupSource(const PlanNode& lookup, const PlanNode& root) {
    const std::vector<const PlanNode*> path = pathTo(lookup, root);
    // A path of one is a lookup at the root, with no join above it; an empty path is a lookup
    // outside this tree.
    if (path.size() < 2) return nullptr;
    const PlanNode* outer = nullptr;
    // Climbs to the nearest join entered through an input other than its first; that first input
    // supplies the rows. Joins entered through the first input are passed over. With a path of
    // three, i runs 1, 0, so path[i + 1] is in range. The addresses compare correctly even for a
    // copied lookup, since the path holds the tree's own nodes.
    for (size_t i = path.size() - 1; i-- > 0;) {
        const PlanNode& above = *path[i];
        if (PlanOperatorFamilies::of(above) == PlanOperatorFamily::join && above.children.size() >= 2 &&
            path[i + 1] != &above.children[0]) {
            outer = &above.children[0];
            break;
        }
    }
    if (!outer) return nullptr;

    std::vector<const PlanNode*> found;
    std::vector<const PlanNode*> pending{outer};
    while (!pending.empty()) {
        const PlanNode* node = pending.back();
        pending.pop_back();
        // The search stops at an access and doesn't look below it. An operator that is neither an
        // access nor in passesThrough ends its branch. The reversed push keeps found in plan
        // order.
        if (isAccess(*node)) {
            found.push_back(node);
        } else if (passesThrough(*node)) {
            for (auto it = node->children.rbegin(); it != node->children.rend(); ++it)
                pending.push_back(&*it);
        }
    }
    if (found.empty()) return nullptr;
    const std::optional<QString> lookupTable = table(lookup);
    const std::optional<QString> lookupAlias = lookup.objectRef ? lookup.objectRef->alias : std::nullopt;
    // The alias tells two uses of one table apart, so it is tried first, then the table alone.
    // Comparing tables before reading objectRef matters: a node whose table equals a present one
    // is sure to have a reference.
    if (lookupTable) {
        for (const PlanNode* node : found)
            if (table(*node) == lookupTable && node->objectRef->alias == lookupAlias) return node;
        for (const PlanNode* node : found)
            if (table(*node) == lookupTable) return node;
    }
    return found.front();
}

ScanReading scanReading(const PlanNode& node) {
    ScanReading reading;
    const std::optional<double> runs = node.actualRuns();
    reading.runs = runs.value_or(node.estimatedExecutions());
    // Threads are given only for a single run shared by two or more threads.
    if (runs && *runs == 1 && node.extras().actualThreads >= 2)
        reading.threads = double(node.extras().actualThreads);
    if (node.neverRan()) {
        // No execution on any thread: nothing was read, whatever the estimate says.
        reading.neverRan = true;
        reading.exact = true;
        return reading;
    }
    // Evidence from best to weakest: rows counted as read, then rows returned where no predicate
    // could have dropped some, then estimates.
    if (node.extras().actualRowsRead) {
        reading.rows = double(*node.extras().actualRowsRead);
        reading.exact = true;
    } else if (node.actualRows && !node.predicate) {
        // Without a filter every row read is passed on.
        reading.rows = double(*node.actualRows);
        reading.exact = true;
    } else {
        const double perExecution = node.extras().estimatedRowsRead  ? *node.extras().estimatedRowsRead
                                    : node.extras().tableCardinality ? *node.extras().tableCardinality
                                                                     : node.estimatedRows;
        // The figure per execution is scaled up: 1,000 rows over 3 executions are 3,000. It is
        // never taken below the rows the operator is estimated to return in all.
        reading.rows = std::max(perExecution * node.estimatedExecutions(), node.estimatedRowsAllExecutions());
        // A table variable's cardinality is 0 while it returns rows: what was passed on was read.
        if (node.actualRows && double(*node.actualRows) > reading.rows) {
            // An estimate of 1 with 500 rows returned becomes "at least 500".
            reading.rows = double(*node.actualRows);
            reading.atLeast = true;
        }
    }
    // Whole-table reads are judged across all runs: 3,000 rows in 3 runs of a 1,000-row table
    // count as all. The half-row margin absorbs rounding in the product. An unknown or zero
    // cardinality never counts as all.
    reading.all = reading.runs > 0 && node.extras().tableCardinality && *node.extras().tableCardinality > 0 &&
                  std::fabs(reading.rows - *node.extras().tableCardinality * reading.runs) < 0.5;
    return reading;
}

bool isTableVariable(const QString& table) {
    const QString last = MissingIndex::parts(table).constLast();
    return last.startsWith(u'@');
}

QString statementTableName(const QString& table) {
    const QString last = MissingIndex::parts(table).constLast();
    if (!last.startsWith(u'#')) return table;
    // SQL Server pads a local temporary table's name with underscores and a 12-digit suffix.
    const qsizetype padding = last.indexOf(u"___"_s);
    // #orders followed by its padding gives #orders. A name whose underscores start right after
    // the # has padding 1 and is kept as it is, since cutting would leave only the #.
    return padding > 1 ? last.left(padding) : last;
}

bool isSystemTable(const QString& table) {
    const QStringList parts = MissingIndex::parts(table);
    // The schema is the part before the last, so a one-part name is never a system table here.
    return parts.size() >= 2 && parts[parts.size() - 2].compare(u"sys"_s, Qt::CaseInsensitive) == 0;
}

QString article(const QString& word) {
    if (word.isEmpty()) return u"a"_s;
    const QChar first = word.front().toUpper();
    // "UDX" is said letter by letter; "Update" is not.
    if (first == u'U') return word.size() > 1 && word[1].isUpper() ? u"a"_s : u"an"_s;
    return QStringView(u"AEIO").contains(first) ? u"an"_s : u"a"_s;
}

std::optional<QString> withoutBitmapProbes(const std::optional<QString>& predicate) {
    if (!predicate || !predicate->contains(u"PROBE("_s)) return predicate;
    const QString& text = *predicate;
    // One walk that skips bracketed names and quoted strings; a probe runs to its closing parenthesis.
    QString kept;
    int probeDepth = 0; // > 0 inside a probe
    QChar closer;       // the end of the current name or string, when inside one
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        // Inside a name or string only its end counts: [PROBE(x)] is kept whole, and a parenthesis
        // in a quoted string doesn't close a probe. A doubled quote closes the string and reopens
        // it at once.
        if (!closer.isNull()) {
            if (c == closer) closer = QChar();
        } else if (c == u'[') {
            closer = u']';
        } else if (c == u'\'') {
            closer = u'\'';
        } else if (probeDepth == 0 && c == u'P' && QStringView(text).mid(i).startsWith(u"PROBE(") &&
                   (i == 0 || !(text[i - 1].isLetterOrNumber() || text[i - 1] == u'_'))) {
            probeDepth = 1;
            // The loop's own step then passes the "(", which probeDepth = 1 has already counted.
            i += 5; // at "("
            continue;
        } else if (probeDepth > 0 && c == u'(') {
            ++probeDepth;
        } else if (probeDepth > 0 && c == u')') {
            // PROBE(f(a)) runs through depths 1, 2, 1, 0. Without the continue, the last
            // parenthesis would be kept, as the depth is 0 again by then.
            --probeDepth;
            continue;
        }
        if (probeDepth == 0) kept += c;
    }
    // The probe's own AND goes with it.
    QString result = kept.trimmed();
    // Handles a probe at either end: "PROBE(x) AND [a]>1" has become "AND [a]>1" and ends as
    // "[a]>1".
    for (bool changed = true; changed;) {
        changed = false;
        if (result.startsWith(u"AND "_s)) {
            result = result.mid(4).trimmed();
            changed = true;
        }
        if (result.endsWith(u" AND"_s)) {
            result = result.chopped(4).trimmed();
            changed = true;
        }
    }
    // A probe cut from the middle leaves two ANDs with two spaces between them, which become one.
    result.replace(u" AND  AND "_s, u" AND "_s);
    // A predicate that was a single probe leaves nothing, which is reported as no predicate and
    // not as an empty one.
    if (result.isEmpty()) return std::nullopt;
    return result;
}

} // namespace orvek::PlanExplainer

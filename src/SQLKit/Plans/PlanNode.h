// One operator of a parsed execution plan and the column, object and comparison references it carries.
#pragma once
#include "SQLKit/Plans/CompactOptional.h"
#include "SQLKit/Plans/OutOfLine.h"
#include "SQLKit/Plans/SideList.h"
#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <optional>
#include <vector>

namespace orvek {

struct PlanColumn {
    std::optional<QString> database;
    std::optional<QString> schema;
    std::optional<QString> table;
    std::optional<QString> alias;
    QString name;

    // [schema].[table] as written; none without a table.
    std::optional<QString> qualifiedTable() const;
    bool operator==(const PlanColumn&) const = default;
};

struct PlanComparison {
    PlanColumn column;
    QString op; // the showplan's code as written: "EQ", "GT", "IS NOT" ...

    bool isEquality() const { return op == u"EQ" || op == u"IS"; }
    bool isRange() const { return op == u"GT" || op == u"GE" || op == u"LT" || op == u"LE"; }
    bool operator==(const PlanComparison&) const = default;
};

struct PlanOrderColumn {
    PlanColumn column;
    bool ascending = true;
    bool operator==(const PlanOrderColumn&) const = default;
};

struct PlanObjectRef {
    std::optional<QString> database;
    std::optional<QString> schema;
    std::optional<QString> table;
    std::optional<QString> index;
    std::optional<QString> alias;

    std::optional<QString> qualifiedTable() const;
    std::optional<QString> plainTable() const;
    std::optional<QString> plainIndex() const;
    // The last part of a bracketed multi-part name without brackets; other text unchanged.
    static QString unbracket(const QString& text);
    bool operator==(const PlanObjectRef&) const = default;
};

size_t qHash(const PlanColumn& c, size_t seed = 0);
size_t qHash(const PlanComparison& c, size_t seed = 0);
size_t qHash(const PlanOrderColumn& c, size_t seed = 0);

// Every field of an operator but its inputs; kept apart so the tree can be copied, compared and
// destroyed one level at a time. The optional texts, the object and the lists are held out of
// line, and the optional counts hold none in a value of their own: most operators have few of
// them, and a long plan holds hundreds of thousands of operators.
struct PlanNodeData {
    qint64 id = -1;
    QString physicalOp;
    QString logicalOp;
    double estimatedRows = 0;
    double estimatedRebinds = 0;
    double estimatedRewinds = 0;
    CompactOptional<qint64> actualRows;
    CompactOptional<qint64> actualExecutions;
    double estimatedCost = 0;
    double operatorCostPercent = 0;
    OutOfLine<QString> object;
    OutOfLine<QString> predicate;
    OutOfLine<QString> seekPredicate;
    SideList<QStringList> outputColumns;
    SideList<QStringList> warnings;
    CompactOptional<qint64> actualElapsedMs;
    double avgRowSize = 0;
    double estimateCPU = 0;
    double estimateIO = 0;
    CompactOptional<double> tableCardinality;
    CompactOptional<double> estimatedRowsRead;
    OutOfLine<PlanObjectRef> objectRef;
    SideList<QStringList> groupBy;
    SideList<QStringList> definedValues;
    SideList<QStringList> orderBy;
    SideList<QStringList> outerReferences;
    SideList<std::vector<PlanColumn>> outputColumnRefs;
    SideList<std::vector<PlanComparison>> predicateComparisons;
    SideList<std::vector<PlanComparison>> seekKeys;
    SideList<std::vector<PlanOrderColumn>> orderByRefs;
    SideList<std::vector<PlanColumn>> joinKeysOuter;
    SideList<std::vector<PlanColumn>> joinKeysInner;
    CompactOptional<qint64> actualRowsRead;
    // Threads whose counters show at least one execution: a parallel scan runs once on each of
    // them, each thread reading its share of the one run.
    qint64 actualThreads = 0;
    OutOfLine<QString> objectIndexKind;
    bool isParallel = false;
    bool isLookup = false;
    // An Index Insert that builds a new index (a CREATE INDEX plan): it writes the index and
    // passes no rows on.
    bool buildsIndex = false;
    // How a Top's row limit (below) reads.
    bool topIsPercent = false;
    bool topWithTies = false;
    // A Top's row limit as the plan writes it ("(1)", "[@n]"), per execution of the Top.
    OutOfLine<QString> topExpression;
    OutOfLine<QString> topOffset; // OFFSET ... FETCH: the rows skipped first
    // The linked server and object a Remote operator works on, as the plan names them.
    OutOfLine<QString> remoteSource;
    OutOfLine<QString> remoteObject;
    // What an extended operator (UDX) does, as the plan names it: "FOR XML", "FOR JSON".
    OutOfLine<QString> udxName;

    bool operator==(const PlanNodeData&) const = default;
};

// Plans can nest a thousand operators deep: copying, comparing and destroying a tree walk it with
// an explicit stack instead of recursing.
struct PlanNode : PlanNodeData {
    std::vector<PlanNode> children;

    PlanNode() = default;
    PlanNode(qint64 id, QString physicalOp, QString logicalOp);
    PlanNode(const PlanNode& other);
    PlanNode(PlanNode&& other) noexcept = default;
    PlanNode& operator=(const PlanNode& other);
    PlanNode& operator=(PlanNode&& other) noexcept;
    ~PlanNode();

    double estimatedExecutions() const { return estimatedRebinds + 1 + estimatedRewinds; }
    double estimatedRowsAllExecutions() const { return estimatedRows * estimatedExecutions(); }
    // An actual plan's operator with no execution on any thread: it did nothing.
    bool neverRan() const { return actualExecutions && *actualExecutions == 0; }
    // The runs of an actual plan: its executions, except that one execution on each of several
    // threads is one run split over them. None in an estimated plan.
    std::optional<double> actualRuns() const;
    // How far the actual rows are off the estimate, per run: each raised to SQL Server's floor of
    // one row per execution, the larger over the smaller. Without a count of runs the estimate
    // over all executions is compared. None without actual rows or when it never ran.
    std::optional<double> rowEstimateFactor() const;
    // The rows are more than ten times off the estimate; fewer rows than estimated because a
    // bitmap filter (a probe on the operator) dropped them are not a wrong estimate.
    bool rowEstimateIsOff() const;
    // The operator's predicate probes a bitmap of a hash join.
    bool probesBitmap() const;
    // Builds an index, or only gathers the rows of one that does: it passes no rows on whatever
    // the estimate says.
    bool passesNoRowsByNature() const;

    bool operator==(const PlanNode& other) const;

private:
    explicit PlanNode(const PlanNodeData& data)
        : PlanNodeData(data) {}
};

} // namespace orvek

// One operator of a parsed execution plan and the column, object and comparison references it carries.
#pragma once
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
// destroyed one level at a time.
struct PlanNodeData {
    qint64 id = -1;
    QString physicalOp;
    QString logicalOp;
    double estimatedRows = 0;
    double estimatedRebinds = 0;
    double estimatedRewinds = 0;
    std::optional<qint64> actualRows;
    std::optional<qint64> actualExecutions;
    double estimatedCost = 0;
    double operatorCostPercent = 0;
    std::optional<QString> object;
    std::optional<QString> predicate;
    std::optional<QString> seekPredicate;
    QStringList outputColumns;
    QStringList warnings;
    bool isParallel = false;
    std::optional<qint64> actualElapsedMs;
    double avgRowSize = 0;
    double estimateCPU = 0;
    double estimateIO = 0;
    std::optional<double> tableCardinality;
    std::optional<double> estimatedRowsRead;
    std::optional<PlanObjectRef> objectRef;
    QStringList groupBy;
    QStringList definedValues;
    QStringList orderBy;
    QStringList outerReferences;
    std::vector<PlanColumn> outputColumnRefs;
    std::vector<PlanComparison> predicateComparisons;
    std::vector<PlanComparison> seekKeys;
    std::vector<PlanOrderColumn> orderByRefs;
    std::vector<PlanColumn> joinKeysOuter;
    std::vector<PlanColumn> joinKeysInner;
    std::optional<qint64> actualRowsRead;
    std::optional<QString> objectIndexKind;
    bool isLookup = false;
    // An Index Insert that builds a new index (a CREATE INDEX plan): it writes the index and
    // passes no rows on.
    bool buildsIndex = false;
    // A Top's row limit as the plan writes it ("(1)", "[@n]"), per execution of the Top.
    std::optional<QString> topExpression;
    std::optional<QString> topOffset; // OFFSET ... FETCH: the rows skipped first
    bool topIsPercent = false;
    bool topWithTies = false;
    // The linked server and object a Remote operator works on, as the plan names them.
    std::optional<QString> remoteSource;
    std::optional<QString> remoteObject;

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
    // Actual rows and the estimate over all executions differ by more than ten times.
    bool rowEstimateIsOff() const;
    // Builds an index, or only gathers the rows of one that does: it passes no rows on whatever
    // the estimate says.
    bool passesNoRowsByNature() const;

    bool operator==(const PlanNode& other) const;

private:
    explicit PlanNode(const PlanNodeData& data)
        : PlanNodeData(data) {}
};

} // namespace orvek

// One operator of a parsed execution plan and the column, object and comparison references it carries.
#pragma once
#include "SQLKit/Plans/CompactOptional.h"
#include "SQLKit/Plans/OutOfLine.h"
#include "SQLKit/Plans/SideList.h"
#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <cstddef>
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

// The details of an operator that an estimated plan's operators mostly leave at their defaults (the
// rebinds and rewinds, the flags, the run time) or that only its own texts, the explanation and
// the index advisor read: the estimates per row and per resource, the column lists, a seek's and a
// Top's particulars. A minimal operator carries none of them.
struct PlanNodeExtras {
    double estimatedRebinds = 0;
    double estimatedRewinds = 0;
    CompactOptional<qint64> actualElapsedMs;
    bool isParallel = false;
    bool isLookup = false;
    double avgRowSize = 0;
    double estimateCPU = 0;
    double estimateIO = 0;
    CompactOptional<double> tableCardinality;
    CompactOptional<double> estimatedRowsRead;
    CompactOptional<qint64> actualRowsRead;
    // Threads whose counters show at least one execution: a parallel scan runs once on each of
    // them, each thread reading its share of the one run.
    qint64 actualThreads = 0;
    OutOfLine<QString> seekPredicate;
    OutOfLine<QString> objectIndexKind;
    SideList<QStringList> outputColumns;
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

    bool operator==(const PlanNodeExtras&) const = default;
};

// Every field of an operator but its inputs; kept apart so the tree can be copied, compared and
// destroyed one level at a time. What the views and the explanation read of most operators (the id
// and names, the rows and costs, the object, the predicate and the warnings) is held in place; the
// rest (PlanNodeExtras) out of line, made only for an operator that has any: a plan of a long
// script holds hundreds of thousands of operators, and held in place those details made each one
// nearly 400 bytes, twice what a minimal operator's XML takes. The optional texts, the object and
// the lists are held out of line too, and the optional counts hold none in a value of their own.
struct PlanNodeData {
    qint64 id = -1;
    QString physicalOp;
    QString logicalOp;
    double estimatedRows = 0;
    CompactOptional<qint64> actualRows;
    CompactOptional<qint64> actualExecutions;
    double estimatedCost = 0;
    double operatorCostPercent = 0;
    OutOfLine<QString> object;
    OutOfLine<QString> predicate;
    SideList<QStringList> warnings;
    OutOfLine<PlanObjectRef> objectRef;

    // The less common details, all defaults while none is held.
    const PlanNodeExtras& extras() const { return m_extras ? *m_extras : noExtras(); }
    // Whether the details are held at all: an operator that gives none holds none.
    bool holdsExtras() const { return m_extras.has_value(); }
    // The details to change, made (or made this copy's own) first.
    PlanNodeExtras& editExtras() {
        if (!m_extras) m_extras.emplace();
        return *m_extras;
    }

    bool operator==(const PlanNodeData& other) const;

private:
    static const PlanNodeExtras& noExtras();
    OutOfLine<PlanNodeExtras> m_extras; // none while every detail is its default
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

    double estimatedExecutions() const { return extras().estimatedRebinds + 1 + extras().estimatedRewinds; }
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
    // This operator and every one under it, counted without recursion (a plan may nest deeper than
    // the stack would take): what a list of one entry per operator reserves.
    std::size_t operatorCount() const;

    bool operator==(const PlanNode& other) const;

private:
    explicit PlanNode(const PlanNodeData& data)
        : PlanNodeData(data) {}
};

} // namespace orvek

// The index advisor's view of one plan statement: its operators in step order with their parents,
// the catalog re-keyed to the advisor's table keys, and the plan quantities the finders use.
#pragma once
#include "SQLKit/Advisor/IndexCatalogSnapshot.h"
#include "SQLKit/Plans/PlanIdIndex.h"
#include "SQLKit/Plans/PlanStatement.h"
#include "SQLKit/Plans/PlanSteps.h"
#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace orvek::IndexAdvisor {

// Executions: the actual count when present, else estimated rebinds + 1 + rewinds.
double executions(const PlanNode& node);
// Rows returned: the actual rows when present, else estimated rows times the estimated executions.
double rowsReturned(const PlanNode& node);
// Rows read: none for an operator that never ran, the actual rows read when present, else the
// first of estimated rows read, table cardinality and estimated rows, times the estimated executions.
double rowsRead(const PlanNode& node);

// The parent of each operator, by the operator's id; of operators sharing an id, the last the
// walk meets names the parent. A plan of fifty thousand operators keeps twelve bytes an operator
// here, where a hash took about thirty.
class ParentIndex {
public:
    ParentIndex() = default;
    // The operators in the order of a walk that reaches each one before its inputs: every input's
    // id, in the order the walk meets the inputs of each operator, and that operator.
    explicit ParentIndex(const std::vector<const PlanNode*>& walked);

    const PlanNode* value(qint64 id) const {
        const auto at = m_at.find(id);
        return at ? m_parents[size_t(*at)] : nullptr;
    }
    bool contains(qint64 id) const { return m_at.contains(id); }
    qsizetype size() const { return qsizetype(m_parents.size()); }
    bool isEmpty() const { return m_parents.empty(); }

private:
    PlanIdIndex m_at;                       // position in m_parents
    std::vector<const PlanNode*> m_parents; // one per id
};

struct Context {
    Context(PlanStatement statement, std::optional<ExistingIndexMap> existing, CatalogTableMap tables);
    // Over a statement that outlives the context and its copies, which is read in place: a large
    // plan's operator tree is not copied for one round of advice.
    static Context borrowing(const PlanStatement& statement, std::optional<ExistingIndexMap> existing,
                             CatalogTableMap tables);

    // The statement is shared by copies of the context, so the operator pointers below stay valid.
    const PlanStatement& statement() const { return *m_statement; }

    std::optional<ExistingIndexMap> existing; // absent without a catalog
    CatalogTableMap tables;
    std::vector<const PlanNode*> nodes; // every operator, in step order
    std::optional<PlanSteps> steps;     // absent without an operator tree
    ParentIndex parents;
    QSet<QString> sharedNames; // lower-cased table names the plan names under several schemas

    // Every part of a multi-part name bracketed and joined with "."; no filtering.
    static QString normalize(const QString& name);
    // The table key, or none for no name, a temporary table or a table variable.
    static std::optional<QString> key(const std::optional<QString>& name);
    // The table key of the operator's object; none outside a table and in tempdb.
    std::optional<QString> keyOf(const PlanNode& node) const;
    // Whether the column reference names the table key.
    static bool belongs(const PlanColumn& column, const QString& table);

    const std::vector<ExistingIndex>* indexes(const QString& table) const;
    const CatalogTable* catalogTable(const QString& table) const;
    // Key column names of the table's clustered rowstore index, or empty.
    QStringList clusteredKeys(const QString& table) const;
    std::optional<QString> database(const QString& table) const;
    QStringList planIndexNames(const QString& table) const;
    QStringList outputs(const PlanNode& node, const QString& table) const;
    static QString tablePlain(const QString& name);
    // The seek or scan under single-input parallelism, compute scalar, filter and top operators.
    static const PlanNode* feed(const PlanNode& node);
    // The operator's step number, 0 without one.
    qint64 step(const PlanNode& node) const;
    qint64 step(qint64 nodeID) const;

private:
    Context(std::shared_ptr<const PlanStatement> statement, std::optional<ExistingIndexMap> existing,
            CatalogTableMap tables);

    std::shared_ptr<const PlanStatement> m_statement;
};

} // namespace orvek::IndexAdvisor

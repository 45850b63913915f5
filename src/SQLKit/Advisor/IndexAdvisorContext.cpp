/*
 * Turns one plan statement and optional catalog data into the lookups that the index advisor's
 * finders share. The constructor brings the table names in the catalog maps to one bracketed
 * spelling, walks the operator tree with an explicit stack and lists the operators in step order.
 * keyOf gives an operator's table in that same spelling, so its result can go straight into
 * indexes, catalogTable or clusteredKeys, where a name spelled otherwise would be missed. The
 * stored node pointers lead into the statement, which must therefore outlive a context that only
 * borrows it.
 */
#include "SQLKit/Advisor/IndexAdvisorContext.h"

#include "SQLKit/Advisor/IndexAdvisorLists.h"
#include "SQLKit/Catalog/ObjectScripter.h"
#include "SQLKit/Plans/PlanIdIndex.h"
#include "SQLKit/Plans/PlanOperatorFamily.h"
#include <QMap>

using namespace Qt::Literals::StringLiterals;

namespace orvek::IndexAdvisor {

namespace {

// Two names can normalize to the same key; the one that sorts first in the source map is kept and
// the later one is ignored.
template <typename T>
QMap<QString, T> rekeyed(const QMap<QString, T>& map) {
    QMap<QString, T> result;
    for (auto it = map.cbegin(); it != map.cend(); ++it) {
        const QString key = Context::normalize(it.key());
        if (!result.contains(key)) result.insert(key, it.value());
    }
    return result;
}

// A leading # marks a temporary table and @ a table variable.
bool isTemporary(const QString& lastPart) {
    return lastPart.startsWith(u'#') || lastPart.startsWith(u'@');
}

bool isTempdb(const std::optional<QString>& database) {
    if (!database) return false;
    const QStringList parts = MissingIndex::parts(*database);
    return !parts.isEmpty() && parts.constFirst().toLower() == u"tempdb"_s;
}

} // namespace

double executions(const PlanNode& node) {
    return node.actualExecutions ? double(*node.actualExecutions) : node.estimatedExecutions();
}

// Actual rows are taken as a total, but the estimate is per execution: 10 estimated rows over 50
// executions make 500.
double rowsReturned(const PlanNode& node) {
    return node.actualRows ? double(*node.actualRows) : node.estimatedRows * node.estimatedExecutions();
}

double rowsRead(const PlanNode& node) {
    // An actual plan's operator that never ran read nothing, whatever was estimated for it.
    if (node.neverRan()) return 0;
    if (node.extras().actualRowsRead) return double(*node.extras().actualRowsRead);
    // Without an actual figure, the estimate of rows read is preferred, then the table's whole
    // cardinality, then the rows returned. Each is per execution, so it is multiplied up below.
    const double perExecution = node.extras().estimatedRowsRead  ? *node.extras().estimatedRowsRead
                                : node.extras().tableCardinality ? *node.extras().tableCardinality
                                                                 : node.estimatedRows;
    return perExecution * node.estimatedExecutions();
}

Context::Context(PlanStatement statement, std::optional<ExistingIndexMap> existingIndexes,
                 CatalogTableMap catalogTables)
    : Context(std::make_shared<const PlanStatement>(std::move(statement)), std::move(existingIndexes),
              std::move(catalogTables)) {}

ParentIndex::ParentIndex(const std::vector<const PlanNode*>& walked) {
    // The (input, operator) pairs are read off the walk rather than listed: sixteen bytes an
    // operator while the advice is made. From the end: the index keeps the first position it is
    // given for an id, so the last pair met with an id wins.
    size_t inputs = 0;
    // Counting the inputs first lets both containers reserve once; repeated ids leave spare room,
    // which the shrink at the end gives back.
    for (const PlanNode* node : walked)
        inputs += node->children.size();
    m_at.reserve(inputs);
    m_parents.reserve(inputs);
    for (auto it = walked.rbegin(); it != walked.rend(); ++it)
        for (auto child = (*it)->children.rbegin(); child != (*it)->children.rend(); ++child) {
            if (m_at.contains(child->id)) continue;
            m_at.insert(child->id, qint64(m_parents.size()));
            m_parents.push_back(*it);
        }
    m_parents.shrink_to_fit();
}

// Avoids copying a large plan. The statement must stay alive and unchanged as long as the context
// or a copy of it is used, because `nodes` and `parents` point into it.
Context Context::borrowing(const PlanStatement& statement, std::optional<ExistingIndexMap> existingIndexes,
                           CatalogTableMap catalogTables) {
    // An aliasing pointer that owns nothing: the caller keeps the statement alive.
    return Context(std::shared_ptr<const PlanStatement>(std::shared_ptr<const PlanStatement>(), &statement),
                   std::move(existingIndexes), std::move(catalogTables));
}

Context::Context(std::shared_ptr<const PlanStatement> statement,
                 std::optional<ExistingIndexMap> existingIndexes, CatalogTableMap catalogTables)
    : m_statement(std::move(statement)) {
    if (existingIndexes) existing = rekeyed(*existingIndexes);
    tables = rekeyed(catalogTables);

    const PlanStatement& s = *m_statement;
    if (s.nodes) {
        // The operator of each id is the last one the walk visits with it. The walk is kept and
        // indexed by position from its end (an index keeps the first it is given): a hash of
        // fifty thousand operators took several times as much.
        std::vector<const PlanNode*> walked;
        walked.reserve(s.nodes->operatorCount());
        std::vector<const PlanNode*> pending{&*s.nodes};
        while (!pending.empty()) {
            // The stack takes the last child first, so the walk runs from the last input to the
            // first. That order decides which operator wins when an id repeats.
            const PlanNode* node = pending.back();
            pending.pop_back();
            walked.push_back(node);
            for (const PlanNode& child : node->children)
                pending.push_back(&child);
        }
        parents = ParentIndex(walked);
        PlanIdIndex byID;
        byID.reserve(walked.size());
        // The position stored is the one counted from the front: of three operators walked, the
        // first met here gets 3 - 0 - 1 = 2.
        for (auto it = walked.rbegin(); it != walked.rend(); ++it)
            byID.insert((*it)->id, qint64(walked.rend() - it - 1));
        steps = PlanSteps(*s.nodes);
        // From here on the operators follow step order, so a later search for the first operator
        // on a table means the first by step.
        nodes.reserve(steps->order.size());
        for (const qint64 id : steps->order)
            if (const auto found = byID.find(id)) nodes.push_back(walked[size_t(*found)]);
    }

    // Each table once: a plan of fifty thousand operators names a few dozen tables tens of
    // thousands of times, and a list of every naming took megabytes while the advice was made.
    QSet<QString> names;
    for (const PlanNode* node : nodes)
        if (node->objectRef)
            if (auto table = node->objectRef->qualifiedTable()) names.insert(std::move(*table));
    for (const MissingIndex& hint : s.missingIndexes)
        names.insert(hint.table);
    QHash<QString, QSet<QString>> schemasByTable;
    for (const QString& name : names) {
        const QStringList parts = MissingIndex::parts(name);
        if (parts.isEmpty() || isTemporary(parts.constLast())) continue;
        // Only two-part names tell a schema. dbo.Orders and Sales.Orders put "orders" among the
        // shared names, while dbo.Orders and DBO.orders count as one schema because both parts are
        // lowered.
        if (parts.size() == 2) schemasByTable[parts[1].toLower()].insert(parts[0].toLower());
    }
    for (auto it = schemasByTable.cbegin(); it != schemasByTable.cend(); ++it)
        if (it.value().size() >= 2) sharedNames.insert(it.key());
}

QString Context::normalize(const QString& name) {
    QStringList bracketed;
    for (const QString& part : MissingIndex::parts(name))
        bracketed.append(ObjectScripter::quote(part));
    return bracketed.join(u'.');
}

// Temporary tables and table variables get no key, which keeps them out of comparisons by table.
std::optional<QString> Context::key(const std::optional<QString>& name) {
    if (!name) return std::nullopt;
    const QStringList parts = MissingIndex::parts(*name);
    if (parts.isEmpty() || isTemporary(parts.constLast())) return std::nullopt;
    return normalize(*name);
}

// Adds to key's rule that objects in tempdb have no key either, whatever their name starts with.
std::optional<QString> Context::keyOf(const PlanNode& node) const {
    if (!node.objectRef) return std::nullopt;
    if (isTempdb(node.objectRef->database)) return std::nullopt;
    return key(node.objectRef->qualifiedTable());
}

// A column without a usable table name has no key, and an absent key equals no table.
bool Context::belongs(const PlanColumn& column, const QString& table) {
    return key(column.qualifiedTable()) == table;
}

// Null covers both no catalog at all and a table the catalog doesn't list. An empty list is a
// different answer: the table is known and has no indexes.
const std::vector<ExistingIndex>* Context::indexes(const QString& table) const {
    if (!existing) return nullptr;
    const auto found = existing->constFind(table);
    return found == existing->constEnd() ? nullptr : &*found;
}

const CatalogTable* Context::catalogTable(const QString& table) const {
    const auto found = tables.constFind(table);
    return found == tables.constEnd() ? nullptr : &*found;
}

// Only a rowstore clustered index has keys to give. A heap, a clustered columnstore and an unknown
// table all yield an empty list.
QStringList Context::clusteredKeys(const QString& table) const {
    const auto* list = indexes(table);
    if (!list) return {};
    for (const ExistingIndex& index : *list) {
        if (index.kind != ExistingIndex::Kind::clustered) continue;
        QStringList names;
        for (const IndexKey& key : index.keys)
            names.append(key.name);
        return names;
    }
    return {};
}

// The first operator on the table decides if it names a database; otherwise the first hint for the
// table does, and an empty database there ends the search with no answer.
std::optional<QString> Context::database(const QString& table) const {
    for (const PlanNode* node : nodes) {
        if (keyOf(*node) != table) continue;
        if (node->objectRef->database) return node->objectRef->database;
        break;
    }
    for (const MissingIndex& hint : statement().missingIndexes) {
        if (key(hint.table) != table) continue;
        if (hint.database.isEmpty()) return std::nullopt;
        return hint.database;
    }
    return std::nullopt;
}

QStringList Context::planIndexNames(const QString& table) const {
    QStringList names;
    for (const PlanNode* node : nodes)
        if (node->objectRef && node->objectRef->index && keyOf(*node) == table)
            names.append(tablePlain(*node->objectRef->index));
    return names;
}

QStringList Context::outputs(const PlanNode& node, const QString& table) const {
    QStringList names;
    for (const PlanColumn& column : node.extras().outputColumnRefs)
        if (belongs(column, table)) names.append(column.name);
    return unique(names);
}

QString Context::tablePlain(const QString& name) {
    const QStringList parts = MissingIndex::parts(name);
    return parts.isEmpty() ? name : parts.constLast();
}

// Follows a single-input chain down to the seek or scan that feeds it: a filter over a compute
// scalar over a scan returns the scan. A join, a sort or any other operator ends the search with
// null, since the rows no longer come straight from one access.
const PlanNode* Context::feed(const PlanNode& start) {
    const PlanNode* node = &start;
    while (true) {
        switch (PlanOperatorFamilies::of(*node)) {
        case PlanOperatorFamily::seek:
        case PlanOperatorFamily::scan:
            return node;
        case PlanOperatorFamily::parallelism:
        case PlanOperatorFamily::computeScalar:
        case PlanOperatorFamily::filter:
        case PlanOperatorFamily::top:
            if (node->children.size() != 1) return nullptr;
            node = &node->children.front();
            break;
        default:
            return nullptr;
        }
    }
}

qint64 Context::step(const PlanNode& node) const {
    return step(node.id);
}

// Gives 0 both when the statement has no operator tree and when the id isn't in it.
qint64 Context::step(qint64 nodeID) const {
    if (!steps) return 0;
    return steps->step(nodeID).value_or(0);
}

} // namespace orvek::IndexAdvisor

// Bringing a named object or database into view: the chain of ids down to it, walked level by level
// with loading, and found ignoring letter case where the server spells the names differently.

#include "AppLogic/Explorer/ObjectExplorerModel.h"

#include <QPointer>

using namespace Qt::Literals::StringLiterals;

namespace orvek {

namespace {

using F = ExplorerFolder;

// Folders between a database and an object of this kind, outermost first. A table-valued function
// gives programmability, functions, tableValuedFunctions, so its path gains three steps. Kinds
// that fall to the default have no such chain, and revealPath answers them with an empty path.
std::optional<std::vector<ExplorerFolder>> foldersFor(ExplorerItemKind kind) {
    switch (kind) {
    case ExplorerItemKind::table:
        return std::vector<F>{F::tables};
    case ExplorerItemKind::view:
        return std::vector<F>{F::views};
    case ExplorerItemKind::synonym:
        return std::vector<F>{F::synonyms};
    case ExplorerItemKind::procedure:
        return std::vector<F>{F::programmability, F::storedProcedures};
    case ExplorerItemKind::tableFunction:
        return std::vector<F>{F::programmability, F::functions, F::tableValuedFunctions};
    case ExplorerItemKind::scalarFunction:
        return std::vector<F>{F::programmability, F::functions, F::scalarValuedFunctions};
    case ExplorerItemKind::aggregateFunction:
        return std::vector<F>{F::programmability, F::functions, F::aggregateFunctions};
    case ExplorerItemKind::sequence:
        return std::vector<F>{F::programmability, F::sequences};
    default:
        return std::nullopt;
    }
}

} // namespace

// Each id is built from the one before it, so the steps must be added from the server downwards. A
// table in a user database gives five ids: server, databases folder, database, tables folder,
// table.
QStringList ObjectExplorerModel::revealPath(const QUuid& serverID, const QString& database, const QString& schema,
                                            const QString& name, ExplorerItemKind kind) {
    const auto folders = foldersFor(kind);
    if (!folders) return {};
    QStringList path;
    path << ExplorerIds::server(serverID);
    path << ExplorerIds::folder(path.back(), F::databases);
    // System databases sit one folder deeper, which makes the same table path six ids long. The
    // ids keep the caller's spelling; a difference in letter case is settled later, by the lookup.
    if (ExplorerFolders::systemDatabaseNames().contains(database, Qt::CaseInsensitive))
        path << ExplorerIds::folder(path.back(), F::systemDatabases);
    path << ExplorerIds::item(path.back(), ExplorerItemKind::database, std::nullopt, database);
    for (ExplorerFolder folder : *folders)
        path << ExplorerIds::folder(path.back(), folder);
    path << ExplorerIds::item(path.back(), kind, schema, name);
    return path;
}

// Resolves the parent first, exactly or by calling itself, then compares the last step among that
// parent's children. For "a/b/c" it needs "a/b", and if that isn't found as spelled, "a". An id
// without a slash ends the recursion with nothing, so the topmost step must match exactly. Nothing
// is loaded here: a parent whose children aren't loaded also gives nothing.
std::optional<ExplorerNode> ObjectExplorerModel::caseInsensitiveFind(const QString& id) const {
    const qsizetype slash = id.lastIndexOf(u'/');
    if (slash < 0) return std::nullopt;
    const QString parentID = id.left(slash);
    // The slash stays with the step, so it can be appended to the parent's id as it is.
    const QString step = id.mid(slash);
    auto parent = find(parentID);
    if (!parent) parent = caseInsensitiveFind(parentID);
    if (!parent) return std::nullopt;
    const NodeState state = children(*parent);
    if (!state.isLoaded()) return std::nullopt;
    const QString wanted = parent->id + step;
    for (const ExplorerNode& node : flattenGroups(state.children()))
        if (node.id.compare(wanted, Qt::CaseInsensitive) == 0) return node;
    return std::nullopt;
}

// The exact spelling goes first, so where two names differ only in case the one asked for wins.
std::optional<ExplorerNode> ObjectExplorerModel::findOrIgnoringCase(const QString& id) const {
    if (auto found = find(id)) return found;
    return caseInsensitiveFind(id);
}

// The parameters are taken by value because the coroutine goes on using them after it has
// suspended, when a caller's references could be gone. The id returned is the one the model holds,
// which may differ in case from the names passed in.
QCoro::Task<std::optional<QString>> ObjectExplorerModel::reveal(QUuid serverID, QString database, QString schema,
                                                                 QString name, ExplorerItemKind kind) {
    // Turns null if the model is destroyed while a level loads, so it is tested after each wait
    // before a member is touched.
    QPointer<ObjectExplorerModel> self(this);
    const QStringList path = revealPath(serverID, database, schema, name, kind);
    if (path.isEmpty()) co_return std::nullopt;
    // Stops before the last id: the object itself is looked up but not expanded. Each level is
    // awaited before the next lookup, which only sees loaded children.
    for (qsizetype i = 0; i + 1 < path.size(); ++i) {
        if (!self) co_return std::nullopt;
        const auto node = self->findOrIgnoringCase(path[i]);
        if (!node) co_return std::nullopt;
        if (!self->m_expanded.contains(node->id)) self->setExpanded(*node, true, false);
        auto expanding = self->expand(*node);
        co_await std::move(expanding);
    }
    if (!self) co_return std::nullopt;
    const auto found = self->findOrIgnoringCase(path.back());
    if (!found) co_return std::nullopt;
    // With grouping by schema the object's row lies under a group node that isn't in the path, so
    // a collapsed group would still hide it. The found id is passed, since schemaGroup compares
    // exactly.
    if (const auto group = self->schemaGroup(found->id); group && !self->m_expanded.contains(group->id))
        self->setExpanded(*group, true, false);
    co_return found->id;
}

QCoro::Task<std::optional<QString>> ObjectExplorerModel::revealDatabase(QUuid serverID,
                                                                         std::optional<QString> database) {
    QPointer<ObjectExplorerModel> self(this);
    const auto s = server(serverID);
    if (!s) co_return std::nullopt;
    if (!database) co_return s->node().id;
    // Borrows the path of a table to get the database's steps; the schema and table name are never
    // looked up.
    const QStringList path = revealPath(serverID, *database, u"dbo"_s, u"x"_s, ExplorerItemKind::table);
    if (path.size() < 3) co_return std::nullopt;
    // The last two ids are the tables folder and the table, so the database is third from the end:
    // index 2 of five, or index 3 of six for a system database. The loop stops short of it,
    // leaving the database found but not expanded.
    const qsizetype databaseIndex = path.size() - 3;
    for (qsizetype i = 0; i < databaseIndex; ++i) {
        if (!self) co_return std::nullopt;
        const auto node = self->findOrIgnoringCase(path[i]);
        if (!node) co_return std::nullopt;
        if (!self->m_expanded.contains(node->id)) self->setExpanded(*node, true, false);
        auto expanding = self->expand(*node);
        co_await std::move(expanding);
    }
    if (!self) co_return std::nullopt;
    const auto found = self->findOrIgnoringCase(path[databaseIndex]);
    if (!found) co_return std::nullopt;
    co_return found->id;
}

// Cutting the id at its last "/i:" leaves the id of the folder that holds the object. Gives
// nothing when grouping is off, the folder isn't loaded or no group has the object.
std::optional<ExplorerNode> ObjectExplorerModel::schemaGroup(const QString& containing) const {
    if (!m_groupBySchema) return std::nullopt;
    const qsizetype at = containing.lastIndexOf(u"/i:"_s);
    if (at < 0) return std::nullopt;
    const auto folder = find(containing.left(at));
    if (!folder) return std::nullopt;
    const NodeState state = children(*folder);
    if (!state.isLoaded()) return std::nullopt;
    for (const ExplorerNode& child : state.children()) {
        const auto* group = child.schemaGroup();
        if (!group) continue;
        const NodeState inner = schemaGroupChildren(group->folderID, group->schema);
        for (const ExplorerNode& member : inner.children())
            if (member.id == containing) return child;
    }
    return std::nullopt;
}

} // namespace orvek

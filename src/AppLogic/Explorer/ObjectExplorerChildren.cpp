// The fixed levels of the tree (the folders of servers, databases and objects), the switch to the
// listed levels, schema grouping, and finding a node by its id among everything known.

#include "AppLogic/Explorer/ObjectExplorerModel.h"

#include <QCollator>

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace orvek {

namespace {

bool isDatabaseKind(ExplorerItemKind kind) {
    return kind == ExplorerItemKind::database || kind == ExplorerItemKind::databaseSnapshot;
}

} // namespace

ExplorerNode ObjectExplorerModel::makeItemNode(const ExplorerItem& item, const ExplorerNode& under) {
    const bool databaseKind = isDatabaseKind(item.kind);
    const auto state = item.value(u"state"_s);
    const bool offline = databaseKind && state && *state != u"ONLINE";
    ExplorerNode node;
    node.id = ExplorerIds::item(under.id, item.kind, item.schema, item.name);
    node.serverID = under.serverID;
    if (databaseKind) {
        node.database = item.name;
    } else {
        node.database = item.database ? item.database : under.database;
        node.parent = item;
    }
    if (offline) node.note = state;
    node.title = item.displayName();
    node.isExpandable = !ExplorerFolders::childFolders(item.kind).empty() && !offline;
    node.matchKey = ExplorerMatch::fold(item.displayName());
    node.content = item;
    return node;
}

bool ObjectExplorerModel::folderHasStatement(const ExplorerNode& node, const ServerInfo&) {
    const auto folder = node.folder();
    return folder && ExplorerFolders::hasStatement(*folder, node.database, node.parent.has_value());
}

std::vector<ExplorerNode> ObjectExplorerModel::staticChildren(const ExplorerNode& node,
                                                              const ServerInfo& info) {
    std::vector<ExplorerFolder> candidates;
    if (node.isServer())
        candidates = ExplorerFolders::serverFolders();
    else if (const auto* item = node.item())
        candidates = ExplorerFolders::childFolders(item->kind);
    else if (const auto folder = node.folder())
        candidates = ExplorerFolders::children(*folder);
    std::vector<ExplorerNode> result;
    for (ExplorerFolder folder : candidates) {
        const FolderAvailability availability = ExplorerFolders::availability(folder, info);
        if (availability.kind == FolderAvailability::Kind::hidden) continue;
        ExplorerNode child;
        child.id = ExplorerIds::folder(node.id, folder);
        child.serverID = node.serverID;
        child.content = folder;
        child.database = node.database;
        child.parent = node.parent;
        child.title = ExplorerFolders::title(folder);
        if (availability.kind == FolderAvailability::Kind::unavailable) {
            child.note = availability.reason;
            child.isExpandable = false;
        } else {
            child.isExpandable = !ExplorerFolders::children(folder).empty() ||
                                 folderHasStatement(child, info) ||
                                 !ExplorerFolders::staticItems(folder).empty();
        }
        result.push_back(std::move(child));
    }
    if (const auto folder = node.folder())
        for (const ExplorerItem& item : ExplorerFolders::staticItems(*folder))
            result.push_back(makeItemNode(item, node));
    return result;
}

NodeState ObjectExplorerModel::children(const ExplorerNode& node) const {
    const ServerInfo* info = infoOf(node.serverID);
    if (!info) return NodeState::idle();
    if (!node.isExpandable) return NodeState::loaded({});
    if (const auto* group = node.schemaGroup()) return schemaGroupChildren(group->folderID, group->schema);
    if (!node.note && folderHasStatement(node, *info)) return grouped(m_states.value(node.id), node);
    const auto cached = m_fixedChildren.constFind(node.id);
    if (cached != m_fixedChildren.constEnd() && cached->info == *info && cached->node == node)
        return cached->children;
    NodeState fixed = NodeState::loaded(staticChildren(node, *info));
    m_fixedChildren.insert(node.id, FixedChildren{node, *info, fixed});
    return fixed;
}

std::optional<ExplorerNode> ObjectExplorerModel::find(const QString& id) const {
    for (const ServerNode& s : m_servers) {
        const ExplorerNode node = s.node();
        if (node.id == id) return node;
        if (id.startsWith(node.id + u'/'))
            if (auto found = find(id, node)) return found;
    }
    return std::nullopt;
}

std::optional<ExplorerNode> ObjectExplorerModel::find(const QString& id, const ExplorerNode& under) const {
    const NodeState state = children(under);
    if (!state.isLoaded()) return std::nullopt;
    // A listed folder's own list holds every child, grouped or not, under its id: look it up there.
    // (Group nodes aren't in that list; they are found by the walk below.)
    if (under.folder() && QStringView(id).mid(under.id.size() + 1).startsWith(u"g:") == false) {
        const auto flat = m_states.constFind(under.id);
        if (flat != m_states.constEnd() && flat->isLoaded() && flat->index) {
            const qsizetype next = id.indexOf(u'/', under.id.size() + 1);
            const QString childID = next < 0 ? id : id.left(next);
            const auto at = flat->index->constFind(childID);
            if (at == flat->index->constEnd()) return std::nullopt;
            const ExplorerNode& child = flat->children()[size_t(*at)];
            if (next < 0) return child;
            return find(id, child);
        }
    }
    for (const ExplorerNode& child : state.children()) {
        if (child.id == id) return child;
        if (child.schemaGroup())
            if (auto found = find(id, child)) return found;
        if (id.startsWith(child.id) && id.size() > child.id.size() && id[child.id.size()] == u'/')
            return find(id, child);
    }
    return std::nullopt;
}

// --- Schema grouping ---

const QSet<ExplorerFolder>& ObjectExplorerModel::schemaGroupedFolders() {
    static const QSet<ExplorerFolder> folders = {
        ExplorerFolder::tables,
        ExplorerFolder::views,
        ExplorerFolder::storedProcedures,
        ExplorerFolder::tableValuedFunctions,
        ExplorerFolder::scalarValuedFunctions,
        ExplorerFolder::aggregateFunctions,
        ExplorerFolder::synonyms,
        ExplorerFolder::sequences,
        ExplorerFolder::userDefinedTableTypes,
    };
    return folders;
}

NodeState ObjectExplorerModel::grouped(const NodeState& state, const ExplorerNode& node) const {
    const auto folder = node.folder();
    if (!m_groupBySchema || !folder || !schemaGroupedFolders().contains(*folder) || !state.isLoaded())
        return state;
    if (const auto cached = m_groupedChildren.constFind(node.id);
        cached != m_groupedChildren.constEnd() && cached->source == state.list)
        return cached->groups;
    const auto keep = [&](NodeState groups) {
        m_groupedChildren.insert(node.id, GroupedChildren{state.list, groups});
        return groups;
    };
    QStringList schemas;
    QSet<QString> seen;
    for (const ExplorerNode& child : state.children())
        if (const auto* item = child.item()) {
            const QString schema = item->schema.value_or(QString());
            if (!seen.contains(schema)) {
                seen.insert(schema);
                schemas << schema;
            }
        }
    if (schemas.size() < 2) return keep(state);
    QCollator collator;
    collator.setNumericMode(true);
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::sort(schemas.begin(), schemas.end(), [&](const QString& a, const QString& b) {
        if (a.isEmpty() != b.isEmpty()) return a.isEmpty();
        return collator.compare(a, b) < 0;
    });
    NodeState::List result;
    for (const ExplorerNode& child : state.children())
        if (!child.item()) result.push_back(child);
    for (const QString& schema : schemas) {
        ExplorerNode group;
        group.id = ExplorerIds::group(node.id, schema);
        group.serverID = node.serverID;
        group.database = node.database;
        group.parent = node.parent;
        group.content = ExplorerNode::SchemaGroup{node.id, schema};
        group.title = schema.isEmpty() ? u"(no schema)"_s : schema;
        group.isExpandable = true;
        result.push_back(std::move(group));
    }
    return keep(NodeState::loaded(std::move(result)));
}

NodeState ObjectExplorerModel::schemaGroupChildren(const QString& folderID, const QString& schema) const {
    const auto it = m_states.constFind(folderID);
    if (it == m_states.constEnd() || !it->isLoaded()) return NodeState::loaded({});
    SchemaChildren& cached = m_schemaChildren[folderID];
    if (cached.source != it->list) cached = SchemaChildren{it->list, {}};
    if (const auto found = cached.bySchema.constFind(schema); found != cached.bySchema.constEnd())
        return *found;
    NodeState::List result;
    for (const ExplorerNode& child : it->children())
        if (const auto* item = child.item(); item && item->schema.value_or(QString()) == schema)
            result.push_back(child);
    const NodeState children = NodeState::loaded(std::move(result));
    cached.bySchema.insert(schema, children);
    return children;
}

std::vector<ExplorerNode> ObjectExplorerModel::flattenGroups(const std::vector<ExplorerNode>& nodes) const {
    std::vector<ExplorerNode> result;
    for (const ExplorerNode& node : nodes) {
        if (const auto* group = node.schemaGroup()) {
            const NodeState inner = schemaGroupChildren(group->folderID, group->schema);
            result.insert(result.end(), inner.children().begin(), inner.children().end());
        } else {
            result.push_back(node);
        }
    }
    return result;
}

} // namespace orvek

// The flat list of rows the tree shows, the tree and folder filters, and the titles with counts.

#include "AppLogic/Explorer/ObjectExplorerModel.h"

using namespace Qt::Literals::StringLiterals;

namespace orvek {

std::vector<ExplorerRow> ObjectExplorerModel::rows() const {
    std::vector<ExplorerRow> result;
    result.reserve(m_lastRowCount);
    for (const ServerNode& s : m_servers)
        visit(std::make_shared<const ExplorerNode>(s.node()), 0, result);
    m_lastRowCount = result.size();
    return result;
}

void ObjectExplorerModel::visit(const std::shared_ptr<const ExplorerNode>& shared, int depth,
                                std::vector<ExplorerRow>& rows) const {
    const ExplorerNode& node = *shared;
    rows.push_back(ExplorerRow{node.id, depth, ExplorerRow::Kind::node, node.id, shared, {}});
    if (!node.isExpandable || !m_expanded.contains(node.id)) return;
    const NodeState state = children(node);
    switch (state.kind) {
    case NodeState::Kind::failed:
        rows.push_back(ExplorerRow{node.id + u"#error"_s, depth + 1, ExplorerRow::Kind::error, node.id, nullptr,
                                   state.error});
        return;
    case NodeState::Kind::idle:
    case NodeState::Kind::loading:
        rows.push_back(ExplorerRow{node.id + u"#loading"_s, depth + 1, ExplorerRow::Kind::loading, node.id, nullptr, {}});
        return;
    case NodeState::Kind::loaded: {
        const NodeState visible = visibleState(node);
        if (visible.children().empty()) {
            rows.push_back(ExplorerRow{node.id + u"#empty"_s, depth + 1, ExplorerRow::Kind::empty, node.id, nullptr, {}});
            return;
        }
        for (const ExplorerNode& child : visible.children())
            visit(std::shared_ptr<const ExplorerNode>(visible.list, &child), depth + 1, rows);
        return;
    }
    }
}

std::vector<ExplorerNode> ObjectExplorerModel::visibleChildren(const ExplorerNode& node) const {
    return visibleState(node).children();
}

NodeState ObjectExplorerModel::visibleState(const ExplorerNode& node) const {
    const NodeState state = children(node);
    if (!state.isLoaded()) return NodeState::loaded({});
    const QString q = ExplorerMatch::foldedFilter(m_filter);
    const QString folderKey = node.schemaGroup() ? node.schemaGroup()->folderID : node.id;
    const auto folderFilter = m_folderFilters.constFind(folderKey);
    const QString fq =
        folderFilter == m_folderFilters.constEnd() ? QString() : ExplorerMatch::foldedFilter(*folderFilter);
    if (q.isEmpty() && fq.isEmpty()) return state;
    static const QSet<QString> noAncestors;
    const QSet<QString>& ancestors = q.isEmpty() ? noAncestors : ancestorsOfMatches(q);
    NodeState::List result;
    for (const ExplorerNode& child : state.children()) {
        if (child.schemaGroup()) {
            if (!visibleState(child).children().empty()) result.push_back(child);
        } else if (!child.item()) {
            result.push_back(child);
        } else if ((fq.isEmpty() || child.matchKey.contains(fq)) &&
                   (q.isEmpty() || child.matchKey.contains(q) || ancestors.contains(child.id))) {
            result.push_back(child);
        }
    }
    return NodeState::loaded(std::move(result));
}

const QSet<QString>& ObjectExplorerModel::ancestorsOfMatches(const QString& folded) const {
    if (m_ancestorCache && m_ancestorCache->filter == folded && m_ancestorCache->revision == m_statesRevision)
        return m_ancestorCache->ids;
    QSet<QString> ids;
    for (const NodeState& state : m_states) {
        if (!state.isLoaded()) continue;
        for (const ExplorerNode& child : state.children()) {
            if (!child.item() || !child.matchKey.contains(folded)) continue;
            qsizetype cut = child.id.size();
            while ((cut = child.id.lastIndexOf(u'/', cut - 1)) > 0) {
                const QString above = child.id.left(cut);
                if (ids.contains(above)) break;
                ids.insert(above);
            }
        }
    }
    m_ancestorCache = AncestorCache{folded, m_statesRevision, std::move(ids)};
    return m_ancestorCache->ids;
}

QString ObjectExplorerModel::title(const ExplorerNode& node) const {
    if (node.schemaGroup()) {
        const NodeState state = children(node);
        if (!state.isLoaded()) return node.title;
        const qsizetype n = qsizetype(state.children().size());
        const qsizetype s = qsizetype(visibleChildren(node).size());
        const QString count = s == n ? QString::number(n) : QString::number(s) + u" of "_s + QString::number(n);
        return node.title + u" ("_s + count + u')';
    }
    if (node.folder()) {
        const NodeState state = children(node);
        if (!state.isLoaded()) return node.title;
        // A grouped folder counts the objects inside its groups: the flat list holds them all.
        const auto flat = m_states.constFind(node.id);
        const NodeState& listed = flat != m_states.constEnd() && flat->isLoaded() ? *flat : state;
        qsizetype n = 0;
        for (const ExplorerNode& child : listed.children())
            if (child.item()) ++n;
        const ServerInfo* info = infoOf(node.serverID);
        const bool counts = (!node.note && info && folderHasStatement(node, *info)) || n > 0;
        if (!counts) return node.title;
        qsizetype s = 0;
        for (const ExplorerNode& child : visibleChildren(node)) {
            if (child.item())
                ++s;
            else if (child.schemaGroup())
                s += qsizetype(visibleChildren(child).size());
        }
        const QString count = s == n ? QString::number(n) : QString::number(s) + u" of "_s + QString::number(n);
        return node.title + u" ("_s + count + u')';
    }
    return node.title;
}

QString ObjectExplorerModel::folderFilter(const ExplorerNode& node) const {
    return m_folderFilters.value(node.id);
}

void ObjectExplorerModel::setFolderFilter(const QString& text, const ExplorerNode& node) {
    if (text.isEmpty())
        m_folderFilters.remove(node.id);
    else
        m_folderFilters.insert(node.id, text);
    Q_EMIT folderFiltersChanged();
    noteChange();
}

} // namespace orvek

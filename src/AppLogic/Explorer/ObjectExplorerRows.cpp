// The flat list of rows the tree shows, the tree and folder filters, and the titles with counts.

#include "AppLogic/Explorer/ObjectExplorerModel.h"

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace orvek {

std::vector<ExplorerRow> ObjectExplorerModel::rows() const {
    // Every segment knows its size: one allocation, no regrowth copying the rows again.
    std::vector<std::pair<std::shared_ptr<const ExplorerNode>, std::shared_ptr<const RowSegment>>> tops;
    std::size_t total = 0;
    for (const ServerNode& s : m_servers) {
        auto node = std::make_shared<const ExplorerNode>(s.node());
        std::shared_ptr<const RowSegment> below;
        if (node->isExpandable && m_expanded.contains(node->id)) below = segmentBelow(node, 0);
        total += 1 + (below ? below->total : 0);
        tops.emplace_back(std::move(node), std::move(below));
    }
    std::vector<ExplorerRow> result;
    result.reserve(total);
    for (const auto& [node, below] : tops) {
        result.push_back(ExplorerRow{node->id, 0, ExplorerRow::Kind::node, node->id, node, {}});
        if (below) flatten(*below, result);
    }
    return result;
}

void ObjectExplorerModel::flatten(const RowSegment& segment, std::vector<ExplorerRow>& rows) {
    for (const RowSegment::Part& part : segment.parts) {
        rows.push_back(part.row);
        if (part.below) flatten(*part.below, rows);
    }
}

std::shared_ptr<const ObjectExplorerModel::RowSegment>
ObjectExplorerModel::segmentBelow(const std::shared_ptr<const ExplorerNode>& shared, int depth) const {
    const ExplorerNode& node = *shared;
    // Group nodes aren't kept: their folder's segment, rebuilt when any of its objects changes, makes
    // them anew.
    const bool kept = !node.schemaGroup();
    if (kept)
        if (const auto found = m_segments.constFind(node.id);
            found != m_segments.constEnd() && (*found)->depth == depth &&
            ((*found)->owner == shared || *(*found)->owner == node))
            return *found;
    auto segment = std::make_shared<RowSegment>();
    segment->owner = shared;
    segment->depth = depth;
    const auto marker = [&](const QString& suffix, ExplorerRow::Kind kind, QString error = {}) {
        segment->parts.push_back(
            {ExplorerRow{node.id + suffix, depth + 1, kind, node.id, nullptr, std::move(error)}, {}});
    };
    const NodeState state = children(node);
    switch (state.kind) {
    case NodeState::Kind::failed:
        marker(u"#error"_s, ExplorerRow::Kind::error, state.error);
        break;
    case NodeState::Kind::idle:
    case NodeState::Kind::loading:
        marker(u"#loading"_s, ExplorerRow::Kind::loading);
        break;
    case NodeState::Kind::loaded: {
        const NodeState visible = visibleState(node);
        if (visible.children().empty()) {
            marker(u"#empty"_s, ExplorerRow::Kind::empty);
            break;
        }
        segment->parts.reserve(visible.children().size());
        for (const ExplorerNode& child : visible.children()) {
            std::shared_ptr<const ExplorerNode> childNode(visible.list, &child);
            std::shared_ptr<const RowSegment> below;
            if (child.isExpandable && m_expanded.contains(child.id))
                below = segmentBelow(childNode, depth + 1);
            segment->parts.push_back(
                {ExplorerRow{
                     child.id, depth + 1, ExplorerRow::Kind::node, child.id, std::move(childNode), {}},
                 std::move(below)});
        }
        break;
    }
    }
    segment->total = segment->parts.size();
    for (const RowSegment::Part& part : segment->parts)
        if (part.below) segment->total += part.below->total;
    if (kept) m_segments.insert(node.id, segment);
    return segment;
}

void ObjectExplorerModel::invalidateRows(const QString& id) {
    if (m_segments.isEmpty()) return;
    // A tree filter shows ancestors of matches anywhere: any change may change what it shows.
    if (!m_foldedFilter.isEmpty()) {
        invalidateAllRows();
        return;
    }
    m_segments.remove(id);
    qsizetype cut = id.size();
    while ((cut = id.lastIndexOf(u'/', cut - 1)) > 0)
        m_segments.remove(QStringView(id).left(cut).toString());
}

void ObjectExplorerModel::invalidateAllRows() {
    m_segments.clear();
}

std::vector<ExplorerNode> ObjectExplorerModel::visibleChildren(const ExplorerNode& node) const {
    return visibleState(node).children();
}

NodeState ObjectExplorerModel::visibleState(const ExplorerNode& node) const {
    const NodeState state = children(node);
    if (!state.isLoaded()) return NodeState::loaded({});
    const QString& q = m_foldedFilter;
    const QString folderKey = node.schemaGroup() ? node.schemaGroup()->folderID : node.id;
    const auto folderFilter = m_folderFilters.constFind(folderKey);
    const QString fq =
        folderFilter == m_folderFilters.constEnd() ? QString() : ExplorerMatch::foldedFilter(*folderFilter);
    if (q.isEmpty() && fq.isEmpty()) return state;
    static const QSet<QString> noAncestors;
    const QSet<QString>& ancestors = q.isEmpty() ? noAncestors : ancestorsOfMatches(q);
    const auto shows = [&](const ExplorerNode& child) {
        if (child.schemaGroup()) return !visibleState(child).children().empty();
        if (!child.item()) return true;
        return (fq.isEmpty() || child.matchKey.contains(fq)) &&
               (q.isEmpty() || child.matchKey.contains(q) || ancestors.contains(child.id));
    };
    // Nothing filtered out (folders, ancestors of matches): the loaded list itself, not a copy.
    const NodeState::List& all = state.children();
    const auto firstHidden = std::find_if_not(all.begin(), all.end(), shows);
    if (firstHidden == all.end()) return state;
    NodeState::List result(all.begin(), firstHidden);
    for (auto child = std::next(firstHidden); child != all.end(); ++child)
        if (shows(*child)) result.push_back(*child);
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
        const QString count =
            s == n ? QString::number(n) : QString::number(s) + u" of "_s + QString::number(n);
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
        const QString count =
            s == n ? QString::number(n) : QString::number(s) + u" of "_s + QString::number(n);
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
    invalidateAllRows();
    Q_EMIT folderFiltersChanged();
    noteChange();
}

} // namespace orvek

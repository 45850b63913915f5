// The flat list of rows the tree shows, the tree and folder filters, and the titles with counts.

#include "AppLogic/Explorer/ObjectExplorerModel.h"

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace orvek {

namespace {
// Limit on the changed children noted for one kept segment. Past it invalidateRows drops the
// segment instead of letting the list grow.
constexpr std::size_t maxChangedChildren = 4096;
} // namespace

std::vector<ExplorerRow> ObjectExplorerModel::rows() const {
    const auto tree = rowTree();
    std::vector<ExplorerRow> result;
    result.reserve(tree->total); // every segment knows its size: no regrowth copying the rows again
    flatten(*tree, result);
    return result;
}

// Puts an empty map in place of the kept segments, so rows() can reuse none of them, then swaps
// the kept ones back. Segments made in between are discarded and the cache ends as it was.
std::vector<ExplorerRow> ObjectExplorerModel::rowsMadeAfresh() const {
    std::unordered_map<QString, CachedSegment, IdHash> kept;
    kept.swap(m_segments);
    std::vector<ExplorerRow> made = rows();
    m_segments.swap(kept);
    return made;
}

// The root has no row of its own, hence depth -1 with the servers at depth 0. It is made anew on
// each call; what is reused are the segments below the servers.
std::shared_ptr<const ExplorerRowSegment> ObjectExplorerModel::rowTree() const {
    auto root = std::make_shared<RowSegment>();
    root->depth = -1;
    root->parts.reserve(m_servers.size());
    for (const ServerNode& s : m_servers) {
        auto node = std::make_shared<const ExplorerNode>(s.node());
        std::shared_ptr<const RowSegment> below;
        if (node->isExpandable && m_expanded.contains(node->id)) below = segmentBelow(node, 0);
        // One for the server's own row plus the rows below it: a collapsed server and one with 10
        // rows below give 12. rows() reserves by this number, so it must agree with what flatten
        // pushes.
        root->total += 1 + (below ? below->total : 0);
        const QString id = node->id;
        root->parts.push_back(
            {ExplorerRow{id, 0, ExplorerRow::Kind::node, id, std::move(node), {}}, std::move(below)});
    }
    return root;
}

// Pushes a row before the rows below it, which gives the order in which the tree shows them.
void ObjectExplorerModel::flatten(const RowSegment& segment, std::vector<ExplorerRow>& rows) {
    for (const RowSegment::Part& part : segment.parts) {
        rows.push_back(part.row);
        if (part.below) flatten(*part.below, rows);
    }
}

// Rows below one expanded node, got in the cheapest way that still holds: the kept segment as it
// is, a copy with only the changed children's parts replaced, a segment from an older generation
// confirmed as unchanged, or a full rebuild. A segment already handed out may still be in use by
// an earlier row tree, so its rows are never edited in place.
std::shared_ptr<const ObjectExplorerModel::RowSegment>
ObjectExplorerModel::segmentBelow(const std::shared_ptr<const ExplorerNode>& shared, int depth) const {
    const ExplorerNode& node = *shared;
    // Group nodes aren't kept: their folder's segment, rebuilt when any of its objects changes, makes
    // them anew.
    const bool kept = !node.schemaGroup();
    // Both pointers aim into m_segments and are used after recursive calls that may insert
    // entries. That holds because std::unordered_map doesn't move its elements on a rehash;
    // erasing an entry during the recursion would break it.
    CachedSegment* cached = nullptr;  // made under other filters
    CachedSegment* changed = nullptr; // made under these filters, with some children's rows changed
    // The depth must match because it is written into the rows. The owner is compared by pointer
    // first, which is cheap, and by value only if that fails, so a reloaded but equal node keeps
    // its rows.
    if (kept)
        if (const auto found = m_segments.find(node.id);
            found != m_segments.end() && found->second.segment->depth == depth &&
            (found->second.segment->owner == shared || *found->second.segment->owner == node)) {
            if (found->second.generation != m_rowsGeneration)
                cached = &found->second;
            else if (found->second.changedChildren.empty())
                return found->second.segment;
            else
                changed = &found->second;
        }
    const NodeState state = children(node);
    const NodeState visible = state.isLoaded() ? visibleState(node, state) : NodeState{};
    // The pointer made for the child shares ownership of the whole list, so the child stays alive
    // as long as any row refers to it, without being copied.
    const auto belowChild = [&](const ExplorerNode& child) -> std::shared_ptr<const RowSegment> {
        if (!child.isExpandable || !m_expanded.contains(child.id)) return nullptr;
        return segmentBelow(std::shared_ptr<const ExplorerNode>(visible.list, &child), depth + 1);
    };

    // The same list shown under the same filters: the rows of the children that changed are made
    // again, found by the list's index, and every other child's rows are taken over as they are.
    if (changed && state.isLoaded() && state.index && visible.list == changed->source &&
        visible.list == state.list) {
        const NodeState::List& shown = visible.children();
        const auto& parts = changed->segment->parts;
        std::vector<std::size_t> at;
        at.reserve(changed->changedChildren.size());
        // The index gives positions in the loaded list, so they're good for the parts only if both
        // line up. A segment holding just an empty marker has one part against zero children and
        // is refused here; an id that is missing or sits elsewhere also leads to the checks below.
        bool placed = shown.size() == parts.size();
        for (const QString& id : changed->changedChildren) {
            const auto position = state.index->constFind(id);
            placed = placed && position != state.index->constEnd() && std::size_t(*position) < parts.size() &&
                     parts[std::size_t(*position)].row.id == id;
            if (!placed) break;
            at.push_back(std::size_t(*position));
        }
        if (placed) {
            // Copies the parts but shares the untouched children's segments through their
            // pointers.
            auto segment = std::make_shared<RowSegment>(*changed->segment);
            // A position can come twice, as invalidateRows only skips a repeat of the last id
            // noted. That does no harm: with a total of 50 and a child going from 10 rows to 13,
            // the first pass gives 53, and the second takes off 13 and adds 13.
            for (const std::size_t position : at) {
                RowSegment::Part& part = segment->parts[position];
                const std::size_t before = part.below ? part.below->total : 0;
                part.below = belowChild(shown[position]);
                segment->total = segment->total - before + (part.below ? part.below->total : 0);
            }
            changed->segment = segment;
            changed->changedChildren.clear();
            return segment;
        }
    }

    // Made under other filters: still good when the node shows the same list and each expanded child
    // the same rows, which a filter that hides nothing here leaves so.
    if (cached && state.isLoaded() && visible.list == cached->source) {
        const auto& parts = cached->segment->parts;
        const NodeState::List& shown = visible.children();
        // An empty list is the exception to equal sizes, since its segment holds one marker. The
        // children are compared by pointer: belowChild checks each expanded child in the same way
        // and returns the very same segment if nothing below it changed.
        bool same = shown.empty() || shown.size() == parts.size();
        for (std::size_t k = 0; same && k < shown.size(); ++k)
            same = belowChild(shown[k]) == parts[k].below;
        if (same) {
            // Stamped with the current generation, so the next read returns it without walking the
            // children again. Noted changes can go, since every child has just been compared.
            cached->generation = m_rowsGeneration;
            cached->changedChildren.clear();
            return cached->segment;
        }
    }

    auto segment = std::make_shared<RowSegment>();
    segment->owner = shared;
    segment->depth = depth;
    // Stands in for children when there are none to show. The suffix keeps the row's id apart from
    // the node's own, while the row still names the node it belongs to.
    const auto marker = [&](const QString& suffix, ExplorerRow::Kind kind, QString error = {}) {
        segment->parts.push_back(
            {ExplorerRow{node.id + suffix, depth + 1, kind, node.id, nullptr, std::move(error)}, {}});
    };
    switch (state.kind) {
    case NodeState::Kind::failed:
        marker(u"#error"_s, ExplorerRow::Kind::error, state.error);
        break;
    // An expanded node whose loading hasn't begun looks the same as one that is loading.
    case NodeState::Kind::idle:
    case NodeState::Kind::loading:
        marker(u"#loading"_s, ExplorerRow::Kind::loading);
        break;
    case NodeState::Kind::loaded: {
        // Reached both for a list that came back empty and for one whose children are all filtered
        // out.
        if (visible.children().empty()) {
            marker(u"#empty"_s, ExplorerRow::Kind::empty);
            break;
        }
        segment->parts.reserve(visible.children().size());
        for (const ExplorerNode& child : visible.children())
            segment->parts.push_back(childPart(visible.list, child, depth));
        break;
    }
    }
    // The node's direct rows first, then whatever lies below each: 3 children, one of them with 4
    // rows below, give 7.
    segment->total = segment->parts.size();
    for (const RowSegment::Part& part : segment->parts)
        if (part.below) segment->total += part.below->total;
    // Stored whatever the state, loading rows included: beginLanding finds the folder's depth
    // through this entry. The list is kept as the source, to tell later whether the node still
    // shows the same one.
    if (kept)
        m_segments.insert_or_assign(node.id, CachedSegment{segment, visible.list, m_rowsGeneration, {}});
    return segment;
}

ObjectExplorerModel::RowSegment::Part
ObjectExplorerModel::childPart(const std::shared_ptr<const NodeState::List>& list, const ExplorerNode& child,
                               int depth) const {
    std::shared_ptr<const ExplorerNode> shared(list, &child);
    std::shared_ptr<const RowSegment> below;
    if (child.isExpandable && m_expanded.contains(child.id)) below = segmentBelow(shared, depth + 1);
    return {ExplorerRow{child.id, depth + 1, ExplorerRow::Kind::node, child.id, std::move(shared), {}},
            std::move(below)};
}

// Starts preparing the rows for a list, so that continueLanding can do the work in slices. Gives
// nothing if the node has no kept rows or there is no list. The revision and generation noted here
// let landingCurrent tell whether the inputs have changed since.
std::optional<ObjectExplorerModel::Landing>
ObjectExplorerModel::beginLanding(const ExplorerNode& node,
                                  const std::shared_ptr<const NodeState::List>& list) const {
    // A folder shown has kept rows (its loading row): they give its depth.
    const auto shown = m_segments.find(node.id);
    if (shown == m_segments.end() || !list) return std::nullopt;
    Landing landing;
    landing.id = node.id;
    landing.list = list;
    landing.depth = shown->second.segment->depth;
    landing.revision = m_rowInputsRevision;
    landing.generation = m_rowsGeneration;
    // The folder's own rows too, when it shows its list as listed: no filter, no schema groups.
    const auto folder = node.folder();
    const bool grouped = m_groupBySchema && folder && schemaGroupedFolders().contains(*folder);
    // With a filter or schema groups the rows won't match the list one for one, and an empty list
    // needs a marker row. In these cases there is no segment, and only the rows below expanded
    // children are prepared.
    if (!list->empty() && !grouped && !childFilter(node).any()) {
        landing.segment = std::make_shared<RowSegment>();
        landing.segment->owner = shown->second.segment->owner;
        landing.segment->depth = landing.depth;
        landing.segment->parts.reserve(list->size());
    }
    return landing;
}

// The end is a position in the list, not a number of children, and is cut to the list's size. For
// 2500 children, calls with 1000, 2000 and 3000 handle 0 to 999, 1000 to 1999 and 2000 to 2499.
// Calling again with an end already reached does nothing.
void ObjectExplorerModel::continueLanding(Landing& landing, std::size_t end) const {
    end = std::min(end, landing.list->size());
    for (; landing.done < end; ++landing.done) {
        const ExplorerNode& child = (*landing.list)[landing.done];
        if (landing.segment) {
            RowSegment::Part part = childPart(landing.list, child, landing.depth);
            landing.segment->total += 1 + (part.below ? part.below->total : 0);
            landing.segment->parts.push_back(std::move(part));
        } else if (child.isExpandable && m_expanded.contains(child.id)) {
            // Kept for the rows made when the list lands.
            segmentBelow(std::shared_ptr<const ExplorerNode>(landing.list, &child), landing.depth + 1);
        }
    }
}

// Neither continueLanding nor keepLanded asks this itself, so the caller has to before relying on
// the prepared rows.
bool ObjectExplorerModel::landingCurrent(const Landing& landing) const {
    return landing.revision == m_rowInputsRevision && landing.generation == m_rowsGeneration;
}

// Takes the prepared rows only if every child was handled; a partial landing is dropped and the
// rows are made when read. The entry gets the current generation, and segmentBelow returns such an
// entry without comparing lists, so the node must already show this list. invalidateRows for the
// same id has to come before, as it would erase the entry.
void ObjectExplorerModel::keepLanded(Landing landing) {
    if (!landing.segment || landing.done != landing.list->size()) return;
    m_segments.insert_or_assign(
        landing.id, CachedSegment{std::move(landing.segment), landing.list, m_rowsGeneration, {}});
}

// Drops the node's own segment, but leaves those of its ancestors in place with a note of which
// child to renew. For "s/f/i" the entry "s/f/i" is erased, "s/f" notes "s/f/i" and "s" notes
// "s/f".
void ObjectExplorerModel::invalidateRows(const QString& id) {
    if (m_segments.empty()) return;
    // A tree filter shows ancestors of matches anywhere: any change may change what it shows, so
    // every kept segment is checked again before it is reused.
    if (!m_foldedFilter.isEmpty()) ++m_rowsGeneration;
    m_segments.erase(id);
    // cut moves up one slash at a time while child stays one level behind, so id.left(child) is
    // always the direct child of id.left(cut) on the way to the changed node.
    qsizetype cut = id.size();
    qsizetype child = id.size();
    while ((cut = id.lastIndexOf(u'/', cut - 1)) > 0) {
        if (const auto above = m_segments.find(id.left(cut)); above != m_segments.end()) {
            // Only the last id noted is checked for a repeat, by length and prefix, which avoids
            // building a string. Changes that alternate between two children can therefore note
            // the same id again, and segmentBelow copes with that.
            std::vector<QString>& noted = above->second.changedChildren;
            // Changes to many children while nobody reads the rows: made again whole when read.
            if (noted.size() >= maxChangedChildren)
                m_segments.erase(above);
            else if (noted.empty() || noted.back().size() != child || !id.startsWith(noted.back()))
                noted.push_back(id.left(child));
        }
        child = cut;
    }
}

void ObjectExplorerModel::invalidateAllRows() {
    m_segments.clear();
}

// Keeps the segments but makes their generation old, so each is compared when next read and only
// those that differ are made again. invalidateAllRows, in contrast, throws everything away.
void ObjectExplorerModel::revalidateAllRows() {
    ++m_rowsGeneration;
}

std::vector<ExplorerNode> ObjectExplorerModel::visibleChildren(const ExplorerNode& node) const {
    return visibleState(node).children();
}

NodeState ObjectExplorerModel::visibleState(const ExplorerNode& node) const {
    return visibleState(node, children(node));
}

// Filters are stored by folder id, so a schema group takes the one of its folder. The ancestors
// pointer leads into m_ancestorCache: use the result at once, and don't hold it across a change of
// the states or the tree filter.
ObjectExplorerModel::ChildFilter ObjectExplorerModel::childFilter(const ExplorerNode& node) const {
    ChildFilter filter;
    filter.tree = m_foldedFilter;
    const QString folderKey = node.schemaGroup() ? node.schemaGroup()->folderID : node.id;
    if (const auto typed = m_folderFilters.constFind(folderKey); typed != m_folderFilters.constEnd())
        filter.folder = ExplorerMatch::foldedFilter(*typed);
    if (!filter.tree.isEmpty()) filter.ancestors = &ancestorsOfMatches(filter.tree);
    return filter;
}

// A group shows if at least one of its members does, and other nodes that aren't items always
// show. An item must pass the folder filter by its own key, but passes the tree filter also as the
// ancestor of a match. The ancestors are only read with a tree filter set, which is when
// childFilter fills them in.
bool ObjectExplorerModel::shows(const ChildFilter& filter, const ExplorerNode& child) const {
    if (child.schemaGroup()) return !visibleState(child).children().empty();
    if (!child.item()) return true;
    return (filter.folder.isEmpty() || ExplorerTreeFilter::keyContains(child.matchKey, filter.folder)) &&
           (filter.tree.isEmpty() || ExplorerTreeFilter::keyContains(child.matchKey, filter.tree) ||
            filter.ancestors->contains(child.id));
}

// Returning the given state when nothing is hidden matters beyond the saved copy: segmentBelow and
// countedTitle compare list pointers to see that a node shows its list unfiltered. A state that
// isn't loaded comes back as loaded and empty, so callers who care about the difference must look
// at the original.
NodeState ObjectExplorerModel::visibleState(const ExplorerNode& node, const NodeState& state) const {
    if (!state.isLoaded()) return NodeState::loaded({});
    const ChildFilter filter = childFilter(node);
    if (!filter.any()) return state;
    // Nothing filtered out (folders, ancestors of matches): the loaded list itself, not a copy.
    const NodeState::List& all = state.children();
    const auto shown = [&](const ExplorerNode& child) { return shows(filter, child); };
    const auto firstHidden = std::find_if_not(all.begin(), all.end(), shown);
    if (firstHidden == all.end()) return state;
    // Everything before the first hidden child has been tested already and is copied over. With
    // the third of five hidden, the first two are copied and only the last two are still tested.
    NodeState::List result(all.begin(), firstHidden);
    for (auto child = std::next(firstHidden); child != all.end(); ++child)
        if (shown(*child)) result.push_back(*child);
    return NodeState::loaded(std::move(result));
}

// Counts items only, not folders. A group adds the number shown inside it, not one for itself.
qsizetype ObjectExplorerModel::shownItemCount(const ExplorerNode& node, const NodeState& state) const {
    if (!state.isLoaded()) return 0;
    const ChildFilter filter = childFilter(node);
    qsizetype count = 0;
    for (const ExplorerNode& child : state.children()) {
        if (child.schemaGroup())
            count += shownItemCount(child, children(child));
        else if (child.item() && (!filter.any() || shows(filter, child)))
            ++count;
    }
    return count;
}

// Computed again when either the filter text or the revision of the states differs from the cached
// one. The reference returned points into the cache, whose content is replaced by the next call
// with another filter or revision.
const ExplorerAncestorIds& ObjectExplorerModel::ancestorsOfMatches(const QString& folded) const {
    if (m_ancestorCache && m_ancestorCache->filter == folded && m_ancestorCache->revision == m_statesRevision)
        return m_ancestorCache->ids;
    ExplorerAncestorIds ids(ExplorerTreeFilter::ancestorsOfMatches(m_states, folded));
    m_ancestorCache = AncestorCache{folded, m_statesRevision, std::move(ids)};
    return m_ancestorCache->ids;
}

// The states revision goes along because keepMatchAncestors wants to know which states a result
// was computed from.
ExplorerTreeFilterInput
ObjectExplorerModel::treeFilterInput(std::shared_ptr<const ExplorerRowSegment> unfiltered) const {
    return {std::move(unfiltered), m_states, m_folderFilters, m_foldedFilter, m_statesRevision, nullptr};
}

// Accepts ancestors computed elsewhere only if the filter and the states are still the ones they
// were made for. A late result is dropped, and ancestorsOfMatches then computes its own when
// asked.
void ObjectExplorerModel::keepMatchAncestors(const QString& folded, quint64 statesRevision,
                                             ExplorerAncestorIds ids) const {
    if (folded.isEmpty() || folded != m_foldedFilter || statesRevision != m_statesRevision) return;
    m_ancestorCache = AncestorCache{folded, statesRevision, std::move(ids)};
}

// Nodes other than folders and groups carry no count. Counted titles are remembered until the row
// inputs or the tree filter change, when all are dropped at once.
QString ObjectExplorerModel::title(const ExplorerNode& node) const {
    if (!node.schemaGroup() && !node.folder()) return node.title;
    if (m_titles.revision != m_rowInputsRevision || m_titles.filter != m_foldedFilter) {
        m_titles.revision = m_rowInputsRevision;
        m_titles.filter = m_foldedFilter;
        m_titles.titles.clear();
    }
    // The plain title is stored beside the counted one because it is part of it: a node renamed
    // under the same id must not get the old text.
    if (const auto kept = m_titles.titles.constFind(node.id);
        kept != m_titles.titles.constEnd() && kept->first == node.title)
        return kept->second;
    QString counted = countedTitle(node);
    m_titles.titles.insert(node.id, {node.title, counted});
    return counted;
}

// Adds the count to the title: 12 items all shown give "(12)", and 3 of them shown give "(3 of
// 12)". A node whose children aren't loaded keeps its plain title, so that no zero appears before
// the list is there.
QString ObjectExplorerModel::countedTitle(const ExplorerNode& node) const {
    if (node.schemaGroup()) {
        const NodeState state = children(node);
        if (!state.isLoaded()) return node.title;
        const qsizetype n = qsizetype(state.children().size());
        const qsizetype s = shownItemCount(node, state);
        const QString count =
            s == n ? QString::number(n) : QString::number(s) + u" of "_s + QString::number(n);
        return node.title + u" ("_s + count + u')';
    }
    const NodeState state = children(node);
    if (!state.isLoaded()) return node.title;
    // A grouped folder counts the objects inside its groups: the flat list holds them all.
    const auto flat = m_states.constFind(node.id);
    const NodeState& listed = flat != m_states.constEnd() && flat->isLoaded() ? *flat : state;
    const auto counted = [&](qsizetype n, qsizetype s) {
        const QString count =
            s == n ? QString::number(n) : QString::number(s) + u" of "_s + QString::number(n);
        return node.title + u" ("_s + count + u')';
    };
    // A folder showing its loaded list itself (not grouped) counts its items and those shown in one
    // walk: its title is asked again after every keystroke of the tree filter, and a second walk of a
    // folder of tens of thousands of tables costs the window milliseconds each time.
    if (listed.list && listed.list == state.list) {
        std::optional<ChildFilter> filter; // made at the first item, as the count of those shown would
        qsizetype n = 0;
        qsizetype s = 0;
        bool grouped = false;
        for (const ExplorerNode& child : listed.children()) {
            if (child.schemaGroup()) {
                grouped = true; // counted through its group below
                break;
            }
            if (!child.item()) continue;
            ++n;
            if (!filter) filter = childFilter(node);
            if (!filter->any() || shows(*filter, child)) ++s;
        }
        if (!grouped) {
            // A zero is only worth showing where folderHasStatement holds for this server and the
            // node has no note; otherwise an empty folder keeps its plain title.
            if (n == 0) {
                const ServerInfo* info = infoOf(node.serverID);
                if (node.note || !info || !folderHasStatement(node, *info)) return node.title;
            }
            return counted(n, s);
        }
    }
    // Reached when the folder is grouped or its flat list isn't the list it shows. The total comes
    // from the flat list, while shownItemCount goes through the groups.
    qsizetype n = 0;
    for (const ExplorerNode& child : listed.children())
        if (child.item()) ++n;
    const ServerInfo* info = infoOf(node.serverID);
    const bool counts = (!node.note && info && folderHasStatement(node, *info)) || n > 0;
    if (!counts) return node.title;
    return counted(n, shownItemCount(node, state));
}

QString ObjectExplorerModel::folderFilter(const ExplorerNode& node) const {
    return m_folderFilters.value(node.id);
}

// An empty text removes the entry, so a folder without a filter has none stored. The revision and
// generation are raised before the signal, so a slot that reads rows or titles straight away
// already gets them under the new filter; raising the revision also outdates any landing under
// way.
void ObjectExplorerModel::setFolderFilter(const QString& text, const ExplorerNode& node) {
    if (text.isEmpty())
        m_folderFilters.remove(node.id);
    else
        m_folderFilters.insert(node.id, text);
    ++m_rowInputsRevision;
    revalidateAllRows();
    Q_EMIT folderFiltersChanged();
    noteChange();
}

} // namespace orvek

#include "AppLogic/Explorer/ExplorerTreeFilter.h"

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace orvek {

namespace {

using Segment = ExplorerRowSegment;

struct TreeFilterWalk {
    const ExplorerTreeFilterInput& in;
    QSet<QString> ancestors;
    // The lengths of the ancestors' ids: most items (a table's columns) have an id of no such length,
    // and skip hashing it.
    std::vector<bool> ancestorLengths;

    TreeFilterWalk(const ExplorerTreeFilterInput& input, QSet<QString> ids)
        : in(input)
        , ancestors(std::move(ids)) {
        for (const QString& id : std::as_const(ancestors)) {
            if (ancestorLengths.size() <= std::size_t(id.size()))
                ancestorLengths.resize(std::size_t(id.size()) + 1);
            ancestorLengths[std::size_t(id.size())] = true;
        }
    }

    bool isAncestor(const QString& id) const {
        return std::size_t(id.size()) < ancestorLengths.size() && ancestorLengths[std::size_t(id.size())] &&
               ancestors.contains(id);
    }

    bool itemShows(const ExplorerNode& node) const {
        return node.matchKey.contains(in.folded) || isAncestor(node.id);
    }

    // A schema group shows while one of its objects does: those below it when it is open (its folder's
    // filter already applied), else its folder's loaded list.
    bool groupShows(const ExplorerNode& group, const Segment* below) const {
        if (below) {
            for (const Segment::Part& part : below->parts)
                if (part.row.node && part.row.node->item() && itemShows(*part.row.node)) return true;
            return false;
        }
        const ExplorerNode::SchemaGroup& g = *group.schemaGroup();
        const auto state = in.states.constFind(g.folderID);
        if (state == in.states.constEnd() || !state->isLoaded()) return false;
        const auto typed = in.folderFilters.constFind(g.folderID);
        const QString fq =
            typed == in.folderFilters.constEnd() ? QString() : ExplorerMatch::foldedFilter(*typed);
        for (const ExplorerNode& child : state->children()) {
            const ExplorerItem* item = child.item();
            if (!item || item->schema.value_or(QString()) != g.schema) continue;
            if (!fq.isEmpty() && !child.matchKey.contains(fq)) continue;
            if (itemShows(child)) return true;
        }
        return false;
    }

    bool shows(const Segment::Part& part) const {
        const ExplorerNode* node = part.row.node.get();
        if (!node) return true;
        if (node->schemaGroup()) return groupShows(*node, part.below.get());
        if (node->item()) return itemShows(*node);
        return true;
    }

    std::shared_ptr<const Segment> filter(const std::shared_ptr<const Segment>& segment) const {
        const std::vector<Segment::Part>& parts = segment->parts;
        // The parts are copied only from the first one the filter changes.
        std::vector<Segment::Part> kept;
        bool changed = false;
        for (std::size_t k = 0; k < parts.size(); ++k) {
            const Segment::Part& part = parts[k];
            const bool visible = shows(part);
            std::shared_ptr<const Segment> below = visible && part.below ? filter(part.below) : nullptr;
            if (!changed && (!visible || below != part.below)) {
                changed = true;
                kept.reserve(parts.size());
                kept.assign(parts.begin(), parts.begin() + std::ptrdiff_t(k));
            }
            if (changed && visible) kept.push_back({part.row, std::move(below)});
        }
        if (!changed) return segment;
        auto out = std::make_shared<Segment>();
        out->owner = segment->owner;
        out->depth = segment->depth;
        if (kept.empty() && segment->owner) {
            // A loaded list the filter left nothing of, as the explorer shows one that is empty.
            const QString& id = segment->owner->id;
            out->parts.push_back(
                {ExplorerRow{id + u"#empty"_s, segment->depth + 1, ExplorerRow::Kind::empty, id, nullptr, {}},
                 {}});
        } else {
            out->parts = std::move(kept);
        }
        out->total = out->parts.size();
        for (const Segment::Part& part : out->parts)
            if (part.below) out->total += part.below->total;
        return out;
    }
};

// The walk of `TreeFilterWalk::filter` over the same segments, naming the rows it keeps by position.
struct TreeNarrowWalk {
    const TreeFilterWalk& filter;
    ExplorerNarrowedRows& out;

    // `first`: the position of the segment's first row; `owner`: that of the segment's own row.
    void walk(const Segment& segment, std::uint32_t first, std::uint32_t owner) {
        std::uint32_t at = first;
        bool kept = false;
        for (const Segment::Part& part : segment.parts) {
            const std::uint32_t here = at;
            at += 1 + std::uint32_t(part.below ? part.below->total : 0);
            if (!filter.shows(part)) continue; // and every row below it
            kept = true;
            out.keys.push_back(2 * here);
            if (part.below) walk(*part.below, here + 1, here);
        }
        if (!kept && !segment.parts.empty() && segment.owner) {
            // Right after its owner's row: nothing of the owner's subtree came in between.
            const QString& id = segment.owner->id;
            out.keys.push_back(2 * owner + 1);
            out.empties.push_back(
                ExplorerRow{id + u"#empty"_s, segment.depth + 1, ExplorerRow::Kind::empty, id, nullptr, {}});
        }
    }
};

void flattenWithParents(const Segment& segment, int parent, ExplorerFlatRows& flat) {
    for (const Segment::Part& part : segment.parts) {
        const int at = int(flat.rows.size());
        flat.rows.push_back(&part.row);
        flat.parent.push_back(parent);
        if (part.below) flattenWithParents(*part.below, at, flat);
    }
}

} // namespace

std::shared_ptr<const ExplorerFlatRows>
ExplorerFlatRows::make(std::shared_ptr<const ExplorerRowSegment> tree) {
    auto flat = std::make_shared<ExplorerFlatRows>();
    if (tree) {
        flat->rows.reserve(tree->total);
        flat->parent.reserve(tree->total);
        flattenWithParents(*tree, -1, *flat);
    }
    flat->tree = std::move(tree);
    return flat;
}

QSet<QString> ExplorerTreeFilter::ancestorsOfMatches(const QHash<QString, NodeState>& states,
                                                     const QString& folded) {
    QSet<QString> ids;
    for (auto it = states.constBegin(); it != states.constEnd(); ++it) {
        const NodeState& state = it.value();
        if (!state.isLoaded()) continue;
        // The children of one list are siblings (names inside an id escape "/"): the first match
        // names every id above all of them.
        const NodeState::List& list = state.children();
        const auto match = std::find_if(list.begin(), list.end(), [&](const ExplorerNode& child) {
            return child.item() && child.matchKey.contains(folded);
        });
        if (match == list.end()) continue;
        const QString& id = match->id;
        qsizetype cut = id.lastIndexOf(u'/');
        if (cut <= 0) continue;
        // The list's own id is the key already held: shared, not made again.
        const QString parent = QStringView(id).left(cut) == it.key() ? it.key() : id.left(cut);
        if (ids.contains(parent)) continue;
        ids.insert(parent);
        while ((cut = id.lastIndexOf(u'/', cut - 1)) > 0) {
            const QString above = id.left(cut);
            if (ids.contains(above)) break;
            ids.insert(above);
        }
    }
    return ids;
}

ExplorerTreeFiltered ExplorerTreeFilter::apply(const ExplorerTreeFilterInput& input) {
    TreeFilterWalk walk(input, ancestorsOfMatches(input.states, input.folded));
    ExplorerTreeFiltered result;
    result.tree = input.unfiltered ? walk.filter(input.unfiltered) : input.unfiltered;
    result.ancestors = std::move(walk.ancestors);
    return result;
}

ExplorerNarrowedRows ExplorerTreeFilter::narrow(const ExplorerTreeFilterInput& input,
                                                const ExplorerFlatRows& flat) {
    TreeFilterWalk filter(input, ancestorsOfMatches(input.states, input.folded));
    ExplorerNarrowedRows result;
    if (flat.tree) {
        result.keys.reserve(flat.rows.size());
        TreeNarrowWalk{filter, result}.walk(*flat.tree, 0, 0);
    }
    result.ancestors = std::move(filter.ancestors);
    return result;
}

} // namespace orvek

#include "AppLogic/Explorer/ExplorerTreeFilter.h"

using namespace Qt::Literals::StringLiterals;

namespace orvek {

namespace {

using Segment = ExplorerRowSegment;

struct TreeFilterWalk {
    const ExplorerTreeFilterInput& in;
    QSet<QString> ancestors;

    bool itemShows(const ExplorerNode& node) const {
        return node.matchKey.contains(in.folded) || ancestors.contains(node.id);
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

} // namespace

QSet<QString> ExplorerTreeFilter::ancestorsOfMatches(const QHash<QString, NodeState>& states,
                                                     const QString& folded) {
    QSet<QString> ids;
    for (const NodeState& state : states) {
        if (!state.isLoaded()) continue;
        QStringView lastParent; // siblings share it: one lookup for all of them
        for (const ExplorerNode& child : state.children()) {
            if (!child.item() || !child.matchKey.contains(folded)) continue;
            const qsizetype slash = child.id.lastIndexOf(u'/');
            if (slash > 0 && QStringView(child.id).left(slash) == lastParent) continue;
            if (slash > 0) lastParent = QStringView(child.id).left(slash);
            qsizetype cut = child.id.size();
            while ((cut = child.id.lastIndexOf(u'/', cut - 1)) > 0) {
                const QString above = child.id.left(cut);
                if (ids.contains(above)) break;
                ids.insert(above);
            }
        }
    }
    return ids;
}

ExplorerTreeFiltered ExplorerTreeFilter::apply(const ExplorerTreeFilterInput& input) {
    TreeFilterWalk walk{input, ancestorsOfMatches(input.states, input.folded)};
    ExplorerTreeFiltered result;
    result.tree = input.unfiltered ? walk.filter(input.unfiltered) : input.unfiltered;
    result.ancestors = std::move(walk.ancestors);
    return result;
}

} // namespace orvek

#include "AppLogic/Explorer/ExplorerTreeFilter.h"

#include <QThread>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <functional>
#include <iterator>
#include <string_view>

using namespace Qt::Literals::StringLiterals;

namespace orvek {

namespace {

using Segment = ExplorerRowSegment;

struct TreeFilterWalk {
    const ExplorerTreeFilterInput& in;
    ExplorerAncestorIds ancestors;
    // The lengths of the ancestors' ids: most items (a table's columns) have an id of no such length,
    // and skip hashing it.
    std::vector<bool> ancestorLengths;

    TreeFilterWalk(const ExplorerTreeFilterInput& input, ExplorerAncestorIds ids)
        : in(input)
        , ancestors(std::move(ids)) {
        ancestors.forEach([&](const QString& id) {
            if (ancestorLengths.size() <= std::size_t(id.size()))
                ancestorLengths.resize(std::size_t(id.size()) + 1);
            ancestorLengths[std::size_t(id.size())] = true;
        });
    }

    bool isAncestor(const QString& id) const {
        return std::size_t(id.size()) < ancestorLengths.size() && ancestorLengths[std::size_t(id.size())] &&
               ancestors.contains(id);
    }

    bool itemShows(const ExplorerNode& node) const {
        return ExplorerTreeFilter::keyContains(node.matchKey, in.folded) || isAncestor(node.id);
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

// A slot of ExplorerListKeys::held for the text at `data`; `slots` is a power of two.
std::size_t slotOf(const QChar* data, std::size_t slots) {
    const auto address = std::uint64_t(reinterpret_cast<std::uintptr_t>(data));
    return std::size_t((address * 0x9E3779B97F4A7C15ull) >> 32) & (slots - 1);
}

bool lengthHeld(const std::vector<bool>& lengths, const QString& id) {
    return std::size_t(id.size()) < lengths.size() && lengths[std::size_t(id.size())];
}

bool stopped(const std::atomic<bool>* stop) {
    return stop && stop->load(std::memory_order_relaxed);
}

// How many parts `size` rows are read in: one below two parts' worth, and never more than the threads
// that can run at once, which a window of its own shares with its other work.
std::size_t partsOf(std::size_t size, std::size_t part) {
    const std::size_t threads = std::size_t(std::clamp(QThread::idealThreadCount(), 1, 4));
    return part == 0 ? 1 : std::clamp<std::size_t>(size / part, 1, threads);
}

// Calls `read(k)` for each part k < `parts`: the first on this thread, the others on the pool's, and
// returns once all are read. A part not started when this thread waits for it is read here.
template <typename Read>
void readInParts(std::size_t parts, const Read& read) {
    std::vector<QFuture<void>> others;
    others.reserve(parts);
    for (std::size_t k = 1; k < parts; ++k)
        others.push_back(QtConcurrent::run([&read, k] { read(k); }));
    read(0);
    for (QFuture<void>& other : others)
        other.waitForFinished();
}

// False when `stop` was set meanwhile.
bool flattenWithParents(const Segment& segment, int parent, ExplorerFlatRows& flat,
                        const std::atomic<bool>* stop) {
    using Kind = ExplorerFlatRows::Kind;
    if (stopped(stop)) return false;
    for (const Segment::Part& part : segment.parts) {
        const int at = int(flat.rows.size());
        const ExplorerNode* node = part.row.node.get();
        const Kind kind = !node                 ? Kind::other
                          : node->item()        ? Kind::item
                          : node->schemaGroup() ? Kind::schemaGroup
                                                : Kind::other;
        flat.rows.push_back(&part.row);
        flat.parent.push_back(parent);
        flat.kind.push_back(kind);
        flat.rowKind.push_back(part.row.kind);
        flat.keyAt.push_back(std::uint32_t(flat.keys.size()));
        if (kind == Kind::item) flat.keys += node->matchKey;
        if (flat.lists) flat.listed.push_back(kind == Kind::item ? flat.lists->find(part.row.id) : -1);
        flat.end.push_back(0);
        if (part.below && !flattenWithParents(*part.below, at, flat, stop)) return false;
        flat.end[std::size_t(at)] = std::uint32_t(flat.rows.size());
    }
    return true;
}

} // namespace

std::shared_ptr<const ExplorerFlatRows> ExplorerFlatRows::make(std::shared_ptr<const ExplorerRowSegment> tree,
                                                               std::shared_ptr<const ExplorerListKeys> lists,
                                                               const std::atomic<bool>* stop) {
    auto flat = std::make_shared<ExplorerFlatRows>();
    flat->lists = std::move(lists);
    if (tree) {
        flat->rows.reserve(tree->total);
        flat->parent.reserve(tree->total);
        flat->end.reserve(tree->total);
        flat->kind.reserve(tree->total);
        flat->rowKind.reserve(tree->total);
        if (flat->lists) flat->listed.reserve(tree->total);
        flat->keyAt.reserve(tree->total + 1);
        if (!flattenWithParents(*tree, -1, *flat, stop)) return nullptr;
        std::vector<std::uint32_t> below(flat->rows.size());
        for (const int parent : flat->parent)
            if (parent >= 0) ++below[std::size_t(parent)];
        if (const auto most = std::max_element(below.begin(), below.end());
            most != below.end() && *most > 0) {
            flat->widest = int(most - below.begin());
            flat->widestChildren.reserve(*most);
            for (std::uint32_t j = std::uint32_t(flat->widest) + 1; j < flat->end[std::size_t(flat->widest)];
                 j = flat->end[j])
                flat->widestChildren.push_back(j);
        }
    }
    flat->keyAt.push_back(std::uint32_t(flat->keys.size()));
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

std::size_t ExplorerIdHash::operator()(const QString& id) const noexcept {
    return std::hash<std::u16string_view>{}(
        std::u16string_view(reinterpret_cast<const char16_t*>(id.utf16()), std::size_t(id.size())));
}

ExplorerListKeys::Loaded ExplorerListKeys::loaded(const QHash<QString, NodeState>& states) {
    Loaded out;
    out.reserve(std::size_t(states.size()));
    for (auto it = states.constBegin(); it != states.constEnd(); ++it)
        if (it->isLoaded() && it->list) out.emplace_back(it.key(), it->list);
    return out;
}

std::shared_ptr<const ExplorerListKeys> ExplorerListKeys::make(const QHash<QString, NodeState>& states) {
    return make(loaded(states));
}

std::shared_ptr<const ExplorerListKeys> ExplorerListKeys::make(const Loaded& states,
                                                               const std::atomic<bool>* stop) {
    auto made = std::make_shared<ExplorerListKeys>();
    ExplorerListKeys& lists = *made;
    std::unordered_map<QString, int, ExplorerIdHash> known;
    // A list and the id above it, mostly: grown once rather than rehashing every id as it fills.
    known.reserve(2 * states.size());
    // An id's position, with every id above it placed first.
    const auto place = [&](const QString& id) {
        std::vector<QString> chain; // the ids not placed yet, deepest first
        QString at = id;
        int above = -1;
        while (true) {
            if (const auto found = known.find(at); found != known.end()) {
                above = found->second;
                break;
            }
            chain.push_back(at);
            const qsizetype cut = at.lastIndexOf(u'/');
            if (cut <= 0) break;
            at = at.left(cut);
        }
        for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
            const int here = int(lists.ids.size());
            lists.ids.push_back(*it);
            lists.up.push_back(above);
            known.emplace(*it, here);
            above = here;
        }
        return above;
    };
    // Where each list's own id was placed; -1 for a list without items.
    std::vector<int> placed;
    placed.reserve(states.size());
    for (const auto& [id, list] : states) {
        if (stopped(stop)) return nullptr;
        const qsizetype start = lists.keys.size();
        for (const ExplorerNode& child : *list)
            if (child.item()) {
                lists.keys += child.matchKey;
                lists.keys += QChar(0);
            }
        if (lists.keys.size() == start) {
            placed.push_back(-1);
            continue;
        }
        lists.at.push_back(std::uint32_t(start));
        placed.push_back(place(id));
        lists.list.push_back(placed.back());
    }
    lists.at.push_back(std::uint32_t(lists.keys.size()));
    lists.position = std::move(known);
    for (const QString& id : lists.ids) {
        if (lists.lengths.size() <= std::size_t(id.size())) lists.lengths.resize(std::size_t(id.size()) + 1);
        lists.lengths[std::size_t(id.size())] = true;
    }
    // The items above a loaded list, by the address of their id's text, as the rows hand them in.
    // An item among the ids has its list's id right above it there (an id's children are its id, "/"
    // and their escaped names): a list whose id has nothing below it among the ids (a table's Columns)
    // lists none of them, and its thousands of items are not read.
    std::vector<char> hasBelow(lists.ids.size());
    for (const int up : lists.up)
        if (up >= 0) hasBelow[std::size_t(up)] = 1;
    const auto listsBelowItsID = [](const QString& id, const NodeState::List& list) {
        const auto first =
            std::find_if(list.begin(), list.end(), [](const ExplorerNode& n) { return n.item(); });
        if (first == list.end()) return true;
        const QString& child = first->id;
        return child.size() > id.size() + 1 && child.startsWith(id) && child[id.size()] == u'/' &&
               child.lastIndexOf(u'/') == id.size();
    };
    std::vector<std::pair<QString, int>> above;
    for (std::size_t s = 0; s < states.size(); ++s) {
        if (stopped(stop)) return nullptr;
        const auto& [id, list] = states[s];
        if (placed[s] < 0) continue; // no items
        if (!hasBelow[std::size_t(placed[s])] && listsBelowItsID(id, *list)) continue;
        for (const ExplorerNode& child : *list) {
            if (!child.item() || !lengthHeld(lists.lengths, child.id)) continue;
            if (const auto found = lists.position.find(child.id); found != lists.position.end())
                above.emplace_back(child.id, found->second);
        }
    }
    std::size_t slots = 16;
    while (slots < 2 * above.size())
        slots *= 2;
    lists.held.assign(slots, {});
    lists.heldIds.reserve(above.size());
    for (auto& [id, at] : above) {
        std::size_t k = slotOf(id.constData(), slots);
        while (lists.held[k].data && lists.held[k].data != id.constData())
            k = (k + 1) & (slots - 1);
        if (lists.held[k].data) continue; // the same id in two lists (a grouped copy)
        lists.held[k] = {id.constData(), int(id.size()), at};
        lists.heldIds.push_back(std::move(id));
    }
    return made;
}

int ExplorerListKeys::find(const QString& id) const {
    if (!lengthHeld(lengths, id)) return -1;
    const QChar* const data = id.constData();
    if (!held.empty())
        for (std::size_t k = slotOf(data, held.size()); held[k].data; k = (k + 1) & (held.size() - 1))
            if (held[k].data == data) {
                if (held[k].size == id.size()) return held[k].at;
                break;
            }
    const auto found = position.find(id);
    return found == position.end() ? -1 : found->second;
}

ExplorerAncestorIds::ExplorerAncestorIds(std::shared_ptr<const ExplorerListKeys> lists,
                                         std::vector<char> marked)
    : m_lists(std::move(lists)) {
    m_count = qsizetype(std::count(marked.begin(), marked.end(), char(1)));
    m_marked = std::make_shared<const std::vector<char>>(std::move(marked));
}

bool ExplorerAncestorIds::contains(const QString& id) const {
    if (!m_lists) return m_set.contains(id);
    if (m_count == 0) return false;
    const int at = m_lists->find(id);
    return at >= 0 && (*m_marked)[std::size_t(at)];
}

QSet<QString> ExplorerAncestorIds::toSet() const {
    if (!m_lists) return m_set;
    QSet<QString> ids;
    ids.reserve(m_count);
    forEach([&](const QString& id) { ids.insert(id); });
    return ids;
}

ExplorerAncestorIds
ExplorerTreeFilter::ancestorsOfMatches(const std::shared_ptr<const ExplorerListKeys>& lists,
                                       const QString& folded, std::size_t part) {
    // Which lists hold a match, read in parts of lists side by side: the names of tens of thousands
    // of lists are as many as the rows of the tree.
    const std::size_t count = lists->at.empty() ? 0 : lists->at.size() - 1;
    std::vector<char> matched(count);
    const QStringView keys(lists->keys);
    const std::size_t parts = partsOf(std::size_t(keys.size()), part);
    readInParts(parts, [&](std::size_t k) {
        for (std::size_t l = count * k / parts; l < count * (k + 1) / parts; ++l)
            // A list's names are short (a table's columns): scanned plainly, without the setup of
            // Qt's general search for each of tens of thousands of lists.
            matched[l] = keyContains(keys.mid(lists->at[l], lists->at[l + 1] - lists->at[l]), folded);
    });
    // Every child of a list is below the list's id (names inside an id escape "/"): one match marks
    // the list's id and every id above it.
    std::vector<char> marked(lists->ids.size());
    for (std::size_t l = 0; l < count; ++l) {
        if (!matched[l]) continue;
        for (int id = lists->list[l]; id >= 0 && !marked[std::size_t(id)]; id = lists->up[std::size_t(id)])
            marked[std::size_t(id)] = 1;
    }
    return ExplorerAncestorIds(lists, std::move(marked));
}

ExplorerTreeFiltered ExplorerTreeFilter::apply(const ExplorerTreeFilterInput& input) {
    TreeFilterWalk walk(input, ancestorsOfMatches(input.states, input.folded));
    ExplorerTreeFiltered result;
    result.tree = input.unfiltered ? walk.filter(input.unfiltered) : input.unfiltered;
    result.ancestors = walk.ancestors.toSet();
    return result;
}

ExplorerNarrowedRows ExplorerTreeFilter::narrow(const ExplorerTreeFilterInput& input,
                                                const ExplorerFlatRows& flat, std::size_t part) {
    using Kind = ExplorerFlatRows::Kind;
    // The lists' names end in U+0000: a filter holding one is looked for node by node.
    TreeFilterWalk filter(input, input.lists && !input.folded.contains(QChar(0))
                                     ? ancestorsOfMatches(input.lists, input.folded, part)
                                     : ExplorerAncestorIds(ancestorsOfMatches(input.states, input.folded)));
    ExplorerNarrowedRows result;
    const std::size_t n = flat.rows.size();
    const QStringView keys(flat.keys);
    // Flat rows made with these lists' names know each item's place among the marks.
    const bool byPosition = flat.lists && filter.ancestors.isOverLists(flat.lists.get());
    const auto itemShows = [&](std::size_t i) {
        const std::uint32_t from = flat.keyAt[i];
        if (ExplorerTreeFilter::keyContains(keys.mid(from, flat.keyAt[i + 1] - from), input.folded))
            return true;
        if (byPosition) return flat.listed[i] >= 0 && filter.ancestors.containsAt(flat.listed[i]);
        return filter.isAncestor(flat.rows[i]->id);
    };
    // As TreeFilterWalk::shows: a schema group shows while one of its objects does, those right
    // below it when it is open.
    const auto shows = [&](std::size_t i) {
        switch (flat.kind[i]) {
        case Kind::item:
            return itemShows(i);
        case Kind::schemaGroup:
            if (flat.end[i] > i + 1) {
                for (std::size_t j = i + 1; j < flat.end[i]; j = flat.end[j])
                    if (flat.kind[j] == Kind::item && itemShows(j)) return true;
                return false;
            }
            return filter.groupShows(*flat.rows[i]->node, nullptr);
        case Kind::other:
            return true;
        }
        return true;
    };
    // What a walk of whole sibling subtrees keeps, and whether it kept one of those siblings.
    struct Walked {
        std::vector<std::uint32_t> keys;
        std::vector<ExplorerRow> empties;
        bool kept = false;
    };
    // The rows from `from` to `to`, whole subtrees; `split`: the rows right below the widest list's row
    // are walked in parts on several threads and joined in order.
    std::function<void(std::size_t, std::size_t, Walked&, bool)> walk;
    walk = [&](std::size_t from, std::size_t to, Walked& out, bool split) {
        // The rows kept that have rows below them, innermost last, and whether one of those was kept:
        // a row whose own rows all went gets its "empty" row right after it.
        struct Open {
            std::size_t at;
            bool kept;
        };
        std::vector<Open> open;
        const auto close = [&](std::size_t upTo) {
            while (!open.empty() && flat.end[open.back().at] <= upTo) {
                const Open done = open.back();
                open.pop_back();
                if (done.kept) continue;
                const ExplorerRow& row = *flat.rows[done.at];
                out.keys.push_back(std::uint32_t(2 * done.at + 1));
                out.empties.push_back(ExplorerRow{
                    row.id + u"#empty"_s, row.depth + 1, ExplorerRow::Kind::empty, row.id, nullptr, {}});
            }
        };
        std::size_t i = from;
        while (i < to) {
            close(i);
            if (!shows(i)) {
                i = flat.end[i]; // and every row below it
                continue;
            }
            (open.empty() ? out.kept : open.back().kept) = true;
            out.keys.push_back(std::uint32_t(2 * i));
            if (flat.end[i] <= i + 1) {
                ++i;
                continue;
            }
            open.push_back({i, false});
            const std::vector<std::uint32_t>& below = flat.widestChildren;
            const std::size_t parts = split && int(i) == flat.widest ? partsOf(flat.end[i] - i, part) : 1;
            if (parts < 2) {
                ++i;
                continue;
            }
            // Parts of about as many rows each, cut between the list's rows.
            std::vector<std::size_t> cuts{0};
            for (std::size_t k = 1; k < parts; ++k) {
                const std::size_t target = i + 1 + (flat.end[i] - i - 1) * k / parts;
                const auto at = std::lower_bound(below.begin(), below.end(), std::uint32_t(target));
                cuts.push_back(std::max(cuts.back(), std::size_t(at - below.begin())));
            }
            cuts.push_back(below.size());
            std::vector<Walked> walked(parts);
            readInParts(parts, [&](std::size_t k) {
                if (cuts[k] == cuts[k + 1]) return;
                const std::size_t last = flat.end[below[cuts[k + 1] - 1]];
                walk(below[cuts[k]], last, walked[k], false);
            });
            for (Walked& w : walked) {
                out.keys.insert(out.keys.end(), w.keys.begin(), w.keys.end());
                std::move(w.empties.begin(), w.empties.end(), std::back_inserter(out.empties));
                if (w.kept) open.back().kept = true;
            }
            i = flat.end[i];
        }
        close(to);
    };
    Walked all;
    all.keys.reserve(n);
    walk(0, n, all, true);
    result.keys = std::move(all.keys);
    result.empties = std::move(all.empties);
    result.ancestors = std::move(filter.ancestors);
    return result;
}

} // namespace orvek

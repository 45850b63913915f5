/*
 * Turns pairs of a session and its blocker into a forest of blocking trees, largest first. build()
 * keeps one blocker per session, inverts that map into child lists, takes unblocked blockers as
 * roots, then adds one root for each circle no root reaches. Builder then grows the trees, and
 * blockedCount() supplies the sort key. headBlockers() runs the same build and keeps just the root
 * ids. The walks use explicit stacks or loops, so a long chain doesn't deepen the call stack.
 */
#include "AppLogic/ActivityMonitor/BlockingChain.h"

#include <QHash>

#include <algorithm>
#include <map>

namespace orvek {

// Adds up the child lists of the whole subtree, leaving out the node itself: with 2 and 3 under 1,
// and 4 under 3, node 1 gives 2 + 1 = 3.
int BlockingNode::blockedCount() const {
    int count = 0;
    std::vector<const BlockingNode*> stack{this};
    while (!stack.empty()) {
        const BlockingNode* n = stack.back();
        stack.pop_back();
        count += int(n->children.size());
        for (const BlockingNode& child : n->children)
            stack.push_back(&child);
    }
    return count;
}

namespace BlockingChain {

namespace {

// One Builder serves all roots of a build, because placed is what keeps a session from appearing
// twice and what cuts a circle open. It holds references, so both containers must outlive it.
struct Builder {
    const std::map<int, std::vector<int>>& children;
    const QSet<int>& inCycle;
    QSet<int> placed;

    // Deep chains are walked with an explicit stack so no input recurses without bound.
    BlockingNode node(int root) {
        BlockingNode top{root, {}, inCycle.contains(root)};
        placed.insert(root);
        struct Frame {
            BlockingNode* node;
            std::vector<int> pending;
            size_t next = 0;
        };
        std::vector<Frame> stack;
        auto pendingOf = [&](int id) {
            std::vector<int> out;
            const auto found = children.find(id);
            if (found != children.end())
                for (int c : found->second)
                    if (!placed.contains(c)) out.push_back(c);
            return out;
        };
        stack.push_back({&top, pendingOf(root)});
        while (!stack.empty()) {
            Frame& frame = stack.back();
            if (frame.next >= frame.pending.size()) {
                stack.pop_back();
                continue;
            }
            const int id = frame.pending[frame.next++];
            if (placed.contains(id)) continue;
            placed.insert(id);
            // This must precede the push onto the stack below, which may move the frames and leave
            // the frame reference dangling.
            frame.node->children.push_back({id, {}, inCycle.contains(id)});
            BlockingNode* made = &frame.node->children.back();
            // Children are reserved up front, so earlier pointers stay valid while siblings are added.
            stack.push_back({made, pendingOf(id)});
            made->children.reserve(stack.back().pending.size());
        }
        return top;
    }
};

} // namespace

std::vector<BlockingNode> build(const std::vector<Pair>& pairs) {
    std::map<int, int> blockedBy;
    for (const auto& [session, blocker] : pairs) {
        // A session with several requests comes once per request, most of them unblocked: only a
        // pair naming a real blocker may replace what an earlier pair recorded.
        if (blocker && *blocker > 0 && *blocker != session) blockedBy[session] = *blocker;
    }
    if (blockedBy.empty()) return {};
    std::map<int, std::vector<int>> children;
    for (const auto& [session, blocker] : blockedBy)
        children[blocker].push_back(session); // map order: ascending ids already
    // Blockers that nobody blocks, ascending because the map is ordered. In a pure circle every
    // blocker is itself blocked, so it yields no root here.
    std::vector<int> roots;
    for (const auto& [blocker, list] : children)
        if (!blockedBy.contains(blocker)) roots.push_back(blocker);

    QSet<int> reached;
    auto reach = [&](int from) {
        std::vector<int> stack{from};
        while (!stack.empty()) {
            const int id = stack.back();
            stack.pop_back();
            if (reached.contains(id)) continue;
            reached.insert(id);
            const auto found = children.find(id);
            if (found != children.end())
                for (int c : found->second)
                    stack.push_back(c);
        }
    };
    for (int r : roots)
        reach(r);

    QSet<int> inCycle;
    // What is still unreached sits in a circle or hangs below one. With 3 blocked by 5, 5 by 7 and
    // 7 by 5, the walk from 3 is 3, 5, 7 and returns to 5 at index 1. The circle is therefore 5
    // and 7, headed by 5, and 3 becomes an unmarked child of 5.
    for (const auto& [session, blocker] : blockedBy) {
        if (reached.contains(session)) continue;
        std::vector<int> walk;
        QHash<int, size_t> seen;
        int at = session;
        while (!seen.contains(at)) {
            seen.insert(at, walk.size());
            walk.push_back(at);
            at = blockedBy.at(at); // every unreached session is blocked, and so is each blocker on its way
        }
        const std::vector<int> circle(walk.begin() + qsizetype(seen.value(at)), walk.end());
        const int representative = *std::min_element(circle.begin(), circle.end());
        if (reached.contains(representative)) continue;
        roots.push_back(representative);
        for (int member : circle)
            inCycle.insert(member);
        reach(representative);
    }

    Builder builder{children, inCycle, {}};
    std::vector<BlockingNode> trees;
    trees.reserve(roots.size());
    for (int r : roots)
        trees.push_back(builder.node(r));
    // Counts are taken once, before any tree is moved, and the sort works on indexes; its
    // stability keeps ties in root order.
    std::vector<std::pair<int, size_t>> order;
    for (size_t i = 0; i < trees.size(); ++i)
        order.push_back({trees[i].blockedCount(), i});
    std::stable_sort(order.begin(), order.end(),
                     [](const auto& a, const auto& b) { return a.first > b.first; });
    std::vector<BlockingNode> sorted;
    sorted.reserve(trees.size());
    for (const auto& [count, i] : order)
        sorted.push_back(std::move(trees[i]));
    return sorted;
}

// A circle contributes just its lowest id, although its other members block sessions too.
QSet<int> headBlockers(const std::vector<Pair>& pairs) {
    QSet<int> out;
    for (const BlockingNode& root : build(pairs))
        out.insert(root.sessionID);
    return out;
}

} // namespace BlockingChain

} // namespace orvek

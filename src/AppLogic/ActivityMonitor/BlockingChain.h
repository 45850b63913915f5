#pragma once
// Sessions and the sessions that block them, turned into trees headed by the sessions that block
// others without being blocked; sessions that block each other in a circle are marked.

#include <QSet>

#include <optional>
#include <utility>
#include <vector>

namespace orvek {

struct BlockingNode {
    int sessionID = 0;
    std::vector<BlockingNode> children; // blocked directly, by ascending id
    bool isInCycle = false;

    // Sessions below this one, every level counted.
    int blockedCount() const;
    bool operator==(const BlockingNode&) const = default;
};

namespace BlockingChain {
using Pair = std::pair<int, std::optional<int>>; // session, the session blocking it
// Roots by blocked count, ties in the order found (unblocked blockers by id, then circles).
std::vector<BlockingNode> build(const std::vector<Pair>& pairs);
QSet<int> headBlockers(const std::vector<Pair>& pairs);
} // namespace BlockingChain

} // namespace orvek

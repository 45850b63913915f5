#pragma once
// The rows below one expanded node, each followed by the rows below it. A segment is built once for
// a state of its node's subtree and never changed after, so a segment that is the same object in
// two row trees holds the same rows: views compare trees segment by segment and skip what is shared,
// rather than comparing every row.

#include "AppLogic/Explorer/ExplorerNode.h"

#include <memory>
#include <vector>

namespace orvek {

struct ExplorerRowSegment {
    struct Part {
        ExplorerRow row;
        std::shared_ptr<const ExplorerRowSegment> below; // the row's own subtree, when expanded
    };
    std::shared_ptr<const ExplorerNode> owner; // the node the segment is below; none for the servers
    int depth = 0;                             // of that node; -1 for the servers
    std::size_t total = 0;                     // rows, nested ones included
    std::vector<Part> parts;
};

} // namespace orvek

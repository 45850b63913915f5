#pragma once
// One gutter line label of a code editor pane: what its gutter paints and what tests read back.

#include <QtGlobal>

namespace orvek {

// A 1-based line number, the top of its first row and the row's height, in viewport pixels.
struct LineLabel {
    qsizetype number = 0;
    int y = 0;
    int height = 0;
    bool operator==(const LineLabel&) const = default;
};

} // namespace orvek

#pragma once
// The find state of a results pane, handed to its result grid: the term, the two options and the
// current match. One per pane, kept across runs and result tabs.

#include <QString>

#include <cstdint>
#include <optional>

namespace orvek {

struct FindInResults {
    QString term;
    bool matchCase = false;
    bool onlyMatchingRows = false;
    std::optional<std::int64_t> current; // index into the grid's matches, row-major in display order

    // The term trimmed of spaces and tabs (not line breaks) is empty.
    bool isBlank() const;
    // The next current match over `cells` matches, wrapping; none without matches.
    void step(std::int64_t cells, bool forward);
    // "2 of 3 in 2 rows", "3 in 1 row", "No matches", or empty for a blank term.
    QString countText(std::int64_t cells, std::int64_t rows) const;

    bool operator==(const FindInResults&) const = default;
};

} // namespace orvek

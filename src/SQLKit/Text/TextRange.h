#pragma once
#include <QtGlobal>
#include <algorithm>

namespace orvek {

// A half-open range of UTF-16 offsets (start included, end excluded).
struct TextRange {
    qsizetype start = 0;
    qsizetype end = 0;

    qsizetype length() const { return end - start; }
    bool isEmpty() const { return end <= start; }
    bool contains(qsizetype offset) const { return offset >= start && offset < end; }
    TextRange shifted(qsizetype by) const { return {start + by, end + by}; }
    bool operator==(const TextRange&) const = default;
};

} // namespace orvek

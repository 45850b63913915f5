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

// Whether `edited`, in a new text of `length` units that is `delta` units longer than the old one,
// can be an edit of an old text with a line starting at `lineStart`: the edit lies inside the new
// text, and its old extent and that line start inside the old text.
inline bool isEditOfText(TextRange edited, qsizetype delta, qsizetype length, qsizetype lineStart) {
    const qsizetype oldLength = length - delta;
    return edited.start >= 0 && edited.end >= edited.start && edited.end <= length && oldLength >= 0 &&
           edited.end - delta >= edited.start && edited.end - delta <= oldLength && lineStart <= oldLength;
}

} // namespace orvek

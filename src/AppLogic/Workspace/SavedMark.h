#pragma once
// What a file tab keeps of the text it last read from its file or saved to it: its length, a 128-bit
// hash of its units and whether it is well-formed UTF-16, not the text itself. The editor already
// holds the text, and a second copy kept beside it (for a 300 MB script, more than the script again)
// only told whether the text is still as saved, which the hash tells, and the editor's save point
// mostly tells without a look at the text. What the text was is read again from the file when asked.

#include <QString>
#include <QStringView>

#include <cstdint>

namespace orvek {

struct SavedMark {
    qsizetype size = 0;
    std::uint64_t first = 0;
    std::uint64_t second = 0;
    bool wellFormed = true;

    // One pass over the text: meant for a worker when the text is long.
    static SavedMark of(QStringView text);
    static SavedMark of(QStringView text, bool wellFormed);
    // Whether `text` is the text marked: its length first, then its hash.
    bool marks(QStringView text) const;
    // The same units: equal lengths and hashes (whether either is well-formed aside).
    bool sameText(const SavedMark& other) const {
        return size == other.size && first == other.first && second == other.second;
    }
    bool operator==(const SavedMark&) const = default;
};

} // namespace orvek

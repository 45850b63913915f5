#pragma once
// The line identities of texts given as UTF-8 bytes a piece at a time, for a count of changed lines
// between texts too long to hold as UTF-16 beside each other (a local history version and the one
// before it). Lines are cut as TextDiff::lines cuts them, at LF and CR LF, and two lines share an
// identity when they are the same once normalised to NFC, as in a plain TextDiff. A line is told by
// a 128-bit hash of its bytes and not kept, but for a line cut by a piece's end until it is whole.

#include <QByteArray>
#include <QByteArrayView>

#include <cstdint>
#include <vector>

namespace orvek {

class Utf8LineIds {
public:
    // More of the text of the side under way.
    void add(QByteArrayView bytes);
    // Ends that side: the identities of its lines (none for an empty text). The next add starts
    // another side, whose lines take the identities of equal lines of the sides before it.
    std::vector<int> takeSide();

private:
    // One line's 128-bit hash and its identity; a free slot has none.
    struct Slot {
        std::uint64_t first = 0;
        std::uint64_t second = 0;
        int id = -1;
    };
    void line(QByteArrayView bytes);
    void grow();

    // Open addressing in one flat array: millions of lines cost one allocation, given back whole.
    std::vector<Slot> m_slots;
    int m_count = 0;
    std::vector<int> m_side;
    QByteArray m_partial; // the start of a line cut by the end of a piece
    bool m_started = false;
};

} // namespace orvek

#pragma once
#include "SQLKit/Format/FormatText.h"
#include "SQLKit/Format/HugePages.h"

#include <QString>
#include <QStringView>
#include <algorithm>
#include <cstdint>
#include <cstring>

namespace orvek {

// The formatter's output while it is written: a QString's buffer sized once up front and written
// through a plain pointer, its length kept here. Appending one token at a time to a QString asks it
// for its sharing state and free room on every call; here an append is a bounds test and a copy.
// The QString is handed over, at its written length, by take().
class FormatBuffer {
public:
    FormatBuffer() = default;
    // Room for `capacity` units before the first growth; the room is not written until used.
    explicit FormatBuffer(qsizetype capacity) {
        if (capacity > 0) growTo(capacity);
    }
    FormatBuffer(const FormatBuffer&) = delete;
    FormatBuffer& operator=(const FormatBuffer&) = delete;

    qsizetype size() const { return m_size; }
    bool isEmpty() const { return m_size == 0; }
    QStringView view() const { return QStringView(m_data, m_size); }
    bool endsWith(char16_t c) const { return m_size > 0 && m_data[m_size - 1] == c; }

    // Where the next `n` units go: room for them is made, but they count only once advance(n) says
    // they were written.
    [[gnu::always_inline]] char16_t* room(qsizetype n) {
        if (m_capacity - m_size < n) growTo(std::max(m_size + n, 2 * m_capacity + 64));
        return m_data + m_size;
    }
    void advance(qsizetype n) { m_size += n; }

    // Inline at every call: the printer appends a token, a blank or a line break at a time, and a
    // call for each cost as much as the copy.
    [[gnu::always_inline]] void append(QStringView text) {
        const qsizetype n = text.size();
        copyUnits(room(n), text.utf16(), n);
        m_size += n;
    }
    // append() for a text that may be read for eight units from its start whatever its length: one
    // of up to eight units, as most tokens are, is copied by one load and one store of that width,
    // past its end into the room beyond the text written.
    [[gnu::always_inline]] void appendReadable(const char16_t* text, qsizetype n) {
        if (n > 8) {
            append(QStringView(text, n));
            return;
        }
        unsigned char units[16];
        std::memcpy(units, text, sizeof units);
        std::memcpy(room(8), units, sizeof units);
        m_size += n;
    }
    // `n` units `c`, as an indentation is written: up to sixteen by four stores of four, past the
    // units asked for into the room beyond them.
    void appendRepeated(char16_t c, qsizetype n) {
        char16_t* to = room(std::max<qsizetype>(n, 16));
        if (n <= 16) {
            const std::uint64_t four = std::uint64_t(c) * 0x0001000100010001ull;
            for (int i = 0; i < 16; i += 4)
                std::memcpy(to + i, &four, sizeof four);
        } else {
            std::fill_n(to, n, c);
        }
        m_size += n;
    }
    [[gnu::always_inline]] void append(char16_t c) {
        *room(1) = c;
        ++m_size;
        if (c == u'\n') m_lineFloor = m_scanned = m_size;
    }
    void truncate(qsizetype n) {
        m_size = std::clamp<qsizetype>(n, 0, m_size);
        m_scanned = std::min(m_scanned, m_size);
        if (m_lineFloor > m_size) {
            m_lineFloor = m_size;
            while (m_lineFloor > 0 && m_data[m_lineFloor - 1] != u'\n')
                --m_lineFloor;
            m_scanned = m_size;
        }
    }
    void chop(qsizetype n) { truncate(m_size - n); }
    // Inserts `text` at `at`, moving what follows it.
    void insert(qsizetype at, QStringView text) {
        std::memcpy(open(at, text.size()), text.utf16(), size_t(text.size()) * sizeof(char16_t));
    }

    // Where the last line begins, at most: every line break before it is known. Line breaks appended
    // one at a time move it; those inside longer texts (a string or comment over several lines, a
    // ",\n") are found by lineStart() when the width is in question.
    qsizetype lineFloor() const { return m_lineFloor; }
    // Where the last line begins: the units written since the last look are read for line breaks.
    qsizetype lineStart() {
        const qsizetype from = std::max(m_scanned, m_lineFloor);
        qsizetype k = m_size;
        // Four units at a time while four are left, read backwards: the units since the last look are
        // as a rule a line's worth, and a unit at a time cost the line breaking most of its time.
        for (; k - 4 >= from; k -= 4) {
            std::uint64_t units;
            std::memcpy(&units, m_data + k - 4, sizeof units);
            if (hasLineFeed(units)) break;
        }
        for (; k > from; --k) {
            if (m_data[k - 1] == u'\n') {
                m_lineFloor = k;
                break;
            }
        }
        m_scanned = m_size;
        return m_lineFloor;
    }
    // Breaks the last line at `at`, a blank on it, which becomes a line break followed by `n` units
    // `unit` (the indentation).
    void breakLineAt(qsizetype at, char16_t unit, qsizetype n) {
        m_data[at] = u'\n';
        std::fill_n(open(at + 1, n), n, unit);
        m_lineFloor = at + 1;
        m_scanned = m_size;
    }

    // The text written; the buffer is left empty.
    QString take() {
        m_string.truncate(m_size);
        QString out = std::move(m_string);
        m_string = QString();
        m_data = nullptr;
        m_size = m_capacity = m_lineFloor = m_scanned = 0;
        return out;
    }

private:
    // Moves what follows `at` on by `n` units and returns where the `n` units to be written there go.
    char16_t* open(qsizetype at, qsizetype n) {
        room(n);
        std::memmove(m_data + at + n, m_data + at, size_t(m_size - at) * sizeof(char16_t));
        m_size += n;
        if (at < m_lineFloor) m_lineFloor += n;
        m_scanned = std::min(m_scanned, at);
        return m_data + at;
    }

    // Whether one of the four units packed in `units` is a line feed: a unit equal to it leaves a zero
    // unit once xor'ed with it, and a zero unit keeps its top bit when one is taken from it.
    static bool hasLineFeed(std::uint64_t units) {
        constexpr std::uint64_t feeds = 0x000A000A000A000Aull;
        constexpr std::uint64_t ones = 0x0001000100010001ull;
        constexpr std::uint64_t tops = 0x8000800080008000ull;
        const std::uint64_t x = units ^ feeds;
        return ((x - ones) & ~x & tops) != 0;
    }

    [[gnu::noinline]] void growTo(qsizetype capacity) {
        // The QString holds the whole room as its length; only the written part is kept on growth.
        m_string.truncate(m_size);
        m_string.resize(capacity);
        m_data = reinterpret_cast<char16_t*>(m_string.data());
        m_capacity = capacity;
        adviseHugePages(m_data + m_size, size_t(capacity - m_size) * sizeof(char16_t));
    }

    QString m_string;
    char16_t* m_data = nullptr;
    qsizetype m_size = 0;
    qsizetype m_capacity = 0;
    qsizetype m_lineFloor = 0; // the last line starts here or later
    qsizetype m_scanned = 0;   // the units before it have been read for line breaks
};

[[gnu::always_inline]] inline void appendView(FormatBuffer& out, QStringView text) {
    out.append(text);
}

[[gnu::always_inline]] inline void appendChar(FormatBuffer& out, char16_t c) {
    out.append(c);
}

} // namespace orvek

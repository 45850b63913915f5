/*
 * Turns UTF-8 text arriving in chunks of any size into one integer per line, equal lines getting
 * equal integers. Chunks are cut at LF, with an unfinished line carried over to the next chunk,
 * and each finished line is looked up in an open-addressing hash table. Taking a side ends its
 * last line and hands over its integers, but the table and its counter stay, so sides taken one
 * after another from the same object can be compared by integer.
 */
#include "SQLKit/Diff/Utf8LineIds.h"

#include "TextKit/UnicodeNormalization.h"

#include <QHash>
#include <QString>

#include <algorithm>
#include <cstring>
#include <utility>

namespace orvek {

namespace {

// Any character at or above U+0300, where normal forms may differ, begins with a byte at or above
// 0xCC; a line without one is its own normal form.
bool mayNeedNormalising(QByteArrayView bytes) {
    for (const char c : bytes)
        if (static_cast<unsigned char>(c) >= 0xCC) return true;
    return false;
}

} // namespace

void Utf8LineIds::add(QByteArrayView bytes) {
    if (bytes.isEmpty()) return;
    m_started = true;
    const char* data = bytes.data();
    const qsizetype size = bytes.size();
    qsizetype start = 0;
    while (start < size) {
        const void* found = std::memchr(data + start, '\n', std::size_t(size - start));
        if (!found) {
            // The CR is kept too, as its LF may open the next chunk: "ab\r" then "\ncd" gives the
            // line "ab" and leaves "cd" waiting.
            m_partial.append(data + start, size - start);
            return;
        }
        const qsizetype newline = static_cast<const char*>(found) - data;
        if (m_partial.isEmpty()) {
            qsizetype end = newline;
            if (end > start && data[end - 1] == '\r') --end;
            line(QByteArrayView(data + start, end - start));
        } else {
            m_partial.append(data + start, newline - start);
            if (m_partial.endsWith('\r')) m_partial.chop(1);
            line(m_partial);
            m_partial.clear();
        }
        start = newline + 1;
    }
}

std::vector<int> Utf8LineIds::takeSide() {
    // The text after the last line break is a line of its own, empty or not, as a lone CR stays in it.
    if (m_started) line(m_partial);
    m_partial = QByteArray();
    m_started = false;
    return std::exchange(m_side, {});
}

void Utf8LineIds::line(QByteArrayView bytes) {
    // Must outlive the hashing below, since `bytes` may become a view of it.
    QByteArray normal;
    if (mayNeedNormalising(bytes)) {
        const QString text = QString::fromUtf8(bytes);
        if (!UnicodeNormalization::isNfc(text)) {
            normal = UnicodeNormalization::nfc(text).toUtf8();
            bytes = normal;
        }
    }
    const std::uint64_t first = qHash(bytes, std::size_t(0x9e3779b97f4a7c15u));
    const std::uint64_t second = qHash(bytes, std::size_t(0xc2b2ae3d27d4eb4fu));
    // Growing above three quarters full keeps a free slot, which ends the probe for a new line; an
    // empty table grows here first.
    if (std::size_t(m_count + 1) * 4 > m_slots.size() * 3) grow();
    const std::size_t mask = m_slots.size() - 1;
    for (std::size_t at = std::size_t(first) & mask;; at = (at + 1) & mask) {
        Slot& slot = m_slots[at];
        if (slot.id < 0) {
            slot = Slot{first, second, m_count++};
            m_side.push_back(slot.id);
            return;
        }
        // The table holds no text, so two hashes with different seeds decide equality.
        if (slot.first == first && slot.second == second) {
            m_side.push_back(slot.id);
            return;
        }
    }
}

void Utf8LineIds::grow() {
    // A power of two, as the masks require.
    const std::size_t size = std::max<std::size_t>(1024, m_slots.size() * 2);
    std::vector<Slot> old = std::exchange(m_slots, std::vector<Slot>(size));
    const std::size_t mask = m_slots.size() - 1;
    for (const Slot& slot : old) {
        if (slot.id < 0) continue;
        std::size_t at = std::size_t(slot.first) & mask;
        while (m_slots[at].id >= 0)
            at = (at + 1) & mask;
        m_slots[at] = slot;
    }
}

} // namespace orvek

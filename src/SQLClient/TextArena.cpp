#include "SQLClient/TextArena.h"

#include <algorithm>

namespace orvek {

char16_t* TextArena::roomInNewBuffer(qsizetype length) {
    if (length < 1 || length > longestShared) return nullptr;
    const qsizetype needed = length + 1; // and the terminating NUL every QString's data has
    if (m_capacity - m_used < needed) {
        qsizetype capacity = m_nextCapacity;
        while (capacity < needed)
            capacity *= 2;
        QString::DataPointer buffer(QTypedArrayData<char16_t>::allocate(capacity));
        if (!buffer.data()) return nullptr;
        retire();
        m_buffer = std::move(buffer); // the texts taken from the last one keep it
        // Every text takes two units at least, with its NUL; no other thread sees the buffer yet.
        m_aheadTaken = capacity / 2;
        m_handedOut = 0;
        m_buffer.d->ref_.storeRelaxed(1 + int(m_aheadTaken));
        m_used = 0;
        m_capacity = capacity;
        m_nextCapacity = std::min(capacity * 2, largestCapacity);
    }
    return m_buffer.data() + m_used;
}

TextArena::~TextArena() {
    retire();
}

void TextArena::retire() {
    // This arena's own reference is still held, so the count cannot reach zero here.
    if (m_buffer.d) m_buffer.d->ref_.fetchAndSubOrdered(int(m_aheadTaken - m_handedOut));
    m_aheadTaken = 0;
    m_handedOut = 0;
}

} // namespace orvek

#include "SQLClient/TextArena.h"

#include <algorithm>

namespace orvek {

char16_t* TextArena::room(qsizetype length) {
    if (length < 1 || length > longestShared) return nullptr;
    const qsizetype needed = length + 1; // and the terminating NUL every QString's data has
    if (m_capacity - m_used < needed) {
        qsizetype capacity = m_nextCapacity;
        while (capacity < needed)
            capacity *= 2;
        QString::DataPointer buffer(QTypedArrayData<char16_t>::allocate(capacity));
        if (!buffer.data()) return nullptr;
        m_buffer = std::move(buffer); // the texts taken from the last one keep it
        m_used = 0;
        m_capacity = capacity;
        m_nextCapacity = std::min(capacity * 2, largestCapacity);
    }
    return m_buffer.data() + m_used;
}

QString TextArena::take(qsizetype length) {
    char16_t* begin = m_buffer.data() + m_used;
    begin[length] = u'\0';
    // A reference to the buffer, viewing only this text: the buffer is shared from now on, so a
    // change to the text copies it rather than writing over its neighbours.
    QString::DataPointer text = m_buffer;
    text.ptr = begin;
    text.size = length;
    m_used += length + 1;
    return QString(std::move(text));
}

} // namespace orvek

#pragma once
// Short texts written one after another into shared buffers, so that a streamed result's texts cost
// an allocation a buffer rather than one each. Every text handed out is an ordinary QString holding a
// reference to its buffer: it reads, compares, copies and crosses threads like any other, a change to
// it copies it first while the buffer is shared, and a buffer is freed with the last text in it.

#include <QString>

#include <algorithm>

namespace orvek {

class TextArena {
public:
    TextArena() = default;
    TextArena(const TextArena&) = delete;
    TextArena& operator=(const TextArena&) = delete;
    ~TextArena();

    // Longer texts are left to their own allocations, so that no long text keeps a buffer alive
    // for long, nor one short text a buffer that held long ones.
    static constexpr qsizetype longestShared = 1024;

    // Room for a text of up to `length` UTF-16 units, to be written before the next call; null for a
    // text that is empty or longer than `longestShared`, or when no buffer could be had.
    char16_t* room(qsizetype length) {
        // With its terminating NUL, as every QString's data has.
        if (length >= 1 && length <= longestShared && m_capacity - m_used > length)
            return m_buffer.data() + m_used;
        return roomInNewBuffer(length);
    }
    // The text of `length` units (at most the room's) just written at the place `room` gave.
    QString take(qsizetype length) {
        char16_t* begin = m_buffer.data() + m_used;
        begin[length] = u'\0';
        // One of the references taken ahead, viewing only this text: the buffer is shared from now
        // on, so a change to the text copies it rather than writing over its neighbours.
        // Never under two units, so that no more texts are handed out than references taken ahead.
        ++m_handedOut;
        m_used += std::max<qsizetype>(length, 1) + 1;
        return QString(QString::DataPointer(m_buffer.d, begin, length));
    }

private:
    // The first buffer is small, for results of a few rows; each next one twice the last, up to
    // one well below the allocator's threshold for mapping pages of its own.
    static constexpr qsizetype firstCapacity = 256;
    static constexpr qsizetype largestCapacity = 16384;

    char16_t* roomInNewBuffer(qsizetype length);
    // Gives back the references taken ahead for texts the current buffer will not hold.
    void retire();

    QString::DataPointer m_buffer;
    // The buffer's count holds, besides this arena's own reference, one taken ahead for every text
    // it could hold, so that handing a text out costs no atomic increment: `m_handedOut` of them
    // have gone to texts.
    qsizetype m_aheadTaken = 0;
    qsizetype m_handedOut = 0;
    qsizetype m_used = 0;
    qsizetype m_capacity = 0;
    qsizetype m_nextCapacity = firstCapacity;
};

} // namespace orvek

#pragma once
// Cuts a byte stream into UTF-8 text lines as it arrives. A line ends at LF, CR, CR LF, U+0085,
// U+2028 or U+2029, and the terminator is left out. Bytes are kept until their line is complete, so
// a character split across two chunks decodes whole.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

namespace orvek {

class LineSplitter {
public:
    // The lines completed by this chunk, in order.
    QStringList feed(const QByteArray& chunk);
    // The last line when the body ends without a terminator; none when nothing is pending.
    std::optional<QString> finish();
    // Whether bytes of an unfinished line are waiting.
    bool hasPending() const { return !m_pending.isEmpty() || !m_carry.isEmpty(); }

private:
    QByteArray m_pending;   // bytes of the line being read
    QByteArray m_carry;     // the start of a multi-byte terminator cut by the chunk's end
    bool m_afterCR = false; // an LF right after a CR belongs to that CR
};

} // namespace orvek

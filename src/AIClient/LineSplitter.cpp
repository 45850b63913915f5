#include "AIClient/LineSplitter.h"

#include <utility>

namespace orvek {

QStringList LineSplitter::feed(const QByteArray& chunk) {
    const QByteArray data = std::exchange(m_carry, {}) + chunk;
    QStringList lines;
    qsizetype i = 0;
    if (m_afterCR && !data.isEmpty()) {
        if (data.front() == '\n') i = 1;
        m_afterCR = false;
    }
    qsizetype start = i;
    const auto endLine = [&](qsizetype end, qsizetype next) {
        m_pending.append(data.constData() + start, end - start);
        lines.append(QString::fromUtf8(m_pending));
        m_pending.clear();
        start = next;
        i = next;
    };
    const auto at = [&](qsizetype k) { return static_cast<unsigned char>(data[k]); };
    const qsizetype size = data.size();
    while (i < size) {
        const unsigned char byte = at(i);
        if (byte == '\n') {
            endLine(i, i + 1);
        } else if (byte == '\r') {
            if (i + 1 == size) m_afterCR = true;
            endLine(i, i + 1 < size && at(i + 1) == '\n' ? i + 2 : i + 1);
        } else if (byte == 0xC2 || byte == 0xE2) {
            // NEL is C2 85; LS and PS are E2 80 A8 and E2 80 A9.
            const qsizetype need = byte == 0xC2 ? 2 : 3;
            // Carried to the next chunk only while what arrived can still begin a terminator: a
            // lone lead byte before an LF must not take the LF along into its line.
            const bool cut = i + need > size && (i + 1 == size || (byte == 0xE2 && at(i + 1) == 0x80));
            if (cut) {
                m_carry = data.mid(i); // decided with the next chunk
                break;
            }
            const bool nel = i + 1 < size && byte == 0xC2 && at(i + 1) == 0x85;
            const bool separator = i + 2 < size && byte == 0xE2 && at(i + 1) == 0x80 &&
                                   (at(i + 2) == 0xA8 || at(i + 2) == 0xA9);
            if (nel || separator)
                endLine(i, i + need);
            else
                i += 1;
        } else {
            i += 1;
        }
    }
    const qsizetype end = m_carry.isEmpty() ? size : size - m_carry.size();
    m_pending.append(data.constData() + start, end - start);
    return lines;
}

std::optional<QString> LineSplitter::finish() {
    m_pending.append(std::exchange(m_carry, {}));
    m_afterCR = false;
    if (m_pending.isEmpty()) return std::nullopt;
    return QString::fromUtf8(std::exchange(m_pending, {}));
}

} // namespace orvek

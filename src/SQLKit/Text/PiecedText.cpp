/*
 * Gathers appended UTF-16 in an open buffer and, when that is full, turns its front into a block
 * of UTF-8 with memory of its own. Text goes from operator+= through convert into a new piece;
 * units that may not be split off yet stay open and start the next one. The unit and byte counts
 * cover converted pieces alone, so they fall short until finish has run, whereas toString adds the
 * open rest itself.
 */
#include "SQLKit/Text/PiecedText.h"

#include <QStringDecoder>
#include <QStringEncoder>

#include <sys/mman.h>

#include <cstring>
#include <utility>

namespace orvek {

PieceBytes::PieceBytes(QByteArrayView bytes)
    : m_size(bytes.size()) {
    // mmap refuses a length of zero, so empty bytes keep a null pointer, which release takes as
    // nothing to free.
    if (bytes.isEmpty()) return;
    void* mapped =
        mmap(nullptr, size_t(bytes.size()), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped != MAP_FAILED) {
        m_data = static_cast<char*>(mapped);
        m_mapped = bytes.size();
    } else {
        m_data = new char[size_t(bytes.size())];
    }
    std::memcpy(m_data, bytes.data(), size_t(bytes.size()));
}

PieceBytes::~PieceBytes() {
    release();
}

PieceBytes::PieceBytes(PieceBytes&& other) noexcept
    : m_data(std::exchange(other.m_data, nullptr))
    , m_size(std::exchange(other.m_size, 0))
    , m_mapped(std::exchange(other.m_mapped, 0)) {}

PieceBytes& PieceBytes::operator=(PieceBytes&& other) noexcept {
    if (this != &other) {
        // The old block goes first, as its pointer is overwritten next; without the self test,
        // this would free the very bytes being moved.
        release();
        m_data = std::exchange(other.m_data, nullptr);
        m_size = std::exchange(other.m_size, 0);
        m_mapped = std::exchange(other.m_mapped, 0);
    }
    return *this;
}

void PieceBytes::release() {
    if (!m_data) return;
    if (m_mapped)
        munmap(m_data, size_t(m_mapped));
    else
        delete[] m_data;
    m_data = nullptr;
    m_size = 0;
    m_mapped = 0;
}

PiecedText::PiecedText(qsizetype pieceUnits)
    : m_pieceUnits(qMax<qsizetype>(2, pieceUnits)) {}

PiecedText& PiecedText::operator+=(QStringView part) {
    while (!part.isEmpty()) {
        const qsizetype take = qMin(part.size(), m_pieceUnits + 2 - m_open.size());
        m_open += part.first(take);
        part = part.sliced(take);
        if (m_open.size() < m_pieceUnits + 2) continue;
        // A high surrogate or a CR at the end waits for what follows it.
        qsizetype cut = m_open.size();
        while (cut > 0 && (m_open.at(cut - 1).isHighSurrogate() || m_open.at(cut - 1) == u'\r'))
            --cut;
        // With pieces of 4 units the buffer fills at 6: "abcde" and a CR convert 5, and the CR
        // opens the next piece. If the buffer is nothing but high surrogates and CRs, cut reaches
        // 0 and all of it is converted; otherwise it would stay full and the loop would never end.
        convert(cut > 0 ? cut : m_open.size());
    }
    return *this;
}

void PiecedText::finish() {
    if (!m_open.isEmpty()) convert(m_open.size());
    m_open = QString();
    m_scratch = QByteArray();
}

void PiecedText::convert(qsizetype units) {
    const QStringView piece = QStringView(m_open).first(units);
    const bool wellFormed = piece.isValidUtf16();
    qsizetype length = 0;
    if (wellFormed) {
        QStringEncoder utf8(QStringEncoder::Utf8);
        const qsizetype room = utf8.requiredSpace(piece.size());
        // The scratch is reused and may be longer than this piece's output, so length, not its
        // size, tells how much is copied.
        if (m_scratch.size() < room) m_scratch.resize(room);
        length = utf8.appendToBuffer(m_scratch.data(), piece) - m_scratch.data();
    } else {
        // A lone half as any edit of the editor's puts it in.
        m_scratch = piece.toUtf8();
        length = m_scratch.size();
    }
    // Of its own size: a piece keeps nothing of the scratch's room.
    m_pieces.push_back(Piece{PieceBytes(QByteArrayView(m_scratch.constData(), length)), units, wellFormed});
    m_units += units;
    m_bytes += length;
    m_open.remove(0, units);
}

QString PiecedText::toString() const {
    QString whole;
    whole.reserve(m_units + m_open.size());
    for (const Piece& piece : m_pieces)
        whole += QString::fromUtf8(piece.bytes.view());
    whole += m_open;
    return whole;
}

} // namespace orvek

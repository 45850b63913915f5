#pragma once
// A long text built in order and kept as UTF-8 pieces of about a given number of UTF-16 units, each
// converted as soon as it is full: the replacement a whole-text edit of a large script makes (a
// toggle of comments, a Replace All) is then held once, as the bytes the editor component takes, and
// each piece can go in and be let go on its own. Built whole in UTF-16 and converted beside it, such a
// replacement cost three times the script's size before the first of it went in.

#include "SQLKit/Text/TextRange.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

#include <vector>

namespace orvek {

// A piece's bytes, in a mapping of their own that goes back to the system when they are let go.
// Made on a worker and let go on the window's thread, a block of the heap went back to the worker's
// arena, where it stayed resident while the window's own allocations (the editor's undo of the same
// text) took fresh memory: a large toggle kept the whole replacement's size again once it was in.
class PieceBytes {
public:
    PieceBytes() = default;
    explicit PieceBytes(QByteArrayView bytes);
    ~PieceBytes();
    PieceBytes(PieceBytes&& other) noexcept;
    PieceBytes& operator=(PieceBytes&& other) noexcept;
    PieceBytes(const PieceBytes&) = delete;
    PieceBytes& operator=(const PieceBytes&) = delete;

    QByteArrayView view() const { return {m_data, m_size}; }
    qsizetype size() const { return m_size; }

private:
    void release();

    char* m_data = nullptr;
    qsizetype m_size = 0;
    qsizetype m_mapped = 0; // 0: from the heap, the mapping failed
};

class PiecedText {
public:
    struct Piece {
        PieceBytes bytes;
        qsizetype units = 0;    // the UTF-16 units it holds
        bool wellFormed = true; // false: a lone surrogate in it, converted as QString::toUtf8 does
    };

    // Pieces of `pieceUnits` units or a few more; none is cut inside a surrogate pair or a CR LF.
    explicit PiecedText(qsizetype pieceUnits);

    PiecedText& operator+=(QStringView part);
    // Converts what is still open into a last piece: call once everything is in.
    void finish();

    qsizetype units() const { return m_units; }
    qint64 bytes() const { return m_bytes; }
    std::vector<Piece>& pieces() { return m_pieces; }
    const std::vector<Piece>& pieces() const { return m_pieces; }
    // The whole text in UTF-16 (for a short one).
    QString toString() const;

private:
    void convert(qsizetype units);

    qsizetype m_pieceUnits;
    QString m_open; // appended, not yet converted
    std::vector<Piece> m_pieces;
    QByteArray m_scratch; // the conversion's room, three bytes a unit
    qsizetype m_units = 0;
    qint64 m_bytes = 0;
};

// An edit whose new text is kept in pieces: `text` takes the place of `range`, and `selection` is in
// the text as it is after the edit. `changes`: whether the text comes out other than it was.
struct PiecedEdit {
    TextRange range;
    PiecedText text;
    TextRange selection;
    bool changes = true;
};

} // namespace orvek

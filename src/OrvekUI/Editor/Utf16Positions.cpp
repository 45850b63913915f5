#include "OrvekUI/Editor/Utf16Positions.h"

#include "OrvekUI/Editor/ScintillaCall.h"

namespace orvek {

using Sci = QsciScintillaBase;

Utf16Positions::Utf16Positions(QsciScintillaBase* view)
    : m_view(view) {
    sci(m_view, Sci::SCI_ALLOCATELINECHARACTERINDEX, Sci::SC_LINECHARACTERINDEX_UTF16);
}

qint64 Utf16Positions::utf8Length(QStringView text) {
    // Counted in blocks with narrow, branch-free sums, which the compiler turns into vector code:
    // a large text is counted in a few milliseconds. Surrogates count two bytes each, right for a
    // pair; a lone one, which becomes '?', is corrected afterwards.
    const char16_t* units = text.utf16();
    const qsizetype size = text.size();
    qint64 bytes = size;
    qint64 surrogates = 0;
    constexpr qsizetype block = 1 << 15;
    for (qsizetype from = 0; from < size; from += block) {
        const qsizetype to = qMin(size, from + block);
        quint32 extra = 0;
        quint32 halves = 0;
        for (qsizetype i = from; i < to; ++i) {
            const char16_t u = units[i];
            const quint32 surrogate = (u & 0xF800) == 0xD800;
            extra += quint32(u >= 0x80) + quint32(u >= 0x800) - surrogate;
            halves += surrogate;
        }
        bytes += extra;
        surrogates += halves;
    }
    if (surrogates == 0) return bytes;
    for (qsizetype i = 0; i < size; ++i) {
        const QChar c = text.at(i);
        if (c.isHighSurrogate() && i + 1 < size && text.at(i + 1).isLowSurrogate())
            ++i;
        else if (c.isSurrogate())
            --bytes;
    }
    return bytes;
}

qint64 Utf16Positions::byteLength() const {
    return sci(m_view, Sci::SCI_GETLENGTH);
}

TextRange Utf16Positions::lineOffsets(qint64 line) const {
    // The index gives the start's offset outright. Below it the next line's start does too, less the
    // units of the line break: counting the break's byte or two, not the whole line's, which a paint
    // asks for every line it shows. The last line's own units lead to its end.
    const qsizetype start =
        qsizetype(sci(m_view, Sci::SCI_INDEXPOSITIONFROMLINE, line, Sci::SC_LINECHARACTERINDEX_UTF16));
    const qint64 to = sci(m_view, Sci::SCI_GETLINEENDPOSITION, line);
    if (line >= 0 && line + 1 < sci(m_view, Sci::SCI_GETLINECOUNT)) {
        const qint64 next = sci(m_view, Sci::SCI_POSITIONFROMLINE, line + 1);
        const qint64 nextUnits =
            sci(m_view, Sci::SCI_INDEXPOSITIONFROMLINE, line + 1, Sci::SC_LINECHARACTERINDEX_UTF16);
        return {start, qsizetype(nextUnits - sci(m_view, Sci::SCI_COUNTCODEUNITS, to, next))};
    }
    // The last line ends where the text does, which the index holds past its last line: a count
    // over the line would walk all of it, megabytes for a generated one-line script.
    if (line >= 0 && line + 1 == sci(m_view, Sci::SCI_GETLINECOUNT))
        return {start, qsizetype(sci(m_view, Sci::SCI_INDEXPOSITIONFROMLINE, line + 1,
                                     Sci::SC_LINECHARACTERINDEX_UTF16))};
    const qint64 from = sci(m_view, Sci::SCI_POSITIONFROMLINE, line);
    return {start, start + qsizetype(sci(m_view, Sci::SCI_COUNTCODEUNITS, from, to))};
}

bool Utf16Positions::isAsciiLine(qint64 line, qint64 lineStart, qint64 lineStartUnits) const {
    // Every character but ASCII takes more bytes than UTF-16 units: a line of as many bytes as
    // units is ASCII, and its bytes and units are one to one. Both ends come from the indexes.
    const bool last = line + 1 >= sci(m_view, Sci::SCI_GETLINECOUNT);
    const qint64 end = last ? byteLength() : sci(m_view, Sci::SCI_POSITIONFROMLINE, line + 1);
    const qint64 endUnits =
        sci(m_view, Sci::SCI_INDEXPOSITIONFROMLINE, line + 1, Sci::SC_LINECHARACTERINDEX_UTF16);
    return end - lineStart == endUnits - lineStartUnits;
}

std::optional<qint64> Utf16Positions::asciiPosition(qsizetype offset) const {
    if (offset <= 0) return 0;
    const qint64 line =
        sci(m_view, Sci::SCI_LINEFROMINDEXPOSITION, qint64(offset), Sci::SC_LINECHARACTERINDEX_UTF16);
    const qint64 lineStartUnits =
        sci(m_view, Sci::SCI_INDEXPOSITIONFROMLINE, line, Sci::SC_LINECHARACTERINDEX_UTF16);
    const qint64 lineStart = sci(m_view, Sci::SCI_POSITIONFROMLINE, line);
    if (!isAsciiLine(line, lineStart, lineStartUnits)) return std::nullopt;
    return qMin(lineStart + qMax<qint64>(0, offset - lineStartUnits), byteLength());
}

qint64 Utf16Positions::position(qsizetype offset) const {
    if (offset <= 0) return 0;
    const qint64 line =
        sci(m_view, Sci::SCI_LINEFROMINDEXPOSITION, qint64(offset), Sci::SC_LINECHARACTERINDEX_UTF16);
    const qint64 lineStartUnits =
        sci(m_view, Sci::SCI_INDEXPOSITIONFROMLINE, line, Sci::SC_LINECHARACTERINDEX_UTF16);
    const qint64 lineStart = sci(m_view, Sci::SCI_POSITIONFROMLINE, line);
    qint64 units = offset - lineStartUnits;
    if (units <= 0) return lineStart;
    // Counting within a line costs its length, megabytes for a generated one-line script.
    if (isAsciiLine(line, lineStart, lineStartUnits)) return qMin(lineStart + units, byteLength());
    // Scintilla answers 0 for a count that ends inside a surrogate pair or past the document.
    for (int attempt = 0; attempt < 2 && units > 0; ++attempt, --units) {
        const qint64 pos = sci(m_view, Sci::SCI_POSITIONRELATIVECODEUNITS, lineStart, units);
        if (pos > 0) return pos;
    }
    if (units == 0) return lineStart;
    return byteLength();
}

qsizetype Utf16Positions::offset(qint64 position) const {
    if (position <= 0) return 0;
    position = qMin(position, byteLength());
    const qint64 line = sci(m_view, Sci::SCI_LINEFROMPOSITION, position);
    const qint64 lineStart = sci(m_view, Sci::SCI_POSITIONFROMLINE, line);
    const qint64 lineStartUnits =
        sci(m_view, Sci::SCI_INDEXPOSITIONFROMLINE, line, Sci::SC_LINECHARACTERINDEX_UTF16);
    if (isAsciiLine(line, lineStart, lineStartUnits)) return qsizetype(lineStartUnits + position - lineStart);
    return qsizetype(lineStartUnits + sci(m_view, Sci::SCI_COUNTCODEUNITS, lineStart, position));
}

} // namespace orvek

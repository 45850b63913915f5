#pragma once
// Scintilla holds UTF-8 and counts bytes; the editor counts UTF-16 units like QString. This maps
// between the two through Scintilla's UTF-16 line index, so a conversion costs one line's length,
// never the whole text's, and nothing beyond the index on a line of ASCII.

#include "SQLKit/Text/TextRange.h"

#include <QStringView>
#include <QtGlobal>

#include <optional>

class QsciScintillaBase;

namespace orvek {

class Utf16Positions {
public:
    // Allocates the view document's UTF-16 line index (Scintilla counts the users of it).
    explicit Utf16Positions(QsciScintillaBase* view);

    // The byte position of a UTF-16 offset, clamped to the document. An offset inside a surrogate
    // pair snaps to the pair's start.
    qint64 position(qsizetype offset) const;
    // position(offset) when the offset's line is ASCII, found from the indexes alone; otherwise none.
    std::optional<qint64> asciiPosition(qsizetype offset) const;
    // The UTF-16 offset of a byte position.
    qsizetype offset(qint64 position) const;
    // The document's length in bytes.
    qint64 byteLength() const;
    // The UTF-16 offsets of a line's start and of its end before the line break: what offset()
    // gives for Scintilla's start and end positions of the line, read from the line index.
    TextRange lineOffsets(qint64 line) const;

    // The length of a text's UTF-8 form, as toUtf8() makes it, counted without making it.
    static qint64 utf8Length(QStringView text);

private:
    bool isAsciiLine(qint64 line, qint64 lineStart, qint64 lineStartUnits) const;

    QsciScintillaBase* m_view;
};

} // namespace orvek

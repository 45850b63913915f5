#pragma once
#include "SQLKit/Lexing/Token.h"

#include <QString>
#include <QStringView>
#include <cstring>

namespace orvek {

// Whether a token's text is the one character `c`: the formatter's most frequent test, kept to a
// length check and one compare.
inline bool isChar(QStringView text, char16_t c) {
    return text.size() == 1 && text[0] == c;
}

// The token's text in `source`, the text it was lexed from: Token::text without the bounds checks
// of QStringView::mid, since a token's range always lies inside its source. Every pass of the
// formatter reads each token's text, some several times.
inline QStringView tokenText(const Token& t, QStringView source) {
    return QStringView(source.data() + t.range.start, t.range.end - t.range.start);
}

// Whether `out` can take `n` more characters (and its terminator) in place: a buffer of its own with
// the room. QString's append checks the same and more in QtCore on every call, which the printer's
// appends of one token at a time pay for many times over.
inline bool hasRoomFor(QString& out, qsizetype n) {
    const QString::DataPointer& d = out.data_ptr();
    return !d.needsDetach() && d.freeSpaceAtEnd() > n;
}

// out += text, copied in place when there is room.
inline void appendView(QString& out, QStringView text) {
    const qsizetype n = text.size();
    if (!hasRoomFor(out, n)) {
        out += text;
        return;
    }
    QString::DataPointer& d = out.data_ptr();
    char16_t* end = d.data() + d.size;
    std::memcpy(end, text.utf16(), size_t(n) * sizeof(char16_t));
    d.size += n;
    end[n] = u'\0';
}

// out += c, written in place when there is room.
inline void appendChar(QString& out, char16_t c) {
    if (!hasRoomFor(out, 1)) {
        out += QChar(c);
        return;
    }
    QString::DataPointer& d = out.data_ptr();
    char16_t* end = d.data() + d.size;
    end[0] = c;
    end[1] = u'\0';
    ++d.size;
}

} // namespace orvek

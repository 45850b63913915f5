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

// Copies `n` units from `from` to `to`, for texts longer than copyUnits moves itself. Kept out of
// line: inlined where a short literal is appended, its memcpy of an unknown length drew a warning
// about reading past the literal on a path that literal never takes.
[[gnu::noinline]] inline void copyLongUnits(char16_t* to, const char16_t* from, qsizetype n) {
    std::memcpy(to, from, size_t(n) * sizeof(char16_t));
}

// Copies `n` units from `from` to `to`. Most tokens are a few units long, and a call into memcpy for
// each cost the printer more than the rest of writing it: up to sixteen units are moved by two loads
// and two stores of a fixed width, the first covering the start and the second the end (overlapping
// when `n` is not that width twice).
// g++'s optimiser follows the wide branches into appends of short literals whose length it cannot
// pin down and warns of reading past them, on paths that a literal's length never takes.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Warray-bounds"
inline void copyUnits(char16_t* to, const char16_t* from, qsizetype n) {
    auto both = [&]<size_t width>() {
        unsigned char head[width], tail[width];
        std::memcpy(head, from, width);
        std::memcpy(tail, from + n - qsizetype(width / 2), width);
        std::memcpy(to, head, width);
        std::memcpy(to + n - qsizetype(width / 2), tail, width);
    };
    if (n > 16) {
        copyLongUnits(to, from, n);
    } else if (n >= 8) {
        both.template operator()<16>();
    } else if (n >= 4) {
        both.template operator()<8>();
    } else if (n >= 2) {
        both.template operator()<4>();
    } else if (n == 1) {
        to[0] = from[0];
    }
}
#pragma GCC diagnostic pop

// out += text, copied in place when there is room.
inline void appendView(QString& out, QStringView text) {
    const qsizetype n = text.size();
    if (!hasRoomFor(out, n)) {
        out += text;
        return;
    }
    QString::DataPointer& d = out.data_ptr();
    char16_t* end = d.data() + d.size;
    copyUnits(end, text.utf16(), n);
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

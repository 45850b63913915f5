#pragma once
// UTF-8 decoded into UTF-16 without Qt's general converter, for the well-formed text a result almost
// always holds: what it writes equals QString::fromUtf8's text, and anything that decoder treats
// specially (a malformed or truncated sequence, a byte order mark, a noncharacter) is left to it.

#include <QtGlobal>

namespace orvek::Utf8Text {

// Decodes `length` bytes at `in` to `out`, which has room for `length` units; the end of what was
// written, or null when the text must go through QString::fromUtf8 (`out` then holds nothing useful).
char16_t* decodeWellFormed(const char* in, qsizetype length, char16_t* out);

} // namespace orvek::Utf8Text

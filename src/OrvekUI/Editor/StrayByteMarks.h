#pragma once
// A script read as UTF-8 but for a few stray bytes holds each such byte as a private-use character
// (TextFileCodec). The editor draws it as Scintilla draws a raw byte: a mark with the byte's number
// ("xE9") in place of a glyph no font has. Representations belong to the view, and Scintilla
// clears them when the view is given another document: every road that does so marks again.

class QsciScintillaBase;

namespace orvek::StrayByteMarks {

void install(QsciScintillaBase* view);

} // namespace orvek::StrayByteMarks

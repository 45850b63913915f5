#pragma once
// A script read as UTF-8 but for a few stray bytes holds each such byte as a private-use character
// (TextFileCodec). The editor draws it as Scintilla draws a raw byte: a mark with the byte's number
// ("xE9") in place of a glyph no font has. Representations belong to the view and Scintilla clears
// them whenever a document's code page is set, so every road that gives a view a document marks
// again.

class QsciScintillaBase;

namespace orvek::StrayByteMarks {

void install(QsciScintillaBase* view);

} // namespace orvek::StrayByteMarks

#pragma once
// What an EditorDocument asks of each pane over its text: the view it reads Scintilla's bytes from,
// the pane's offsets, and the two steps every edit runs in each pane. The editor's controller is
// the one pane; the document knows it only through this, so a pane's own header is not the
// document's concern.

#include "SQLKit/Text/TextRange.h"

#include <QtGlobal>

class QObject;
class QsciScintillaBase;

namespace orvek {

class Utf16Positions;

class EditorPane {
public:
    virtual ~EditorPane() = default;

    // The object whose destruction ends the pane: the document keeps a guard on it.
    virtual QObject* lifetime() = 0;
    virtual QsciScintillaBase* paneView() const = 0;
    virtual const Utf16Positions& positions() const = 0;
    // The outermost input bracket over a change closed here (or the change settled here).
    virtual void textDidChange() = 0;
    // The shared text and caches took an edit: `edited` in the new text, `delta` its change in
    // length, `recolour` the stretch whose colours changed.
    virtual void storageDidEdit(TextRange edited, qsizetype delta, TextRange recolour) = 0;
};

} // namespace orvek

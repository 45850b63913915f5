#pragma once
// One spelling for Scintilla messages with integer arguments, free of SendScintilla's overload
// ambiguities.

#include "OrvekUI/Editor/Qsci.h"

namespace orvek {

inline qint64 sci(const QsciScintillaBase* view, unsigned int message, qint64 wParam = 0, qint64 lParam = 0) {
    return view->SendScintilla(message, static_cast<unsigned long>(wParam), static_cast<long>(lParam));
}

// Selects from byte `anchor` to byte `caret` without scrolling to the caret, which lays the caret's
// whole line out (a megabyte, on a script written on one line).
inline void selectBytes(const QsciScintillaBase* view, qint64 anchor, qint64 caret) {
    sci(view, QsciScintillaBase::SCI_SETANCHOR, anchor);
    sci(view, QsciScintillaBase::SCI_SETCURRENTPOS, caret);
}

} // namespace orvek

#pragma once
// One spelling for Scintilla messages with integer arguments, free of SendScintilla's overload
// ambiguities.

#include "OrvekUI/Editor/Qsci.h"

namespace orvek {

inline qint64 sci(const QsciScintillaBase* view, unsigned int message, qint64 wParam = 0, qint64 lParam = 0) {
    return view->SendScintilla(message, static_cast<unsigned long>(wParam), static_cast<long>(lParam));
}

} // namespace orvek

#pragma once
// The named hues of the explorer and diagram views, each in a light and a dark
// variant picked from the palette's window colour; everything else comes from palette roles.

#include "Persistence/ConnectionColorTag.h"

#include <QColor>

class QPalette;

namespace orvek::ExplorerColors {

enum class Hue { green, blue, orange, red, yellow, teal, purple, indigo, brown, gray };

bool isDark(const QPalette& palette);
QColor hue(Hue hue, const QPalette& palette);
// The secondary text colour: the window text at reduced strength, opaque, and never below the
// least readable contrast on the window or a field.
QColor secondary(const QPalette& palette);
// Fainter still where the contrast allows: "None" lines.
QColor tertiary(const QPalette& palette);
// Text that reports a failure: the red hue, deepened or lightened where it would not read on the
// window or a field.
QColor errorText(const QPalette& palette);
// The bar colour of an environment tag; invalid for none.
QColor tag(ConnectionColorTag tag, const QPalette& palette);

} // namespace orvek::ExplorerColors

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
// The secondary text colour: the window text at reduced strength.
QColor secondary(const QPalette& palette);
// Fainter still: "None" lines.
QColor tertiary(const QPalette& palette);
// The bar colour of an environment tag; invalid for none.
QColor tag(ConnectionColorTag tag, const QPalette& palette);

} // namespace orvek::ExplorerColors

#pragma once
// How readable a text colour is on its background, by the relative luminance of the two colours
// (the measure accessibility guidelines use: 4.5:1 is the least for body text), and the one home
// of the palette's quieter text colours, which keep that least whatever the theme.

#include <QColor>

#include <initializer_list>

class QPalette;

namespace orvek::TextContrast {

// The least contrast any text keeps on its background.
inline constexpr double least = 4.5;

// 0 for black to 1 for white, from the sRGB channels; a translucent colour counts as drawn over
// `over` (white when none is given).
double relativeLuminance(const QColor& colour, const QColor& over = QColor(Qt::white));
// From 1:1 (the same colours) to 21:1 (black on white).
double ratio(const QColor& text, const QColor& background);

// `wanted` if it reads well enough on every background given, else the nearest colour on the way
// from `wanted` to `strongest` that does. Always opaque.
QColor readable(const QColor& wanted, const QColor& strongest, std::initializer_list<QColor> backgrounds,
                double atLeast = least);

// The palette with every text readable: the placeholder (also the role of quiet labels) and links on
// fields and on the window, and selected text on the selection. Platform themes that switch to dark by
// setting the text colours alone leave the placeholder at the light theme's translucent black,
// about 1.4:1 on a dark field; some selection blues leave white text at 3.7:1.
QPalette readablePalette(QPalette palette);

} // namespace orvek::TextContrast

#pragma once
// Colours drawn over others: a palette colour at a share of its own opacity.

#include <QColor>

namespace orvek {

inline QColor withAlpha(QColor colour, double alpha) {
    colour.setAlphaF(float(colour.alphaF() * alpha));
    return colour;
}

} // namespace orvek

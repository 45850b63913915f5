#pragma once
// Fusion strokes some one-pixel lines with a pen, which the raster engine lays down a pixel at a time;
// a few of our widgets fill the same rows instead, where that draws the same pixels.

class QPainter;
class QStyle;

namespace orvek::FusionFills {

// A fresh Fusion for a proxy style to wrap, when the application draws with Fusion, the style whose
// lines the fills reproduce; null otherwise (any other style draws its own).
QStyle* fusionToWrap();

// Whether a fill on `painter` covers the pixels a one-pixel pen would: an aliased painter on a device
// of ratio 1, moved at most, drawing over what is there.
bool fillsAsStrokes(const QPainter& painter);

} // namespace orvek::FusionFills

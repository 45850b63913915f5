#pragma once
// The one-pixel rule between the results pane's rows. QFrame draws a plain line through the style
// with a one-pixel pen, which the raster engine strokes a pixel at a time across the pane: about
// 120,000 instructions a paint, and the pane's rule is painted twice on every tab switch. Under
// Fusion this fills the same row instead; any other style or case is QFrame's own drawing.

#include <QFrame>

namespace orvek {

class PaneDivider : public QFrame {
    Q_OBJECT
public:
    // A horizontal rule in the palette's Mid colour, one pixel high.
    explicit PaneDivider(QWidget* parent = nullptr);

    // Fills the row the style would stroke for `frame`'s plain line when the pixels are the same:
    // a solid brush, an untransformed, aliased painter on a device of ratio 1, a one-pixel plain
    // line under Fusion. False (nothing drawn) otherwise.
    static bool fillRule(const QFrame& frame, QPainter& painter);

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace orvek

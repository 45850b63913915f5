#pragma once
// The editor's frame drawn as four filled sides. Fusion strokes a scroll area's styled frame with a
// one-pixel pen, which the raster engine lays down a pixel at a time along the tall sides: on every
// repaint of the window that was a few hundred thousand instructions per editor. Filling the sides
// covers the same pixels in a handful of spans. Everything else is Fusion, untouched.

#include <QProxyStyle>

namespace orvek {

class FrameRingStyle : public QProxyStyle {
    Q_OBJECT
public:
    // A style for `owner` to take, owned by it; null unless the application's style is Fusion, the
    // one whose frame this reproduces (any other style is left to draw its own).
    static FrameRingStyle* forApplicationStyle(QObject* owner);

    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget = nullptr) const override;

    // Fills the frame Fusion would stroke for `option`, when the filled sides are the same pixels:
    // an opaque outline, an untransformed, aliased painter on a device of ratio 1. False (nothing
    // drawn) otherwise.
    static bool fillFrame(const QStyleOption& option, QPainter& painter);

private:
    explicit FrameRingStyle(QStyle* fusion);
};

} // namespace orvek

#pragma once
// The window's menu bar with its bottom rule filled. Fusion draws the bar's empty area as a fill and
// a one-pixel line along the bottom, which the raster engine lays down a pixel at a time across the
// whole window: some 80,000 instructions per line, and the bar repaints with the window on every tab
// switch. Filling that row covers the same pixels in one span. Everything else is Fusion, untouched.

#include <QProxyStyle>

namespace orvek {

class MenuBarStyle : public QProxyStyle {
    Q_OBJECT
public:
    // A style for `owner` to take, owned by it; null unless the application's style is Fusion, the
    // one whose bar this reproduces (any other style is left to draw its own).
    static MenuBarStyle* forApplicationStyle(QObject* owner);

    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget = nullptr) const override;

    // Draws the empty area Fusion would draw for `option` with its rule filled, when the pixels are
    // the same: an opaque, plain window colour, an untransformed, aliased painter on a device of
    // ratio 1. False (nothing drawn) otherwise.
    static bool fillEmptyArea(const QStyleOption& option, QPainter& painter);

private:
    explicit MenuBarStyle(QStyle* fusion);
};

} // namespace orvek

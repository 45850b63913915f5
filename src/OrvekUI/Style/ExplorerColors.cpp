/*
 * Derives the views' colours from a palette: fixed light and dark pairs chosen by the window's
 * lightness, and text colours built from palette roles. The text colours and the error red pass
 * through TextContrast::readable() against both the window and the field colour, while hue() and
 * tag() return theirs unadjusted. Nothing is cached here, so a caller that keeps a colour must ask
 * again after a palette change.
 */
#include "OrvekUI/Style/ExplorerColors.h"

#include "OrvekUI/Style/TextContrast.h"

#include <QPalette>

namespace orvek::ExplorerColors {

bool isDark(const QPalette& palette) {
    // lightness() runs from 0 to 255, so the split is at the middle: a window of grey 127 counts
    // as dark, one of 128 as light.
    return palette.color(QPalette::Window).lightness() < 128;
}

QColor hue(Hue hue, const QPalette& palette) {
    const bool dark = isDark(palette);
    switch (hue) {
    case Hue::green:
        return dark ? QColor(48, 209, 88) : QColor(40, 167, 69);
    case Hue::blue:
        return dark ? QColor(10, 132, 255) : QColor(0, 105, 217);
    case Hue::orange:
        return dark ? QColor(255, 159, 10) : QColor(230, 126, 0);
    case Hue::red:
        return dark ? QColor(255, 69, 58) : QColor(215, 38, 38);
    case Hue::yellow:
        return dark ? QColor(255, 214, 10) : QColor(255, 204, 0);
    case Hue::teal:
        return dark ? QColor(64, 200, 224) : QColor(0, 128, 140);
    case Hue::purple:
        return dark ? QColor(191, 90, 242) : QColor(137, 68, 171);
    case Hue::indigo:
        return dark ? QColor(110, 108, 240) : QColor(88, 86, 214);
    case Hue::brown:
        return dark ? QColor(172, 142, 104) : QColor(140, 100, 60);
    case Hue::gray:
        return dark ? QColor(152, 152, 157) : QColor(128, 128, 133);
    }
    // Reached only by a value outside the enum, which gets an invalid colour.
    return {};
}

namespace {

// The window text at a share of its strength, but never below the least readable contrast on the
// window or on a field: quieter, still text.
QColor quieter(const QPalette& palette, double strength) {
    const QColor text = palette.color(QPalette::WindowText);
    QColor wanted = text;
    // The alpha is only a way to state the strength: readable() flattens it over the window
    // colour. Black text on a white window and field gives grey 102 at 0.6, about 5.7:1, and is
    // kept; at 0.38 it gives grey 158, about 2.7:1, and is moved towards the text colour until it
    // reaches the least contrast.
    wanted.setAlphaF(float(strength));
    return TextContrast::readable(wanted, text,
                                  {palette.color(QPalette::Window), palette.color(QPalette::Base)});
}

} // namespace

QColor secondary(const QPalette& palette) {
    return quieter(palette, 0.6);
}

QColor tertiary(const QPalette& palette) {
    return quieter(palette, 0.38);
}

QColor errorText(const QPalette& palette) {
    return TextContrast::readable(hue(Hue::red, palette), palette.color(QPalette::WindowText),
                                  {palette.color(QPalette::Window), palette.color(QPalette::Base)});
}

QColor tag(ConnectionColorTag tag, const QPalette& palette) {
    switch (tag) {
    case ConnectionColorTag::none:
        return {};
    case ConnectionColorTag::development:
        return hue(Hue::green, palette);
    case ConnectionColorTag::test:
        return hue(Hue::blue, palette);
    case ConnectionColorTag::staging:
        return hue(Hue::orange, palette);
    case ConnectionColorTag::production:
        return hue(Hue::red, palette);
    }
    return {};
}

} // namespace orvek::ExplorerColors

#include "OrvekUI/Style/TextContrast.h"

#include <QPalette>

#include <algorithm>
#include <cmath>

namespace orvek::TextContrast {

namespace {

double linear(double channel) {
    return channel <= 0.04045 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
}

QColor flattened(const QColor& colour, const QColor& over) {
    const double a = colour.alphaF();
    if (a >= 1.0) return colour.toRgb();
    const QColor under = over.toRgb();
    auto mix = [a](double top, double bottom) { return top * a + bottom * (1.0 - a); };
    return QColor::fromRgbF(float(mix(colour.redF(), under.redF())),
                            float(mix(colour.greenF(), under.greenF())),
                            float(mix(colour.blueF(), under.blueF())));
}

QColor between(const QColor& from, const QColor& to, double share) {
    auto mix = [share](double a, double b) { return a + (b - a) * share; };
    return QColor::fromRgbF(float(mix(from.redF(), to.redF())), float(mix(from.greenF(), to.greenF())),
                            float(mix(from.blueF(), to.blueF())));
}

} // namespace

double relativeLuminance(const QColor& colour, const QColor& over) {
    const QColor c = flattened(colour, over);
    return 0.2126 * linear(c.redF()) + 0.7152 * linear(c.greenF()) + 0.0722 * linear(c.blueF());
}

double ratio(const QColor& text, const QColor& background) {
    const double back = relativeLuminance(background);
    const double front = relativeLuminance(text, background);
    return (std::max(front, back) + 0.05) / (std::min(front, back) + 0.05);
}

QColor readable(const QColor& wanted, const QColor& strongest, std::initializer_list<QColor> backgrounds,
                double atLeast) {
    auto enough = [&](const QColor& c) {
        return std::all_of(backgrounds.begin(), backgrounds.end(),
                           [&](const QColor& b) { return ratio(c, b) >= atLeast; });
    };
    // Translucent colours are flattened over the first background, where they are mostly drawn.
    const QColor over = backgrounds.size() ? *backgrounds.begin() : QColor(Qt::white);
    const QColor from = QColor(flattened(wanted, over).rgb());
    const QColor to = flattened(strongest, over);
    for (int step = 0; step <= 20; ++step) {
        // In whole 8-bit channels, as the colour will be drawn and read back.
        const QColor c = QColor(between(from, to, step / 20.0).rgb());
        if (enough(c)) return c;
    }
    // Even the strongest is not enough: the furthest of black and white from the backgrounds.
    const QColor black(Qt::black), white(Qt::white);
    double onBlack = 21, onWhite = 21;
    for (const QColor& b : backgrounds) {
        onBlack = std::min(onBlack, ratio(black, b));
        onWhite = std::min(onWhite, ratio(white, b));
    }
    return onBlack >= onWhite ? black : white;
}

QPalette readablePalette(QPalette palette) {
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        // Placeholders are the quiet text of fields, and the quiet labels on the window use the same
        // role: readable on both.
        const QColor text = palette.color(group, QPalette::Text);
        const QColor base = palette.color(group, QPalette::Base);
        const QColor window = palette.color(group, QPalette::Window);
        const QColor wanted = palette.color(group, QPalette::PlaceholderText);
        palette.setColor(group, QPalette::PlaceholderText, readable(wanted, text, {base, window}));
        // Links (the messages' "Go to line", help links) keep the light theme's blue in some dark
        // themes: dark blue on dark grey.
        for (QPalette::ColorRole link : {QPalette::Link, QPalette::LinkVisited})
            palette.setColor(group, link, readable(palette.color(group, link), text, {base, window}));
        // The selection deepens (or pales) until its text reads on it; the text keeps its colour.
        const QColor selected = palette.color(group, QPalette::HighlightedText);
        const QColor selection = palette.color(group, QPalette::Highlight);
        const QColor away = relativeLuminance(selected) > 0.5 ? QColor(Qt::black) : QColor(Qt::white);
        if (ratio(selected, selection) < least)
            palette.setColor(group, QPalette::Highlight, readable(selection, away, {selected}));
    }
    return palette;
}

} // namespace orvek::TextContrast

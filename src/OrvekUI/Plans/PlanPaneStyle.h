#pragma once
// Text styles shared by the plan pane's widgets.

#include <QColor>
#include <QFont>
#include <QString>

namespace orvek {

// A colour as a style sheet or rich-text value, alpha kept.
inline QString css(const QColor& c) {
    return c.name(QColor::HexArgb);
}

// The font at a share of its size, bold or not.
inline QFont scaled(QFont font, double factor, bool bold = false) {
    font.setPointSizeF(font.pointSizeF() * factor);
    font.setBold(bold);
    return font;
}

} // namespace orvek

/*
 * Supplies the pane's button icons, from the desktop theme or from line drawings made here. Each
 * public function passes a theme name and a drawing callback to drawnGlyph, which calls the
 * callback once per pixmap. Drawn icons hold the palette's colours as pixels, so one made before a
 * palette change keeps the old colours until it is made again.
 */
#include "StudioUI/Settings/SettingsGlyphs.h"

#include <QPainter>
#include <QPainterPath>
#include <QPalette>
#include <QPixmap>

#include <functional>

using namespace Qt::Literals::StringLiterals;

namespace orvek::SettingsGlyphs {

namespace {

// The callbacks' coordinates are written for this side length, so changing it means redrawing the
// glyphs too.
constexpr int glyphSide = 16;

// The drawing on a 16-unit square, for both the normal and the disabled look.
QIcon drawnGlyph(const QString& themeName, const QPalette& palette,
                 const std::function<void(QPainter&)>& draw) {
    if (QIcon::hasThemeIcon(themeName)) return QIcon::fromTheme(themeName);
    QIcon icon;
    for (const auto& [mode, group] :
         {std::pair{QIcon::Normal, QPalette::Active}, std::pair{QIcon::Disabled, QPalette::Disabled}}) {
        // One pixmap for normal screens and one for double density: 16 and 32 pixels a side, both
        // drawn in the same 16-unit coordinates because of the device pixel ratio.
        for (const int ratio : {1, 2}) {
            QPixmap pixmap(glyphSide * ratio, glyphSide * ratio);
            pixmap.setDevicePixelRatio(ratio);
            // A new pixmap's contents are undefined, so it is cleared before anything is drawn.
            pixmap.fill(Qt::transparent);
            QPainter painter(&pixmap);
            painter.setRenderHint(QPainter::Antialiasing);
            QPen pen(palette.color(group, QPalette::WindowText), 1.3);
            pen.setJoinStyle(Qt::RoundJoin);
            pen.setCapStyle(Qt::RoundCap);
            painter.setPen(pen);
            painter.setBrush(Qt::NoBrush);
            draw(painter);
            // Painting has to end before the pixmap is handed to the icon.
            painter.end();
            icon.addPixmap(pixmap, mode);
        }
    }
    return icon;
}

} // namespace

QIcon trash(const QPalette& palette) {
    return drawnGlyph(u"user-trash"_s, palette, [](QPainter& p) {
        p.drawLine(QPointF(3, 4.5), QPointF(13, 4.5));    // lid
        p.drawLine(QPointF(6.5, 4.5), QPointF(6.5, 2.5)); // handle
        p.drawLine(QPointF(6.5, 2.5), QPointF(9.5, 2.5));
        p.drawLine(QPointF(9.5, 2.5), QPointF(9.5, 4.5));
        QPainterPath body; // the bin, narrowing downwards
        body.moveTo(4.2, 4.5);
        body.lineTo(5, 13.5);
        body.lineTo(11, 13.5);
        body.lineTo(11.8, 4.5);
        p.drawPath(body);
        p.drawLine(QPointF(7, 6.8), QPointF(7, 11.5));
        p.drawLine(QPointF(9, 6.8), QPointF(9, 11.5));
    });
}

QIcon copy(const QPalette& palette) {
    return drawnGlyph(u"edit-copy"_s, palette, [](QPainter& p) {
        const QRectF front(5.5, 4.5, 8, 9.5);
        p.drawRoundedRect(QRectF(2.5, 2.5, 8, 9.5), 1.5, 1.5); // the sheet behind
        // The front sheet hides what lies under it.
        p.setCompositionMode(QPainter::CompositionMode_Clear);
        // Erases half a unit beyond the front sheet's outline, from (5, 4) to (14, 14.5), so the
        // back sheet's lines stop just short of it. The mode must return to SourceOver afterwards,
        // or the next outline would erase instead of draw.
        p.fillRect(front.adjusted(-0.5, -0.5, 0.5, 0.5), Qt::transparent);
        p.setCompositionMode(QPainter::CompositionMode_SourceOver);
        p.drawRoundedRect(front, 1.5, 1.5);
    });
}

} // namespace orvek::SettingsGlyphs

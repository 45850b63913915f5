/*
 * Turns a symbol name into a QIcon by trying three sources in turn: the explorer's bundled
 * drawings for names not listed here, the desktop theme, and finally strokes painted by hand. The
 * painted glyphs are laid out in fractions of the icon's side, so one set of shapes serves each
 * pixel size. The colour is fixed when the icon is made, so a caller must ask for a new one after
 * a palette change.
 */
#include "StudioUI/Panes/PaneIcons.h"

#include "OrvekUI/Style/ExplorerIcons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPalette>
#include <QPixmap>

using namespace Qt::Literals::StringLiterals;

namespace orvek {

namespace {

// An empty result means there is no theme counterpart, and the caller goes on to paint the glyph
// itself.
QString themeName(const QString& name) {
    if (name == u"magnifyingglass") return u"edit-find"_s;
    if (name == u"minus") return u"list-remove"_s;
    if (name == u"xmark.circle.fill") return u"window-close"_s;
    if (name == u"chevron.up") return u"go-up"_s;
    if (name == u"chevron.down") return u"go-down"_s;
    return {};
}

// Paints one glyph into a square of side `s`, measured in pixels. The pen scales along with it:
// 1.4 wide at 14, 2.8 at 28. An unknown name paints nothing.
void draw(QPainter& p, const QString& name, const QColor& color, double s) {
    p.setRenderHint(QPainter::Antialiasing, true);
    QPen pen(color, s / 10, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    if (name == u"magnifyingglass") {
        p.drawEllipse(QRectF(s * 0.15, s * 0.15, s * 0.5, s * 0.5));
        p.drawLine(QPointF(s * 0.58, s * 0.58), QPointF(s * 0.85, s * 0.85));
    } else if (name == u"minus") {
        p.drawLine(QPointF(s * 0.2, s * 0.5), QPointF(s * 0.8, s * 0.5));
    } else if (name == u"ellipsis.vertical") {
        p.setBrush(color);
        p.setPen(Qt::NoPen);
        for (double y : {0.22, 0.5, 0.78})
            p.drawEllipse(QPointF(s * 0.5, s * y), s * 0.08, s * 0.08);
    } else if (name == u"xmark.circle.fill") {
        p.setBrush(color);
        p.setPen(Qt::NoPen);
        p.drawEllipse(QRectF(s * 0.1, s * 0.1, s * 0.8, s * 0.8));
        // Clear mode erases instead of painting, so the cross is cut out of the disc and whatever
        // lies behind the icon shows through. The pen's black is never seen; the pixmap needs an
        // alpha channel for this to work.
        p.setCompositionMode(QPainter::CompositionMode_Clear);
        p.setPen(QPen(Qt::black, s / 10, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(s * 0.35, s * 0.35), QPointF(s * 0.65, s * 0.65));
        p.drawLine(QPointF(s * 0.65, s * 0.35), QPointF(s * 0.35, s * 0.65));
    } else if (name == u"chevron.up" || name == u"chevron.down") {
        const bool up = name == u"chevron.up";
        // y grows downwards: for "up" the two ends sit at 0.62 and the tip above them at 0.38.
        const double y0 = up ? 0.62 : 0.38, y1 = up ? 0.38 : 0.62;
        p.drawPolyline(
            QPolygonF{QPointF(s * 0.25, s * y0), QPointF(s * 0.5, s * y1), QPointF(s * 0.75, s * y0)});
    } else if (name == u"pin" || name == u"pin.slash") {
        QPainterPath head;
        head.addRoundedRect(QRectF(s * 0.32, s * 0.12, s * 0.36, s * 0.34), s * 0.06, s * 0.06);
        p.drawPath(head);
        p.drawLine(QPointF(s * 0.22, s * 0.5), QPointF(s * 0.78, s * 0.5));
        p.drawLine(QPointF(s * 0.5, s * 0.5), QPointF(s * 0.5, s * 0.9));
        if (name == u"pin.slash") p.drawLine(QPointF(s * 0.15, s * 0.15), QPointF(s * 0.85, s * 0.85));
    } else if (name == u"cylinder.split.1x2") {
        p.drawEllipse(QRectF(s * 0.2, s * 0.1, s * 0.6, s * 0.2));
        p.drawLine(QPointF(s * 0.2, s * 0.2), QPointF(s * 0.2, s * 0.8));
        p.drawLine(QPointF(s * 0.8, s * 0.2), QPointF(s * 0.8, s * 0.8));
        // Arc angles are in sixteenths of a degree, counter-clockwise from three o'clock. Starting
        // at 180 and spanning 180 gives the lower half of the ellipse; the second arc's ends, at
        // height 0.8, meet the side lines.
        p.drawArc(QRectF(s * 0.2, s * 0.4, s * 0.6, s * 0.2), 180 * 16, 180 * 16);
        p.drawArc(QRectF(s * 0.2, s * 0.7, s * 0.6, s * 0.2), 180 * 16, 180 * 16);
    } else if (name == u"folder") {
        QPainterPath path;
        path.moveTo(s * 0.1, s * 0.25);
        path.lineTo(s * 0.4, s * 0.25);
        path.lineTo(s * 0.5, s * 0.35);
        path.lineTo(s * 0.9, s * 0.35);
        path.lineTo(s * 0.9, s * 0.8);
        path.lineTo(s * 0.1, s * 0.8);
        path.closeSubpath();
        p.drawPath(path);
    } else if (name == u"clock.arrow.circlepath") {
        // Runs from 120 degrees through 300 more to 420, that is 60, leaving a 60-degree gap at
        // the top.
        p.drawArc(QRectF(s * 0.15, s * 0.15, s * 0.7, s * 0.7), 120 * 16, 300 * 16);
        p.drawLine(QPointF(s * 0.5, s * 0.5), QPointF(s * 0.5, s * 0.3));
        p.drawLine(QPointF(s * 0.5, s * 0.5), QPointF(s * 0.65, s * 0.6));
        p.drawLine(QPointF(s * 0.17, s * 0.2), QPointF(s * 0.25, s * 0.35));
    } else if (name == u"eye.slash") {
        QPainterPath eye;
        eye.moveTo(s * 0.1, s * 0.5);
        eye.quadTo(s * 0.5, s * 0.1, s * 0.9, s * 0.5);
        eye.quadTo(s * 0.5, s * 0.9, s * 0.1, s * 0.5);
        p.drawPath(eye);
        p.drawEllipse(QPointF(s * 0.5, s * 0.5), s * 0.12, s * 0.12);
        p.drawLine(QPointF(s * 0.15, s * 0.15), QPointF(s * 0.85, s * 0.85));
    }
}

} // namespace

QIcon PaneIcons::icon(const QString& name, const QPalette& palette, int size) {
    // Keep this in step with the branches of draw: a name painted there but absent here gives way
    // to a bundled drawing of the same name, if there is one.
    static const QStringList drawnHere = {u"magnifyingglass"_s,
                                          u"minus"_s,
                                          u"ellipsis.vertical"_s,
                                          u"xmark.circle.fill"_s,
                                          u"chevron.up"_s,
                                          u"chevron.down"_s,
                                          u"pin"_s,
                                          u"pin.slash"_s,
                                          u"eye.slash"_s,
                                          u"cylinder.split.1x2"_s,
                                          u"folder"_s,
                                          u"clock.arrow.circlepath"_s};
    // The explorer's symbols (scope, expand and collapse…) come from its bundled drawings.
    if (!drawnHere.contains(name) && ExplorerIcons::hasBundled(name))
        return ExplorerIcons::icon(name, palette.color(QPalette::WindowText), size);
    const QString theme = themeName(name);
    // A theme icon is returned as it is; `size` and the palette colour are not applied to it.
    if (!theme.isEmpty() && QIcon::hasThemeIcon(theme)) return QIcon::fromTheme(theme);
    QIcon out;
    // One pixmap for ordinary screens and one for double density: size 14 gives 14 and 28 pixels a
    // side.
    for (const int scale : {1, 2}) {
        QPixmap pixmap(size * scale, size * scale);
        pixmap.fill(Qt::transparent);
        QPainter p(&pixmap);
        draw(p, name, palette.color(QPalette::WindowText), size * scale);
        p.end();
        // Set only after painting, because a painter on a pixmap of ratio 2 works in logical units
        // and draw's 28-pixel coordinates would overrun the 14 available.
        pixmap.setDevicePixelRatio(scale);
        out.addPixmap(pixmap);
    }
    return out;
}

} // namespace orvek

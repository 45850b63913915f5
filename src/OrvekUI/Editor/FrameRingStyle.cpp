#include "OrvekUI/Editor/FrameRingStyle.h"

#include "OrvekUI/Style/FusionFills.h"

#include <QPainter>
#include <QStyleOption>

namespace orvek {

FrameRingStyle::FrameRingStyle(QStyle* fusion)
    : QProxyStyle(fusion) {}

FrameRingStyle* FrameRingStyle::forApplicationStyle(QObject* owner) {
    QStyle* fusion = FusionFills::fusionToWrap();
    if (!fusion) return nullptr;
    auto* style = new FrameRingStyle(fusion);
    style->setParent(owner);
    return style;
}

void FrameRingStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                                   const QWidget* widget) const {
    if (element == PE_Frame && option && painter && fillFrame(*option, *painter)) return;
    QProxyStyle::drawPrimitive(element, option, painter, widget);
}

bool FrameRingStyle::fillFrame(const QStyleOption& option, QPainter& painter) {
    const QBrush& window = option.palette.window();
    if (window.style() == Qt::TexturePattern) return false; // Fusion's outline is translucent then
    // Fusion's frame colour: its outline (the window darkened) lightened a little.
    const QColor colour = window.color().darker(140).lighter(108);
    const QRect r = option.rect;
    if (colour.alpha() != 255 || r.width() < 2 || r.height() < 2) return false;
    if (!FusionFills::fillsAsStrokes(painter) ||
        painter.brush().style() != Qt::NoBrush) // a brush would have filled the stroked rectangle
        return false;
    painter.fillRect(QRect(r.left(), r.top(), r.width(), 1), colour);
    painter.fillRect(QRect(r.left(), r.bottom(), r.width(), 1), colour);
    painter.fillRect(QRect(r.left(), r.top() + 1, 1, r.height() - 2), colour);
    painter.fillRect(QRect(r.right(), r.top() + 1, 1, r.height() - 2), colour);
    return true;
}

} // namespace orvek

#include "StudioUI/Window/MenuBarStyle.h"

#include "OrvekUI/Style/FusionFills.h"

#include <QPainter>
#include <QStyleOption>

namespace orvek {

namespace {

// Fusion's blend of two colours, `factor` percent of the first, each channel rounded down apart.
QColor merged(const QColor& a, const QColor& b, int factor) {
    QColor c = a;
    c.setRed(a.red() * factor / 100 + b.red() * (100 - factor) / 100);
    c.setGreen(a.green() * factor / 100 + b.green() * (100 - factor) / 100);
    c.setBlue(a.blue() * factor / 100 + b.blue() * (100 - factor) / 100);
    return c;
}

} // namespace

MenuBarStyle::MenuBarStyle(QStyle* fusion)
    : QProxyStyle(fusion) {}

MenuBarStyle* MenuBarStyle::forApplicationStyle(QObject* owner) {
    QStyle* fusion = FusionFills::fusionToWrap();
    if (!fusion) return nullptr;
    auto* style = new MenuBarStyle(fusion);
    style->setParent(owner);
    return style;
}

void MenuBarStyle::drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                               const QWidget* widget) const {
    if (element == CE_MenuBarEmptyArea && option && painter && fillEmptyArea(*option, *painter)) return;
    QProxyStyle::drawControl(element, option, painter, widget);
}

bool MenuBarStyle::fillEmptyArea(const QStyleOption& option, QPainter& painter) {
    const QBrush& window = option.palette.window();
    if (window.style() != Qt::SolidPattern || window.color().alpha() != 255) return false;
    if (!FusionFills::fillsAsStrokes(painter)) return false;
    const QRect r = option.rect;
    if (r.isEmpty()) return false;
    // Fusion's rule: the window darkened, blended with its outline (the window darkened further)
    // lightened.
    const QColor outline = window.color().darker(140);
    const QColor rule = merged(window.color().darker(120), outline.lighter(140), 60);
    painter.fillRect(r, window);
    painter.fillRect(QRect(r.left(), r.bottom(), r.width(), 1), rule);
    return true;
}

} // namespace orvek

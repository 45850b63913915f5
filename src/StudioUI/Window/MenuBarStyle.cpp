#include "StudioUI/Window/MenuBarStyle.h"

#include <QApplication>
#include <QPainter>
#include <QStyleFactory>
#include <QStyleOption>

using namespace Qt::Literals::StringLiterals;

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
    const QStyle* app = QApplication::style();
    if (!app || app->name().compare(u"fusion"_s, Qt::CaseInsensitive) != 0) return nullptr;
    QStyle* fusion = QStyleFactory::create(u"Fusion"_s);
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
    if (painter.testRenderHint(QPainter::Antialiasing) ||
        painter.transform().type() > QTransform::TxTranslate || !painter.device() ||
        painter.device()->devicePixelRatio() != 1.0 ||
        painter.compositionMode() != QPainter::CompositionMode_SourceOver)
        return false;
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

#include "OrvekUI/Editor/ScrollBarStyle.h"

#include "OrvekUI/Style/FusionFills.h"

#include <QAbstractScrollArea>
#include <QPainter>
#include <QScrollBar>
#include <QStyleOption>
#include <QWidget>

#include <algorithm>

namespace orvek {

namespace {

constexpr size_t keptLooks = 4;

qint64 areaPaletteOf(const QWidget* bar) {
    const QWidget* container = bar ? bar->parentWidget() : nullptr;
    const auto* area =
        qobject_cast<const QAbstractScrollArea*>(container ? container->parentWidget() : nullptr);
    return area ? area->palette().cacheKey() : 0;
}

} // namespace

ScrollBarStyle::ScrollBarStyle(QStyle* fusion)
    : QProxyStyle(fusion) {}

ScrollBarStyle* ScrollBarStyle::forApplicationStyle(QObject* owner) {
    QStyle* fusion = FusionFills::fusionToWrap();
    if (!fusion) return nullptr;
    auto* style = new ScrollBarStyle(fusion);
    style->setParent(owner);
    return style;
}

void ScrollBarStyle::keepBarsOf(QAbstractScrollArea* area) {
    if (auto* bars = forApplicationStyle(area)) {
        area->verticalScrollBar()->setStyle(bars);
        area->horizontalScrollBar()->setStyle(bars);
    }
}

void ScrollBarStyle::drawComplexControl(ComplexControl control, const QStyleOptionComplex* option,
                                        QPainter* painter, const QWidget* widget) const {
    if (control == CC_ScrollBar && option && painter && drawKept(*option, *painter, widget)) return;
    QProxyStyle::drawComplexControl(control, option, painter, widget);
}

bool ScrollBarStyle::drawKept(const QStyleOptionComplex& option, QPainter& painter,
                              const QWidget* widget) const {
    const auto* bar = qstyleoption_cast<const QStyleOptionSlider*>(&option);
    if (!bar || option.rect.isEmpty()) return false;
    // A copy is the same pixels only on an untransformed, opaque painter of ratio 1, and only within
    // the bar's rectangle: Fusion strays a pixel or two past it, which the bar's own paint clips
    // away. A transient bar fades, so each of its paints differs.
    if (!widget || painter.device() != widget || !option.rect.contains(widget->rect()) ||
        !FusionFills::fillsAsStrokes(painter) || painter.opacity() != 1.0 ||
        proxy()->styleHint(SH_ScrollBar_Transient, &option, widget))
        return false;
    const QTransform& device = painter.deviceTransform();
    const QPoint origin(int(device.dx()), int(device.dy()));
    if (origin.x() != device.dx() || origin.y() != device.dy()) return false;
    const Look look{widget,
                    option.rect,
                    origin,
                    int(bar->orientation),
                    int(option.state),
                    int(option.subControls),
                    int(option.activeSubControls),
                    bar->minimum,
                    bar->maximum,
                    bar->sliderPosition,
                    bar->sliderValue,
                    bar->singleStep,
                    bar->pageStep,
                    bar->upsideDown,
                    int(option.direction),
                    option.palette.cacheKey(),
                    areaPaletteOf(widget)};
    auto found = std::find_if(m_kept.begin(), m_kept.end(), [&](const Kept& k) { return k.look == look; });
    if (found == m_kept.end()) {
        m_kept.insert(m_kept.begin(), Kept{look, {}, false});
        if (m_kept.size() > keptLooks) m_kept.pop_back();
        return false;
    }
    std::rotate(m_kept.begin(), found, found + 1);
    Kept& kept = m_kept.front();
    if (!kept.seenAgain) {
        kept.seenAgain = true;
        kept.image = drawnAlone(*bar, origin, widget);
    }
    if (kept.image.isNull()) return false;
    ++m_reuses;
    painter.drawImage(option.rect.topLeft(), kept.image);
    return true;
}

QImage ScrollBarStyle::drawnAlone(const QStyleOptionSlider& bar, QPoint origin, const QWidget* widget) const {
    // Drawn where the bar's own paint draws it, in device pixels, so that every coordinate rounds
    // the same; an image reaching that far is allowed up to the size of a large window.
    const QRect onDevice = bar.rect.translated(origin);
    constexpr qint64 largestImage = 4096 * 2304;
    if (onDevice.left() < 0 || onDevice.top() < 0 ||
        qint64(onDevice.right() + 1) * (onDevice.bottom() + 1) > largestImage)
        return {};
    // Drawn over black and over white: where the two differ the bar does not cover what is beneath,
    // and a copy would not blend the way Fusion's own strokes do.
    QImage image(onDevice.right() + 1, onDevice.bottom() + 1, QImage::Format_ARGB32_Premultiplied);
    auto drawn = [&](Qt::GlobalColor beneath) {
        QPainter painter(&image);
        painter.fillRect(onDevice, beneath);
        painter.setTransform(QTransform::fromTranslate(origin.x(), origin.y()));
        QProxyStyle::drawComplexControl(CC_ScrollBar, &bar, &painter, widget);
        painter.end();
        return image.copy(onDevice);
    };
    QImage onBlack = drawn(Qt::black);
    if (onBlack != drawn(Qt::white)) return {};
    return onBlack;
}

} // namespace orvek

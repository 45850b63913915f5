#include "ToolsUI/Results/DataBarField.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace orvek {

DataBarField::DataBarField(QWidget* parent)
    : QLabel(parent)
    , m_barColor(defaultColor(palette())) {}

DataBarField* DataBarField::label(QWidget* parent) {
    auto* field = new DataBarField(parent);
    field->setTextFormat(Qt::PlainText);
    field->setWordWrap(false);
    return field;
}

void DataBarField::setBar(std::optional<DataBarScale::Bar> bar) {
    if (bar == m_bar) return;
    m_bar = bar;
    update();
}

void DataBarField::setBarColor(QColor color) {
    if (color == m_barColor) return;
    m_barColor = color;
}

QColor DataBarField::defaultColor(const QPalette& palette) {
    QColor c = palette.color(QPalette::Highlight);
    c.setAlphaF(0.28f);
    return c;
}

double DataBarField::clamped(double fraction) {
    if (!std::isfinite(fraction) || fraction <= 0) return 0;
    return fraction > 1 ? 1 : fraction;
}

std::optional<QRectF> DataBarField::barRect(const std::optional<DataBarScale::Bar>& bar,
                                            const QRectF& bounds) {
    if (!bar) return std::nullopt;
    // Comparisons with NaN are false, so a NaN end leaves `lo < hi` false and no bar.
    const double lo = bar->start > 0 ? bar->start : (std::isnan(bar->start) ? bar->start : 0.0);
    const double hi = bar->end < 1 ? bar->end : (std::isnan(bar->end) ? bar->end : 1.0);
    if (!(lo < hi)) return std::nullopt;
    return QRectF(bounds.x() + lo * bounds.width(), bounds.y() + 1, (hi - lo) * bounds.width(),
                  std::max(0.0, bounds.height() - 2));
}

void DataBarField::paintBar(QPainter& painter, const QRect& rect, DataBarScale::Bar bar,
                            const QColor& color) {
    const std::optional<QRectF> area = barRect(bar, QRectF(rect));
    if (!area) return;
    QPainterPath path;
    path.addRoundedRect(*area, 2, 2);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.fillPath(path, color);
    painter.restore();
}

void DataBarField::paintEvent(QPaintEvent* event) {
    if (m_bar) {
        QPainter painter(this);
        paintBar(painter, rect(), *m_bar, m_barColor);
    }
    QLabel::paintEvent(event);
}

} // namespace orvek

#include "ToolsUI/Results/DataBarField.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>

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
    update();
}

QColor DataBarField::defaultColor(const QPalette& palette) {
    QColor c = palette.color(QPalette::Highlight);
    c.setAlphaF(0.28f);
    return c;
}

void DataBarField::paintBar(QPainter& painter, const QRect& rect, DataBarScale::Bar bar,
                            const QColor& color) {
    if (bar.start > 1 || bar.end <= 0 || bar.start >= bar.end) return;
    const double start = std::max(0.0, bar.start);
    const double end = std::min(1.0, bar.end);
    const QRectF area(rect.x() + start * rect.width(), rect.y() + 1, (end - start) * rect.width(),
                      std::max(0, rect.height() - 2));
    QPainterPath path;
    path.addRoundedRect(area, 2, 2);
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

#include "ToolsUI/Assistant/PaneStrip.h"

#include <QMouseEvent>
#include <QPainter>

namespace orvek {

PaneStrip::PaneStrip(QString title, std::function<void()> onOpen, std::function<void(bool)> onHover,
                     QWidget* parent)
    : QWidget(parent)
    , m_title(std::move(title))
    , m_onOpen(std::move(onOpen))
    , m_onHover(std::move(onHover)) {
    setFixedWidth(stripWidth);
    setCursor(Qt::PointingHandCursor);
    setToolTip(m_title);
    setAccessibleName(m_title);
}

void PaneStrip::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::Window));
    painter.setPen(palette().color(QPalette::Mid));
    painter.drawLine(0, 0, 0, height());
    painter.setPen(palette().color(QPalette::WindowText));
    QFont caption = font();
    caption.setPointSizeF(caption.pointSizeF() * 0.85);
    painter.setFont(caption);
    painter.translate(width() / 2.0 + painter.fontMetrics().ascent() / 2.0 - 2, 12);
    painter.rotate(90);
    painter.drawText(0, 0, m_title);
}

void PaneStrip::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && m_onOpen)
        m_onOpen();
}

void PaneStrip::enterEvent(QEnterEvent*) {
    if (m_onHover) m_onHover(true);
}

void PaneStrip::leaveEvent(QEvent*) {
    if (m_onHover) m_onHover(false);
}

} // namespace orvek

#include "ToolsUI/AI/PaneStrip.h"

#include "OrvekUI/Style/ExplorerColors.h"
#include "OrvekUI/Style/ExplorerIcons.h"
#include "ToolsUI/AI/AssistantStyle.h"

#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>

using namespace Qt::Literals::StringLiterals;

namespace orvek {

namespace {

constexpr int stripSymbolSize = 14;
constexpr int stripGap = 4;

} // namespace

PaneStrip::PaneStrip(QString title, QString symbol, std::function<void()> onOpen,
                     std::function<void(bool)> onHover, QWidget* parent)
    : QWidget(parent)
    , m_title(std::move(title))
    , m_symbol(std::move(symbol))
    , m_onOpen(std::move(onOpen))
    , m_onHover(std::move(onHover)) {
    setFixedWidth(stripWidth);
    setMouseTracking(true);
    setAccessibleName(m_title);
    setAccessibleDescription(helpText());
}

QString PaneStrip::helpText() const {
    return m_title + u" (auto-hide: hover or click to show; pin it from its \u22ee menu)"_s;
}

bool PaneStrip::event(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        if (frame().contains(help->pos()))
            QToolTip::showText(help->globalPos(), helpText(), this, frame());
        else
            QToolTip::hideText();
        return true;
    }
    if (event->type() == QEvent::MouseMove) {
        const auto* move = static_cast<QMouseEvent*>(event);
        setCursor(frame().contains(move->position().toPoint()) ? Qt::PointingHandCursor : Qt::ArrowCursor);
    }
    return QWidget::event(event);
}

void PaneStrip::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::Window));
    painter.setPen(palette().color(QPalette::Mid));
    painter.drawLine(0, 0, 0, height());
    const QColor ink = ExplorerColors::secondary(palette());
    const QFont caption = AssistantStyle::caption(font());
    painter.setFont(caption);
    const int textWidth = painter.fontMetrics().horizontalAdvance(m_title);
    const int pairWidth = stripSymbolSize + stripGap + textWidth;
    // The pair reads downwards, centred on the frame, whatever its length.
    const QRect f = frame();
    painter.translate(f.center().x() + 0.5, f.top() + f.height() / 2.0);
    painter.rotate(90);
    const double left = -pairWidth / 2.0;
    painter.save();
    painter.translate(left + stripSymbolSize / 2.0, 0);
    painter.rotate(-90); // the symbol stands upright in the turned pair
    ExplorerIcons::paint(
        painter, QRectF(-stripSymbolSize / 2.0, -stripSymbolSize / 2.0, stripSymbolSize, stripSymbolSize),
        m_symbol, ink);
    painter.restore();
    painter.setPen(ink);
    const QFontMetrics metrics = painter.fontMetrics();
    painter.drawText(QPointF(left + stripSymbolSize + stripGap, (metrics.ascent() - metrics.descent()) / 2.0),
                     m_title);
}

void PaneStrip::mousePressEvent(QMouseEvent* event) {
    m_pressedInFrame = event->button() == Qt::LeftButton && frame().contains(event->position().toPoint());
}

void PaneStrip::mouseReleaseEvent(QMouseEvent* event) {
    const bool click = m_pressedInFrame && event->button() == Qt::LeftButton &&
                       frame().contains(event->position().toPoint());
    m_pressedInFrame = false;
    if (click && m_onOpen) m_onOpen();
}

void PaneStrip::enterEvent(QEnterEvent*) {
    if (m_onHover) m_onHover(true);
}

void PaneStrip::leaveEvent(QEvent*) {
    if (m_onHover) m_onHover(false);
}

} // namespace orvek

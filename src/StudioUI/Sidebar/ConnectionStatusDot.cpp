/*
 * Draws the dot and its bar, for the widget itself and, through the static paint, into a painter
 * and rectangle a caller supplies. The static geometry functions are the single source of
 * positions, so painting, the size hint and the tooltip agree on where bar and dot lie. A new
 * state goes through pulse, which drives one animation; each step stores an opacity and asks for a
 * repaint, and paintEvent passes that opacity on to paint.
 */
#include "StudioUI/Sidebar/ConnectionStatusDot.h"

#include "OrvekUI/Style/ExplorerColors.h"

#include <QEvent>
#include <QHelpEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolTip>
#include <QVariantAnimation>

using namespace Qt::Literals::StringLiterals;

namespace orvek {

namespace {
constexpr double barWidth = 3;
// Counts only together with the bar: an untagged dot starts at the left edge.
constexpr double gap = 3;
constexpr double dimmed = 0.3;
} // namespace

ConnectionStatusDot::ConnectionStatusDot(ConnectionState state, ConnectionColorTag tag, double size,
                                         QWidget* parent)
    : QWidget(parent)
    , m_state(std::move(state))
    , m_tag(tag)
    , m_size(size) {
    setAttribute(Qt::WA_TranslucentBackground);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_animation = new QVariantAnimation(this);
    // m_opacity keeps the last step's value after a stop, so a later fade can begin from what is
    // on screen.
    connect(m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        m_opacity = value.toDouble();
        update();
    });
    setAccessibleName(m_state.help());
    // The first showing decides, as a change would.
    pulse(m_state.kind == ConnectionState::Kind::connecting);
}

void ConnectionStatusDot::setState(const ConnectionState& state) {
    // Without this, hearing of the same connecting state again would restart the pulse at full
    // opacity and show as a jump.
    if (state == m_state) return;
    m_state = state;
    setAccessibleName(m_state.help());
    pulse(m_state.kind == ConnectionState::Kind::connecting);
    update();
}

void ConnectionStatusDot::setTag(ConnectionColorTag tag) {
    if (tag == m_tag) return;
    m_tag = tag;
    // Gaining or losing a tag changes the width by 6, and under the fixed size policy the layout
    // takes the width from sizeHint.
    updateGeometry();
    update();
}

void ConnectionStatusDot::pulse(bool on) {
    m_animation->stop();
    m_pulsing = on;
    if (on) {
        // 0.7 s down, 0.7 s back up, for as long as it runs.
        m_animation->setDuration(1400);
        m_animation->setStartValue(1.0);
        m_animation->setKeyValueAt(0.5, dimmed);
        m_animation->setEndValue(1.0);
        m_animation->setEasingCurve(QEasingCurve::InOutSine);
        m_animation->setLoopCount(-1);
        m_animation->start();
    } else if (m_opacity < 1.0) {
        // The pulse's middle key must go: setting start and end replaces only those two, and the
        // fade would still dip to 0.3 halfway. A pulse that ends at opacity 0.6 thus rises
        // straight from 0.6 to 1.0 in a quarter of a second.
        m_animation->setKeyValues({});
        m_animation->setDuration(250);
        m_animation->setStartValue(m_opacity);
        m_animation->setEndValue(1.0);
        m_animation->setEasingCurve(QEasingCurve::InOutQuad);
        m_animation->setLoopCount(1);
        m_animation->start();
    }
}

double ConnectionStatusDot::width(ConnectionColorTag tag, double size) {
    return (tag == ConnectionColorTag::none ? 0 : barWidth + gap) + size;
}

// The bar reaches 3 above and 3 below the dot. With size 8 in a row 20 high, the bar is 14 high
// from y = 3, and the dot starts at y = 6.
QRectF ConnectionStatusDot::barRect(ConnectionColorTag tag, double size, double left, double height) {
    if (tag == ConnectionColorTag::none) return {};
    const double h = size + 6;
    return QRectF(left, (height - h) / 2, barWidth, h);
}

QRectF ConnectionStatusDot::dotRect(ConnectionColorTag tag, double size, double left, double height) {
    const double x = left + (tag == ConnectionColorTag::none ? 0 : barWidth + gap);
    return QRectF(x, (height - size) / 2, size, size);
}

QColor ConnectionStatusDot::dotColor(const ConnectionState& state, const QPalette& palette) {
    switch (state.kind) {
    case ConnectionState::Kind::notConnected: {
        QColor c = ExplorerColors::secondary(palette);
        // Multiplying, not setting, keeps a palette colour that is already translucent fainter
        // still.
        c.setAlphaF(c.alphaF() * 0.45f);
        return c;
    }
    case ConnectionState::Kind::connecting:
        return ExplorerColors::hue(ExplorerColors::Hue::orange, palette);
    case ConnectionState::Kind::connected:
        return ExplorerColors::hue(ExplorerColors::Hue::green, palette);
    case ConnectionState::Kind::failed:
        return ExplorerColors::hue(ExplorerColors::Hue::red, palette);
    }
    return {};
}

void ConnectionStatusDot::paint(QPainter& p, const QRectF& rect, const ConnectionState& state,
                                ConnectionColorTag tag, double size, const QPalette& palette,
                                double opacity) {
    // The painter belongs to the caller, so the translation, opacity, pen and brush set here must
    // not leak into what it draws next.
    p.save();
    p.setRenderHint(QPainter::Antialiasing, true);
    p.translate(rect.topLeft());
    const QRectF bar = barRect(tag, size, 0, rect.height());
    if (!bar.isEmpty()) {
        p.setPen(Qt::NoPen);
        p.setBrush(ExplorerColors::tag(tag, palette));
        p.drawRoundedRect(bar, 1, 1);
    }
    const QRectF dot = dotRect(tag, size, 0, rect.height());
    const QColor color = dotColor(state, palette);
    QColor border = palette.color(QPalette::WindowText);
    border.setAlphaF(0.15f);
    // Set after the bar is drawn, so only the dot pulses.
    p.setOpacity(opacity);
    switch (state.kind) {
    case ConnectionState::Kind::notConnected: {
        // A ring: the shape says "not connected" without the colour.
        const double w = qMax(1.2, size / 6);
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(color, w));
        // The pen is centred on the outline, so insetting by half its width keeps the ring inside
        // the dot's rectangle. Size 8 gives a pen of 1.33; below 7.2 the floor of 1.2 applies.
        p.drawEllipse(dot.adjusted(w / 2, w / 2, -w / 2, -w / 2));
        break;
    }
    case ConnectionState::Kind::failed: {
        p.setPen(Qt::NoPen);
        p.setBrush(color);
        p.drawEllipse(dot);
        // For size 8 the inset is 2.4, which leaves the cross the middle 3.2 of the dot.
        const double inset = size * 0.3;
        p.setPen(QPen(palette.color(QPalette::Base), qMax(1.0, size / 7), Qt::SolidLine, Qt::RoundCap));
        p.drawLine(dot.topLeft() + QPointF(inset, inset), dot.bottomRight() - QPointF(inset, inset));
        p.drawLine(dot.topRight() + QPointF(-inset, inset), dot.bottomLeft() + QPointF(inset, -inset));
        break;
    }
    default:
        // Connecting and connected share this shape; only the colour and the opacity passed in
        // tell them apart.
        p.setPen(QPen(border, 0.5));
        p.setBrush(color);
        p.drawEllipse(dot.adjusted(0.25, 0.25, -0.25, -0.25));
        break;
    }
    p.restore();
}

QSize ConnectionStatusDot::sizeHint() const {
    // The height leaves room for the bar even without a tag, so tagging a connection never changes
    // it: size 8 gives 14 by 14 with a tag, 8 by 14 without.
    return QSize(qCeil(width(m_tag, m_size)), qCeil(m_size + 6));
}

void ConnectionStatusDot::paintEvent(QPaintEvent*) {
    QPainter p(this);
    paint(p, QRectF(rect()), m_state, m_tag, m_size, palette(), m_opacity);
}

bool ConnectionStatusDot::event(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const QRectF bar = barRect(m_tag, m_size, 0, height()).adjusted(-1, -1, 1, 1);
        const QString text =
            bar.contains(help->pos()) ? ConnectionColorTags::displayName(m_tag) : m_state.help();
        QToolTip::showText(help->globalPos(), text.toHtmlEscaped(), this);
        // Reporting the event as handled keeps the parent widget from showing its own tooltip
        // instead.
        return true;
    }
    return QWidget::event(event);
}

} // namespace orvek

#pragma once
// The state of a connection at a glance: a dot whose colour and shape follow the state (filled
// when connected, a ring when not connected, a cross when failed, filled and pulsing while
// connecting), with a thin bar in front of it in the colour of the connection's environment.
// Hovering the dot shows the state's help text (also its accessible name), hovering the bar the
// environment's name.

#include "AppLogic/Connections/ConnectionState.h"
#include "Persistence/ConnectionColorTag.h"

#include <QWidget>

class QPainter;
class QVariantAnimation;

namespace orvek {

class ConnectionStatusDot : public QWidget {
    Q_OBJECT
public:
    ConnectionStatusDot(ConnectionState state, ConnectionColorTag tag, double size = 8,
                        QWidget* parent = nullptr);

    const ConnectionState& state() const { return m_state; }
    // A change of state restarts or ends the pulse: it pulses exactly while connecting.
    void setState(const ConnectionState& state);
    ConnectionColorTag tag() const { return m_tag; }
    void setTag(ConnectionColorTag tag);
    double dotSize() const { return m_size; }

    bool isPulsing() const { return m_pulsing; }
    // The dot's opacity now: 1.0 at rest, swinging down to 0.3 while pulsing.
    double opacity() const { return m_opacity; }

    // Where the bar (empty without a tag) and the dot lie in a row `height` high starting at `left`.
    static QRectF barRect(ConnectionColorTag tag, double size, double left, double height);
    static QRectF dotRect(ConnectionColorTag tag, double size, double left, double height);
    // The whole width the bar, the gap and the dot take.
    static double width(ConnectionColorTag tag, double size);
    // Draws bar and dot into `rect` (vertically centred), as the widget and the explorer rows do.
    static void paint(QPainter& painter, const QRectF& rect, const ConnectionState& state,
                      ConnectionColorTag tag, double size, const QPalette& palette, double opacity = 1.0);
    static QColor dotColor(const ConnectionState& state, const QPalette& palette);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;

private:
    void pulse(bool on);

    ConnectionState m_state;
    ConnectionColorTag m_tag;
    double m_size;
    bool m_pulsing = false;
    double m_opacity = 1.0;
    QVariantAnimation* m_animation = nullptr;
};

} // namespace orvek

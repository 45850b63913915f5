#pragma once
// The thin strip that stands for an auto-hiding side pane: its symbol upright and its title
// reading downwards in a 24 × 130 frame near the top. A click in that frame opens the pane; the
// pointer entering or leaving any part of the strip is reported, and what hovering shows is the
// host's.

#include <QWidget>

#include <functional>

namespace orvek {

class PaneStrip : public QWidget {
    Q_OBJECT
public:
    static constexpr int stripWidth = 24;
    static constexpr int frameHeight = 130;
    static constexpr int frameTop = 10;

    PaneStrip(QString title, QString symbol, std::function<void()> onOpen,
              std::function<void(bool inside)> onHover, QWidget* parent = nullptr);

    const QString& title() const { return m_title; }
    // The part of the strip that clicks, in the strip's coordinates.
    QRect frame() const { return {0, frameTop, stripWidth, frameHeight}; }
    QString helpText() const;

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    QString m_title;
    QString m_symbol;
    std::function<void()> m_onOpen;
    std::function<void(bool)> m_onHover;
    bool m_pressedInFrame = false;
};

} // namespace orvek

#pragma once
// The thin strip that stands for an auto-hiding side pane: its title written upwards, a click
// opens the pane, and the pointer entering or leaving is reported.

#include <QWidget>

#include <functional>

namespace orvek {

class PaneStrip : public QWidget {
    Q_OBJECT
public:
    static constexpr int stripWidth = 24;

    PaneStrip(QString title, std::function<void()> onOpen, std::function<void(bool inside)> onHover,
              QWidget* parent = nullptr);

    const QString& title() const { return m_title; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    QString m_title;
    std::function<void()> m_onOpen;
    std::function<void(bool)> m_onHover;
};

} // namespace orvek

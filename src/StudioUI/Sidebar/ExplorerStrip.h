#pragma once
// The vertical strip at the window's left edge that stands for the auto-hiding explorer sidebar:
// its three panes as tabs whose titles read from bottom to top. Hovering reports the pointer to the
// pane layout (which opens the overlay after its delay); clicking a tab tells `onPick` its tag.

#include <QPointer>
#include <QWidget>

#include <functional>
#include <vector>

namespace orvek {

class PaneLayout;

class ExplorerStrip : public QWidget {
    Q_OBJECT
public:
    struct Tab {
        QString tag;
        QString title;
        QString image;
    };
    static const std::vector<Tab>& tabs();
    // The side panes as (tag, title, symbol), in order: the strip shows the symbols, the sidebar
    // uses the tags and titles.
    static const std::vector<Tab>& names() { return tabs(); }
    static constexpr int stripWidth = 24;

    ExplorerStrip(PaneLayout* panes, std::function<void(QString tag)> onPick, QWidget* parent = nullptr);

    // The caption-font width of the title plus 24 for the image and the gap.
    double textLength(const QString& title) const;
    // Where each tab lies in the strip.
    QRect tabRect(int index) const;
    static QString tooltip(const QString& title);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    QFont captionFont() const;

    QPointer<PaneLayout> m_panes;
    std::function<void(QString)> m_onPick;
};

} // namespace orvek

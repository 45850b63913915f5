#pragma once
// The thin title row at the top of a pane: leading content, at least 6 points of space, trailing
// content (icon buttons, the options menu); 26 points tall, the window colour behind it.

#include <QWidget>

class QHBoxLayout;

namespace orvek {

class PaneHeader : public QWidget {
    Q_OBJECT
public:
    explicit PaneHeader(QWidget* parent = nullptr);
    static constexpr int fixedHeight = 26;

    void addLeading(QWidget* widget);
    void addTrailing(QWidget* widget);

private:
    QHBoxLayout* m_leading = nullptr;
    QHBoxLayout* m_trailing = nullptr;
};

} // namespace orvek

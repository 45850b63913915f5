#pragma once
// The vertical-dots menu at the right end of a pane header: a 20 × 20 button without the menu
// arrow, tooltip "Options"; its items are rebuilt by `populate` each time it opens.

#include <QToolButton>

#include <functional>

class QMenu;

namespace orvek {

class PaneOptionsMenu : public QToolButton {
    Q_OBJECT
public:
    explicit PaneOptionsMenu(std::function<void(QMenu*)> populate, QWidget* parent = nullptr);

    // Rebuilds the items now (opening does it too).
    QMenu* rebuilt();

private:
    std::function<void(QMenu*)> m_populate;
};

} // namespace orvek

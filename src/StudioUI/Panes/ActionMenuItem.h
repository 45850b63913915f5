#pragma once
// A menu item that runs the handler it was made with when chosen: for menus built item by item,
// where each entry's work is known when the entry is made. There is no way to make one without a
// handler.

#include <QAction>

#include <functional>

namespace orvek {

class ActionMenuItem : public QAction {
    Q_OBJECT
public:
    ActionMenuItem(const QString& title, std::function<void()> handler, QObject* parent)
        : QAction(title, parent)
        , m_handler(std::move(handler)) {
        connect(this, &QAction::triggered, this, &ActionMenuItem::fire);
    }

    // Runs the handler once.
    void fire() {
        if (m_handler) m_handler();
    }

private:
    const std::function<void()> m_handler;
};

} // namespace orvek

#pragma once
// Keys held back for a while and given out later, each as it would have gone when typed: a press the
// focus widget does not take for itself that is the shortcut of one of the window's enabled actions
// triggers it (its release goes with it), any other goes to the widget. Main thread only.

#include <vector>

class QKeyEvent;
class QWidget;

namespace orvek {

class HeldKeyDelivery {
public:
    // Gives `key`, a press or a release typed into `window`, to `target` in it.
    void deliver(QWidget* window, QWidget* target, const QKeyEvent& key);

private:
    std::vector<int> m_triggered; // keys whose press triggered an action: their release is its
};

} // namespace orvek

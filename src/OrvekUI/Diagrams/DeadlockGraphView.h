#pragma once
// The deadlock graph of one report in a view that scrolls both ways, padded by 8 points. Another
// report is another view.

#include "OrvekUI/Diagrams/DeadlockGraphCanvas.h"

#include <QScrollArea>

namespace orvek {

class DeadlockGraphView : public QScrollArea {
    Q_OBJECT
public:
    static constexpr int padding = 8;

    explicit DeadlockGraphView(DeadlockGraph graph, QWidget* parent = nullptr);

    DeadlockGraphCanvas* canvas() const { return m_canvas; }

private:
    DeadlockGraphCanvas* m_canvas = nullptr;
};

} // namespace orvek

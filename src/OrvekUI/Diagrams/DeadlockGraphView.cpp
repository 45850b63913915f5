/*
 * Wraps the canvas in a padded content widget inside a scroll area, which owns the content and
 * through it the canvas.
 */
#include "OrvekUI/Diagrams/DeadlockGraphView.h"

using namespace Qt::Literals::StringLiterals;

namespace orvek {

DeadlockGraphView::DeadlockGraphView(DeadlockGraph graph, QWidget* parent)
    : QScrollArea(parent) {
    auto* content = new QWidget;
    m_canvas = new DeadlockGraphCanvas(std::move(graph), content);
    m_canvas->move(padding, padding);
    // The canvas fixed its own size when constructed, so 400 by 300 gives a content of 416 by 316.
    content->setFixedSize(m_canvas->size() + QSize(2 * padding, 2 * padding));
    setBackgroundRole(QPalette::Window);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setWidget(content);
    setAccessibleName(m_canvas->accessibleName());
}

} // namespace orvek

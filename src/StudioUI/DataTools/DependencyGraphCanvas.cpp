/*
 * Draws a dependency graph as boxes joined by curves and turns mouse clicks into selection and
 * open requests. setGraph() computes one position per node, and canvasSize(), hit(), edgePath()
 * and paint() all work from that list, indexed by node id. A node or edge whose id has no position
 * is skipped, not drawn at a made-up place. The palette and painter are passed into paint(), so
 * the drawing does not depend on a paint event.
 */
#include "StudioUI/DataTools/DependencyGraphCanvas.h"

#include "OrvekUI/Style/ExplorerColors.h"
#include "OrvekUI/Style/Tint.h"
#include "StudioUI/DataTools/DependencyStyle.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace orvek {

namespace {

// Set in pixels, not points, because the boxes and text offsets are fixed in pixels too; a larger
// application font would otherwise outgrow its box.
QFont sized(int pixels, bool bold) {
    QFont font = QApplication::font();
    font.setPixelSize(pixels);
    font.setBold(bold);
    return font;
}

} // namespace

DependencyGraphCanvas::DependencyGraphCanvas(QWidget* parent)
    : QWidget(parent) {
    setAccessibleName(u"Dependency graph"_s);
    // No graph is set yet, so this gives the empty size of 210 by 54.
    resize(canvasSize().toSize());
}

// Positions and size are worked out again for a different graph only; a call that just changes the
// selection costs no more than a repaint.
void DependencyGraphCanvas::setGraph(const DependencyGraph& graph, std::optional<int> selected) {
    if (m_graph != graph) {
        m_graph = graph;
        m_positions.clear();
        // The layout's coordinates are shifted by the margin once, here. Code that reads
        // m_positions must not add it again on the left or top.
        for (const DependencyGraph::Point& p : graph.positions(columnWidth, rowHeight))
            m_positions.emplace_back(p.x + margin, p.y + margin);
        setFixedSize(canvasSize().toSize());
    }
    m_selected = selected;
    update();
}

// The largest x and the largest y are taken separately and may come from different boxes: boxes at
// (20, 200) and (300, 20) give the corner (300, 200), to which one box and the far margin are
// added.
QSizeF DependencyGraphCanvas::canvasSize() const {
    if (m_positions.empty()) return {210, 54};
    double x = 0, y = 0;
    for (const QPointF& p : m_positions)
        x = std::max(x, p.x()), y = std::max(y, p.y());
    return {x + boxSize.width() + margin, y + boxSize.height() + margin};
}

// Left and top edges count as inside, right and bottom edges do not, so a point on a border shared
// by two boxes would belong to just one. Space between boxes gives no node.
std::optional<int> DependencyGraphCanvas::hit(QPointF point) const {
    if (!m_graph) return std::nullopt;
    for (const DependencyGraph::Node& node : m_graph->nodes) {
        // A negative id turns into a huge unsigned value and is skipped by this same test.
        if (std::size_t(node.id) >= m_positions.size()) continue;
        const QPointF at = m_positions[std::size_t(node.id)];
        if (point.x() >= at.x() && point.y() >= at.y() && point.x() < at.x() + boxSize.width() &&
            point.y() < at.y() + boxSize.height())
            return node.id;
    }
    return std::nullopt;
}

QPainterPath DependencyGraphCanvas::edgePath(const DependencyGraph::Edge& edge) const {
    QPainterPath path;
    if (std::size_t(edge.from) >= m_positions.size() || std::size_t(edge.to) >= m_positions.size())
        return path;
    const QPointF a = m_positions[std::size_t(edge.from)], b = m_positions[std::size_t(edge.to)];
    const double w = boxSize.width(), half = boxSize.height() / 2;
    if (edge.from == edge.to) {
        // A small loop above the box's top right corner.
        path.moveTo(a.x() + 170, a.y());
        // With both control points 22 above the box, the curve itself rises three quarters of
        // that, 16.5 pixels. Start and end are 14 pixels apart on the top edge.
        path.cubicTo(a.x() + 164, a.y() - 22, a.x() + 190, a.y() - 22, a.x() + 184, a.y());
        return path;
    }
    // Leaves by the right side and enters by the left. The control points reach half the
    // horizontal distance but at least 40, which keeps the bend visible: a gap of 60 uses 40, a
    // gap of 200 uses 100.
    if (a.x() < b.x()) {
        const QPointF start(a.x() + w, a.y() + half), end(b.x(), b.y() + half);
        const double d = std::max(40.0, std::abs(end.x() - start.x()) / 2);
        path.moveTo(start);
        path.cubicTo(start + QPointF(d, 0), end - QPointF(d, 0), end);
    } else {
        // Taken for an edge that goes back and also for two boxes in the same column. It mirrors
        // the case above: out by the left side, in by the right.
        const QPointF start(a.x(), a.y() + half), end(b.x() + w, b.y() + half);
        const double d = std::max(40.0, std::abs(end.x() - start.x()) / 2);
        path.moveTo(start);
        path.cubicTo(start - QPointF(d, 0), end + QPointF(d, 0), end);
    }
    return path;
}

// Needs m_graph to be set, since the shown name is looked up in it; paint() returns earlier when
// it isn't.
void DependencyGraphCanvas::drawNode(QPainter& painter, const DependencyGraph::Node& node, QPointF at,
                                     const QPalette& palette) const {
    const bool root = node.id == 0, selected = m_selected == node.id;
    const QColor tint = DependencyStyle::tint(DependencyStyle::displayType(node), palette);
    const QRectF box(at, boxSize);
    QPainterPath shape;
    shape.addRoundedRect(box, 6, 6);
    painter.fillPath(shape, withAlpha(tint, root ? 0.35 : 0.15));
    // Root and selected node share the thick outline, and the colour tells them apart: a selected
    // node takes the highlight colour, even when it is the root.
    const double width = root || selected ? 2.5 : 1;
    painter.strokePath(shape, QPen(selected ? palette.color(QPalette::Highlight) : tint, width));

    // Both text lines are centred in this same rectangle and then moved, 5 up and 9 down, so their
    // centres lie 14 pixels apart. Each is elided to its width.
    const QRectF inset = box.adjusted(8, 3, -8, -3);
    const QFont title = sized(11, root);
    painter.setFont(title);
    painter.setPen(palette.color(QPalette::WindowText));
    const QFontMetricsF titleMetrics(title);
    painter.drawText(
        inset.translated(0, -5), Qt::AlignLeft | Qt::AlignVCenter,
        titleMetrics.elidedText(DependencyStyle::shownName(*m_graph, node), Qt::ElideRight, inset.width()));

    QString subtitle;
    QColor colour;
    // An unresolved node shows its reason in place of the type, so "not followed" is never added
    // to it.
    if (node.unresolved) {
        subtitle = u"unresolved: "_s + *node.unresolved;
        colour = ExplorerColors::hue(ExplorerColors::Hue::red, palette);
    } else {
        subtitle = DependencyObjectTypes::singular(DependencyStyle::displayType(node));
        if (node.truncated) subtitle += u" · not followed"_s;
        colour = ExplorerColors::secondary(palette);
    }
    const QFont small = sized(9, false);
    painter.setFont(small);
    painter.setPen(colour);
    painter.drawText(inset.translated(0, 9), Qt::AlignLeft | Qt::AlignVCenter,
                     QFontMetricsF(small).elidedText(subtitle, Qt::ElideRight, inset.width()));
}

void DependencyGraphCanvas::paint(QPainter& painter, const QRectF& dirty, const QPalette& palette) const {
    painter.fillRect(dirty, palette.color(QPalette::Base));
    if (!m_graph) return;
    painter.setRenderHint(QPainter::Antialiasing);
    QPen plain(withAlpha(ExplorerColors::secondary(palette), 0.6), 1.2, Qt::SolidLine, Qt::FlatCap,
               Qt::MiterJoin);
    plain.setMiterLimit(10);
    // The dash pattern below divides by this pen's width, 1.2; change both together, or the dashes
    // change length.
    QPen cycle(ExplorerColors::hue(ExplorerColors::Hue::orange, palette), 1.2, Qt::CustomDashLine,
               Qt::FlatCap, Qt::MiterJoin);
    cycle.setMiterLimit(10);
    // Dashes count in pen widths: 4 on, 3 off in points.
    cycle.setDashPattern({4 / 1.2, 3 / 1.2});
    // Edges go first so that the translucent boxes are painted over them.
    for (const DependencyGraph::Edge& edge : m_graph->edges) {
        const QPainterPath path = edgePath(edge);
        // The rectangle around the control points always encloses the curve and is cheaper to get
        // than its exact bounds. The 2 pixels of slack cover the stroke's half width, at most 1.25
        // for a box outline in the loop below.
        if (path.isEmpty() || !path.controlPointRect().adjusted(-2, -2, 2, 2).intersects(dirty)) continue;
        painter.strokePath(path, edge.isCycle ? cycle : plain);
    }
    for (const DependencyGraph::Node& node : m_graph->nodes) {
        if (std::size_t(node.id) >= m_positions.size()) continue;
        const QPointF at = m_positions[std::size_t(node.id)];
        if (!QRectF(at, boxSize).adjusted(-2, -2, 2, 2).intersects(dirty)) continue;
        drawNode(painter, node, at, palette);
    }
}

QSize DependencyGraphCanvas::sizeHint() const {
    return canvasSize().toSize();
}

void DependencyGraphCanvas::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    paint(painter, event->rect(), palette());
}

void DependencyGraphCanvas::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
    const std::optional<int> node = hit(event->position());
    // The selection is shown at once, without waiting for whoever handles the signal; a later
    // setGraph() call overrides it. A click on empty space clears it and reports no node.
    m_selected = node;
    update();
    Q_EMIT selectionRequested(node);
}

// Qt delivers the first press of a double click to mousePressEvent(), so the node is already
// selected here. A double click that misses every box emits nothing.
void DependencyGraphCanvas::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QWidget::mouseDoubleClickEvent(event);
    if (const std::optional<int> node = hit(event->position()); node) Q_EMIT openRequested(*node);
}

void DependencyGraphCanvas::changeEvent(QEvent* event) {
    // Colours are looked up from the palette while painting and none are stored, so a repaint is
    // enough to follow a theme change.
    if (event->type() == QEvent::PaletteChange) update();
    QWidget::changeEvent(event);
}

} // namespace orvek

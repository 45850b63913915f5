/*
 * Paints a deadlock report as a fixed-size diagram and answers hover requests with tooltips. The
 * constructor computes the layout once, and painting, hit testing and the exported image then work
 * from the same stored centres, so they agree on where a node lies. Screen and image share
 * paint(), which takes its palette as an argument and draws edges, then resources, then processes.
 * Hit testing walks the nodes in the reverse of that order, so a change to one order needs the
 * same change to the other.
 */
#include "OrvekUI/Diagrams/DeadlockGraphCanvas.h"

#include "OrvekUI/Diagrams/DeadlockLabels.h"
#include "OrvekUI/Style/ExplorerColors.h"
#include "OrvekUI/Style/Tint.h"

#include <QApplication>
#include <QHelpEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <QStyle>
#include <QToolTip>

#include <cmath>
#include <limits>

using namespace Qt::Literals::StringLiterals;

namespace orvek {

namespace {

constexpr double shift = 7; // an edge runs this far right of the line between the centres
constexpr double headLength = 10;
constexpr double headHalfWidth = 5;
constexpr double lineGap = 2; // between the text lines of a node
constexpr QSizeF labelLimit{200, 40};

QFont sized(int pixels, bool bold) {
    // Diagram units: one pixel per point, whatever the screen's resolution.
    QFont font = QApplication::font();
    font.setPixelSize(pixels);
    font.setBold(bold);
    return font;
}

} // namespace

DeadlockGraphCanvas::DeadlockGraphCanvas(DeadlockGraph graph, QWidget* parent)
    : QWidget(parent)
    , m_graph(std::move(graph))
    , m_title(sized(12, true))
    , m_caption(sized(10, false))
    , m_label(sized(10, false)) {
    // Built from m_graph, as the parameter has been moved from by now. sizeHint() reads m_layout,
    // so the size can be fixed only after this.
    m_layout = DeadlockLayout::make(m_graph, nodeSize);
    setFixedSize(sizeHint());
    setAccessibleName(u"Deadlock graph, %1 processes, %2 resources"_s.arg(m_graph.processes.size())
                          .arg(m_graph.resources.size()));
}

// With nothing known the result is an empty string, which tooltip() and event() take to mean no
// tooltip.
QString DeadlockGraphCanvas::processHelp(const DeadlockProcess& process) {
    QStringList lines;
    if (process.isVictim) lines << u"Deadlock victim"_s;
    if (process.databaseName) lines << u"Database: "_s + *process.databaseName;
    if (process.waitResource) lines << u"Waiting for: "_s + *process.waitResource;
    if (process.inputBuffer) lines << *process.inputBuffer;
    return lines.join(u'\n');
}

// Finds the fraction of d at which each axis reaches the box's edge and takes the smaller, capped
// at 1 so that the result never passes the target. With half sizes 85 and 45 and d = (300, 100),
// tx is 0.283 and ty 0.45, so the result is point + (85, 28.3), on the right edge. An axis without
// movement gets infinity and never decides.
QPointF DeadlockGraphCanvas::clip(QPointF point, QPointF target) {
    const QPointF d = target - point;
    if (d.isNull()) return point;
    constexpr double infinity = std::numeric_limits<double>::infinity();
    const double tx = d.x() == 0 ? infinity : (nodeSize.width() / 2) / std::abs(d.x());
    const double ty = d.y() == 0 ? infinity : (nodeSize.height() / 2) / std::abs(d.y());
    return point + d * std::min({tx, ty, 1.0});
}

// The arms start 18 in from the corners: in a 170 by 90 frame they run between (18, 18) and (152,
// 72), and mirrored. The save and restore keep the pen and the translation from reaching what is
// painted next.
void DeadlockGraphCanvas::drawVictimCross(QPainter& painter, const QRectF& frame, const QColor& red) {
    const double w = frame.width(), h = frame.height();
    painter.save();
    painter.setPen(QPen(withAlpha(red, 0.75), 3));
    painter.translate(frame.topLeft());
    painter.drawLine(QPointF(18, 18), QPointF(w - 18, h - 18));
    painter.drawLine(QPointF(w - 18, 18), QPointF(18, h - 18));
    painter.restore();
}

QRectF DeadlockGraphCanvas::nodeFrame(const QString& id) const {
    // Positions are centres: a node at (100, 60) has its frame's top left at (15, 15).
    const QPointF centre = m_layout.positions.value(id, QPointF(0, 0));
    return {centre - QPointF(nodeSize.width() / 2, nodeSize.height() / 2), nodeSize};
}

// Measures the label wrapped at the limit's width, then cuts the result to 200 by 40, so a long
// label can't claim a larger plate. drawEdge() has to draw with the same font and wrapping for the
// text to fit this size.
QSizeF DeadlockGraphCanvas::labelSize(const QString& label) const {
    const QFontMetricsF metrics(m_label);
    const QSizeF size =
        metrics.boundingRect(QRectF(QPointF(0, 0), labelLimit), Qt::TextWordWrap | Qt::AlignCenter, label)
            .size();
    return size.boundedTo(labelLimit);
}

// Moves the line sideways before clipping it, so that two edges between the same nodes in opposite
// directions don't coincide. For A = (0, 0) and B = (300, 0), n is (0, 7) and the line runs from
// (85, 7) to (215, 7); the edge from B to A gets n = (0, -7) and lies 14 away.
std::optional<DeadlockGraphCanvas::EdgeGeometry>
DeadlockGraphCanvas::edgeGeometry(const DeadlockEdge& edge) const {
    const auto a = m_layout.positions.constFind(edge.from);
    const auto b = m_layout.positions.constFind(edge.to);
    if (a == m_layout.positions.constEnd() || b == m_layout.positions.constEnd()) return std::nullopt;
    const QPointF A = *a, B = *b;
    double L = std::hypot(B.x() - A.x(), B.y() - A.y());
    // Keeps the divisions by L defined when both ends share a centre; n is then zero and start
    // equals end.
    if (L <= 1) L = 1;
    // Seen on screen (y downward), the shift lies to the right of the direction from A to B.
    const QPointF n = QPointF(-(B.y() - A.y()), B.x() - A.x()) * shift / L;
    EdgeGeometry g;
    g.start = clip(A + n, B + n);
    g.end = clip(B + n, A + n);
    const QPointF v = (g.end - g.start) / L;
    const QPointF side(-v.y(), v.x());
    g.head = {g.end, g.end - headLength * v + headHalfWidth * side,
              g.end - headLength * v - headHalfWidth * side};
    // A second shift puts the label on the outer side of its line: at (150, 14) in the example
    // above, and at (150, -14) for the opposite edge.
    g.labelCentre = (g.start + g.end) / 2 + n;
    g.labelSize = labelSize(edge.label);
    return g;
}

// Expects a non-null help, which is written only when a node is hit. The search stops at the first
// frame holding the point, even if that node has no text. The test uses the whole rectangle, so
// the corners outside a process's ellipse count as well.
std::optional<QRectF> DeadlockGraphCanvas::topmostFrame(QPointF point, QString* help) const {
    for (auto p = m_graph.processes.rbegin(); p != m_graph.processes.rend(); ++p) {
        const QRectF frame = nodeFrame(p->id);
        if (!frame.contains(point)) continue;
        *help = processHelp(*p);
        return frame;
    }
    for (auto r = m_graph.resources.rbegin(); r != m_graph.resources.rend(); ++r) {
        const QRectF frame = nodeFrame(r->id);
        if (!frame.contains(point)) continue;
        *help = r->mode ? u"Lock mode "_s + *r->mode : QString();
        return frame;
    }
    return std::nullopt;
}

std::optional<QString> DeadlockGraphCanvas::tooltip(QPointF point) const {
    QString help;
    // A node without help hides the help of a node beneath it, as the search doesn't go on past
    // it.
    if (!topmostFrame(point, &help) || help.isEmpty()) return std::nullopt;
    return help;
}

void DeadlockGraphCanvas::drawEdge(QPainter& painter, const DeadlockEdge& edge,
                                   const QPalette& palette) const {
    const auto g = edgeGeometry(edge);
    if (!g) return;
    const QColor secondary = ExplorerColors::secondary(palette);
    painter.setPen(QPen(secondary, 1.2));
    painter.setBrush(Qt::NoBrush);
    painter.drawLine(g->start, g->end);
    QPainterPath head;
    head.moveTo(g->head[0]);
    head.lineTo(g->head[1]);
    head.lineTo(g->head[2]);
    head.closeSubpath();
    painter.fillPath(head, secondary);

    const double w = g->labelSize.width(), h = g->labelSize.height();
    // The plate goes over the line and under the text, so the line doesn't run through the label.
    // It exceeds the text by 3 at the sides and 1 above and below; the culling in paint() must
    // allow for at least that much.
    const QRectF plate(g->labelCentre.x() - w / 2 - 3, g->labelCentre.y() - h / 2 - 1, w + 6, h + 2);
    QPainterPath platePath;
    platePath.addRoundedRect(plate, 3, 3);
    painter.fillPath(platePath, palette.color(QPalette::Window));
    painter.setFont(m_label);
    painter.setPen(palette.color(QPalette::WindowText));
    painter.drawText(QRectF(g->labelCentre - QPointF(w / 2, h / 2), g->labelSize),
                     Qt::AlignCenter | Qt::TextWordWrap, edge.label);
}

// Gives one output line per input line, which drawLines() relies on when it indexes both lists
// alike.
QStringList DeadlockGraphCanvas::shownLines(const QStringList& lines) const {
    const QFontMetricsF title(m_title), caption(m_caption);
    QStringList shown;
    for (qsizetype i = 0; i < lines.size(); ++i)
        shown << (i == 0 ? title : caption).elidedText(lines[i], Qt::ElideMiddle, lineWidth);
    return shown;
}

void DeadlockGraphCanvas::drawLines(QPainter& painter, const QRectF& frame, const QStringList& lines,
                                    const QColor& colour) const {
    if (lines.isEmpty()) return;
    const QFontMetricsF title(m_title), caption(m_caption);
    const QStringList shown = shownLines(lines);
    // The block is centred as a whole: with a title 15 high and captions 12 high, three lines take
    // 15 + 2 * 14 = 43, so the first starts 21.5 above the centre.
    double height = title.height() + (lines.size() - 1) * (caption.height() + lineGap);
    double y = frame.center().y() - height / 2;
    painter.setPen(colour);
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QFontMetricsF& metrics = i == 0 ? title : caption;
        painter.setFont(i == 0 ? m_title : m_caption);
        // The inset of 14 centres the 142 wide line in the 170 wide node.
        painter.drawText(QRectF(frame.left() + 14, y, lineWidth, metrics.height()), Qt::AlignCenter,
                         shown[i]);
        y += metrics.height() + lineGap;
    }
}

void DeadlockGraphCanvas::paint(QPainter& painter, const QRectF& dirty, const QPalette& palette) const {
    painter.fillRect(dirty, palette.color(QPalette::Window));
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor text = palette.color(QPalette::WindowText);

    // Edges come first so that the nodes cover any part of a line that passes under them.
    for (const DeadlockEdge& edge : m_graph.edges) {
        const auto g = edgeGeometry(edge);
        if (!g) continue;
        const QRectF plate(g->labelCentre -
                               QPointF(g->labelSize.width() / 2 + 4, g->labelSize.height() / 2 + 2),
                           g->labelSize + QSizeF(8, 4));
        // The start may lie right of or below the end, hence normalized(). The margin of 6 takes
        // in the arrow head's half width of 5, and gives a horizontal or vertical line an area,
        // without which intersects() would be false.
        const QRectF bounds = QRectF(g->start, g->end).normalized().adjusted(-6, -6, 6, 6).united(plate);
        if (bounds.intersects(dirty)) drawEdge(painter, edge, palette);
    }

    const QColor secondary = ExplorerColors::secondary(palette);
    for (const DeadlockResource& resource : m_graph.resources) {
        const QRectF frame = nodeFrame(resource.id);
        if (!frame.intersects(dirty)) continue;
        QPainterPath box;
        box.addRoundedRect(frame.adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
        painter.fillPath(box, withAlpha(secondary, 0.12));
        painter.strokePath(box, QPen(secondary, 1));
        drawLines(painter, frame, DeadlockLabels::resource(resource), text);
    }

    const QColor accent = palette.color(QPalette::Highlight);
    const QColor red = ExplorerColors::hue(ExplorerColors::Hue::red, palette);
    for (const DeadlockProcess& process : m_graph.processes) {
        const QRectF frame = nodeFrame(process.id);
        if (!frame.intersects(dirty)) continue;
        // The outline is inset by half its width, so even the victim's thicker stroke stays within
        // the frame that the dirty test above uses.
        const double width = process.isVictim ? 2 : 1;
        QPainterPath ellipse;
        ellipse.addEllipse(frame.adjusted(width / 2, width / 2, -width / 2, -width / 2));
        painter.fillPath(ellipse, withAlpha(accent, 0.12));
        painter.strokePath(ellipse, QPen(process.isVictim ? red : accent, width));
        // Drawn before the text, so that the lines stay readable over the cross.
        if (process.isVictim) drawVictimCross(painter, frame, red);
        drawLines(painter, frame, DeadlockLabels::process(process), text);
    }
}

QImage DeadlockGraphCanvas::image(double scale) const {
    // Rounded up so that a fractional size keeps its last pixels: a width of 400.3 at scale 1
    // gives 401.
    const QSize pixels(int(std::ceil(m_layout.size.width() * scale)),
                       int(std::ceil(m_layout.size.height() * scale)));
    QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
    // An image that couldn't be created is returned null, before a painter is opened on it;
    // callers have to check for that.
    if (image.isNull()) return image;
    QPainter painter(&image);
    painter.scale(scale, scale);
    paint(painter, QRectF(QPointF(0, 0), m_layout.size), QApplication::style()->standardPalette());
    return image;
}

QSize DeadlockGraphCanvas::sizeHint() const {
    return {int(std::ceil(m_layout.size.width())), int(std::ceil(m_layout.size.height()))};
}

bool DeadlockGraphCanvas::event(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        QString text;
        // The widget sits at the layout's origin unscaled, so the event's position serves as a
        // diagram point.
        const auto frame = topmostFrame(help->pos(), &text);
        if (frame && !text.isEmpty())
            QToolTip::showText(help->globalPos(), text, this, frame->toAlignedRect());
        else
            QToolTip::hideText();
        // The event counts as handled even over empty space, so QWidget's own tooltip handling
        // never runs.
        return true;
    }
    return QWidget::event(event);
}

void DeadlockGraphCanvas::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    paint(painter, event->rect(), palette());
}

void DeadlockGraphCanvas::changeEvent(QEvent* event) {
    // Colours are looked up from the palette during each paint and none are stored, so a repaint
    // is enough.
    if (event->type() == QEvent::PaletteChange) update();
    QWidget::changeEvent(event);
}

} // namespace orvek

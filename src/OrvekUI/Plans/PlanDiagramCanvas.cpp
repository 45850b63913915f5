/*
 * Draws a statement's execution plan as cards joined by arrows, on a widget sized to the diagram
 * times the zoom so that a scroll area can hold it. State comes in through setPlan, where a new
 * statement or shape leads to layOut and a new selection or zoom mostly to a repaint. Everything
 * is laid out in diagram units: painting scales them by m_zoom, and hit tests divide the pointer's
 * position by it. Clicks and zoom input are only reported through m_onSelect and m_onZoom; the
 * handlers here do not change the selection or the zoom themselves. Cards are built and cached on
 * their first paint, and layOut empties that cache.
 */
#include "OrvekUI/Plans/PlanDiagramCanvas.h"

#include "OrvekUI/Plans/PlanLabels.h"
#include "OrvekUI/Plans/PlanPan.h"
#include "OrvekUI/Plans/PlanScroller.h"
#include "OrvekUI/Style/ExplorerColors.h"
#include "OrvekUI/Style/ExplorerIcons.h"
#include "OrvekUI/Style/Tint.h"
#include "SQLKit/Plans/PlanExplainer.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QNativeGestureEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QThread>
#include <QToolTip>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>

using namespace Qt::Literals::StringLiterals;

namespace orvek {
namespace {

// The values index m_fonts, which layOut fills by counting from 0 to fontCount, so fontCount has
// to stay last and the values have to stay consecutive.
enum Font { nameFont, regularFont, semiboldFont, summaryFont, pillFont, fontCount };
enum Colour { labelColour, secondaryColour, redColour, tertiaryColour };

// Sizes are diagram units, one pixel at zoom 1: the painter scales them with everything else.
QFont fontOf(int which, const QWidget* widget) {
    // Point sizes are derived from the wanted pixels: at 96 dpi perPoint is 0.75, so 10.5 units
    // become 7.875 points, which is 10.5 pixels again. The lower bound of 1 keeps a reported dpi
    // of 0 from dividing by zero. Hinting is off so that widths measured at zoom 1 stay
    // proportional when the painter scales the text.
    QFont font = widget->font();
    const double perPoint = 72.0 / std::max(1, widget->logicalDpiY());
    font.setHintingPreference(QFont::PreferNoHinting);
    switch (which) {
    case nameFont:
        font.setPointSizeF(10.5 * perPoint), font.setWeight(QFont::DemiBold);
        break;
    case regularFont:
        font.setPointSizeF(10 * perPoint);
        break;
    case semiboldFont:
        font.setPointSizeF(10 * perPoint), font.setWeight(QFont::DemiBold);
        break;
    case summaryFont:
        font.setPointSizeF(9.5 * perPoint), font.setItalic(true);
        break;
    default:
        font.setPointSizeF(9.5 * perPoint), font.setWeight(QFont::Bold);
        break;
    }
    return font;
}

// Cards keep only the enum value and the colour is looked up while painting, so a palette change
// needs a repaint but no new cards.
QColor colourOf(int which, const QPalette& palette) {
    switch (which) {
    case secondaryColour:
        return ExplorerColors::secondary(palette);
    case redColour:
        return ExplorerColors::hue(ExplorerColors::Hue::red, palette);
    case tertiaryColour:
        return ExplorerColors::tertiary(palette);
    default:
        return palette.color(QPalette::Text);
    }
}

// The X11 and Wayland lock bit: Qt reports no Caps Lock modifier of its own.
constexpr quint32 capsLockMask = 0x2;

} // namespace

// An 18 unit square inside the card, in diagram units: for a frame with right edge 200 and top 0
// it spans 178 to 196 across and 22 to 40 down. That puts it below the row of warning marks, which
// ends 19.5 units under the top.
QRectF PlanDiagramCanvas::badgeRect(const QRectF& frame) {
    return {frame.right() - 22, frame.top() + 22, 18, 18};
}

// The magnification is a relative change: 0.1 gives a factor of 1.1 and -0.2 a factor of 0.8. No
// change gives no command. Unlike the wheel's command, this one carries no pointer position.
std::optional<PlanDiagramCanvas::ZoomCommand> PlanDiagramCanvas::zoomCommand(double magnification) {
    if (magnification == 0) return std::nullopt;
    return ZoomCommand{ZoomCommand::Kind::scale, 1 + magnification, std::nullopt};
}

PlanDiagramCanvas::PlanDiagramCanvas(QWidget* parent)
    : QWidget(parent) {
    setFocusPolicy(Qt::StrongFocus);
    // Qt no longer clears the background before a paint with this attribute, so paintEvent has to
    // fill the whole dirty area itself, even when there is no plan to draw.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAccessibleName(u"Execution plan diagram, 0 steps"_s);
    // The widget context limits the shortcut to the time the canvas has the focus, and addAction
    // below is what makes it active at all. The action is enabled only while setPlan has a
    // selection; the same action also serves the context menu.
    m_copy = new QAction(u"Copy"_s, this);
    m_copy->setShortcut(QKeySequence::Copy);
    m_copy->setShortcutContext(Qt::WidgetShortcut);
    m_copy->setEnabled(false);
    connect(m_copy, &QAction::triggered, this, [this] { copySelection(QGuiApplication::clipboard()); });
    addAction(m_copy);
    resize(0, 0);
}

PlanDiagramCanvas::~PlanDiagramCanvas() = default;

void PlanDiagramCanvas::setPlan(const PlanStatement& statement, std::optional<qint64> selected, double zoom,
                                const QHash<qint64, QString>& badges) {
    // An equal statement is compared by value and then passed on as the pointer already held, so
    // the other overload sees no change and keeps the cards. A different one is copied into a new
    // shared object, with no shape, which makes layOut build one.
    if (m_statement && *m_statement == statement)
        setPlan(m_statement, m_shape, selected, zoom, badges);
    else
        setPlan(std::make_shared<const PlanStatement>(statement), nullptr, selected, zoom, badges);
}

// Each value is compared with the one held, so a repeated call with the same arguments neither
// lays out nor repaints. Statements and shapes are compared by pointer here, not by content, and a
// null shape means that the caller has none to offer. A new statement must not be null, because
// layOut reads its nodes at once.
void PlanDiagramCanvas::setPlan(std::shared_ptr<const PlanStatement> statement,
                                std::shared_ptr<const PlanShape> shaped, std::optional<qint64> selected,
                                double zoom, const QHash<qint64, QString>& badges) {
    Q_ASSERT(thread() == QThread::currentThread());
    // The tips are looked up only when a tooltip is asked for, so replacing them needs no repaint.
    if (badges != m_badgeTips) m_badgeTips = badges;
    if (statement != m_statement || (shaped && shaped != m_shape)) {
        layOut(std::move(statement), std::move(shaped));
        update();
    }
    if (selected != m_selected) {
        m_selected = selected;
        m_copy->setEnabled(selected.has_value());
        update();
    }
    if (zoom != m_zoom) {
        m_zoom = zoom;
        update();
    }
    // The canvas sets its own size: a diagram of 1000 by 600 at zoom 0.75 makes a widget of 750 by
    // 450. sizeHint computes the same product and the two must agree; updateGeometry tells a
    // surrounding layout that the hint has changed.
    const QSize size = m_shape ? (m_shape->diagram.size * m_zoom).toSize() : QSize(0, 0);
    if (this->size() != size) {
        resize(size);
        updateGeometry();
    }
}

void PlanDiagramCanvas::layOut(std::shared_ptr<const PlanStatement> statement,
                               std::shared_ptr<const PlanShape> shaped) {
    // The caches are keyed by node id, and the same id can stand for another operator in the next
    // statement, so they are emptied together with the old shape. If the new statement has no root
    // node, m_shape stays null, and the painting and hit testing methods take that to mean an
    // empty canvas.
    m_statement = std::move(statement);
    m_explanations.clear();
    m_cards.clear();
    m_shape.reset();
    m_fonts.clear();
    for (int font = 0; font < fontCount; ++font)
        m_fonts.push_back(fontOf(font, this));
    if (const SharedPlanNode& root = m_statement->nodes) {
        ++m_layouts;
        // A shape of another tree (the statement changed since it was made) is made again.
        m_shape = shaped && shaped->isOf(root) ? std::move(shaped) : std::make_shared<const PlanShape>(root);
        // A card's explanation and texts are made when it is first drawn: a large plan shows only
        // a few of its cards at a time.
    }
    setAccessibleName(u"Execution plan diagram, "_s + QString::number(m_shape ? m_shape->steps->count() : 0) +
                      u" steps"_s);
}

// Builds the card on the first request and returns the stored one afterwards. The explanation is
// stored along with it, and drawCard relies on finding it there. The pointer leads into m_cards,
// so use it before the next call that can insert a card or clear the cache. An id without an
// operator gives null. m_shape must be set, which paintEvent checks before any card is drawn.
const PlanDiagramCanvas::Card* PlanDiagramCanvas::cardOf(const PlanDiagram::Node& node) const {
    if (const auto card = m_cards.constFind(node.id); card != m_cards.cend()) return &*card;
    const PlanNode* operatorNode = nodeOf(node.id);
    if (!operatorNode || !m_statement) return nullptr;
    const NodeExplanation explanation = PlanExplainer::explain(*operatorNode, *m_statement, m_shape->steps);
    m_explanations.insert(node.id, explanation);
    return &*m_cards.insert(node.id, cardFor(node, PlanDiagramText::box(*operatorNode, explanation)));
}

// The text cut after its last whole word that fits, then "…": a count such as 8,530,000 is shown
// whole or not at all. A first word too long for the line is cut at its end.
QString PlanDiagramCanvas::wordElided(const QString& text, const QFontMetricsF& metrics, double room) {
    if (metrics.horizontalAdvance(text) <= room) return text;
    const QString ellipsis = u"…"_s;
    // The longest head that fits is known from the plain elision: search back from there only,
    // a statement's rest can run for a thousand characters.
    const QString plain = metrics.elidedText(text, Qt::ElideRight, room);
    // The plain elision ends in the ellipsis, so one place past its length still covers a space
    // directly after the last kept character. If "Scan of the table" elides to "Scan of t…", the
    // search starts at index 10, finds the space at 7 and gives "Scan of…".
    qsizetype end = std::min(text.size(), plain.size() + 1);
    // Stopping at 0 as well as at -1 keeps a leading space from giving an empty head. It also
    // keeps the next start position from becoming -1, which lastIndexOf takes as the last
    // character, so the search would begin again from the end.
    while ((end = text.lastIndexOf(u' ', end - 1)) > 0) {
        const QString head = text.left(end) + ellipsis;
        if (metrics.horizontalAdvance(head) <= room) return head;
    }
    return metrics.elidedText(text, Qt::ElideRight, room);
}

// "7,368,556 of 7,368,560 (100%)" loses its share, then its estimate, before any digit of a
// count is cut.
QString PlanDiagramCanvas::fittedRows(const QString& text, const QFontMetricsF& metrics, double room) {
    if (metrics.horizontalAdvance(text) <= room) return text;
    const qsizetype share = text.lastIndexOf(u" ("_s);
    // The shortened forms get no ellipsis, because what is left is a complete number or pair of
    // numbers. The test for a position above 0 keeps a text that begins with the separator from
    // being cut to nothing.
    if (share > 0 && metrics.horizontalAdvance(text.left(share)) <= room) return text.left(share);
    const qsizetype of = text.indexOf(u" of "_s);
    if (of > 0 && metrics.horizontalAdvance(text.left(of)) <= room) return text.left(of);
    return wordElided(text, metrics, room);
}

// Texts are elided and laid out once per statement, so a zoom step only rescales them.
PlanDiagramCanvas::Card PlanDiagramCanvas::cardFor(const PlanDiagram::Node& node,
                                                   const PlanDiagramText::Box& box) const {
    // Positions are stored in diagram units and measured with the zoom 1 fonts, so nothing in a
    // card depends on m_zoom. The fonts in m_fonts must be in place before this runs; layOut sees
    // to that.
    const QRectF f = node.frame;
    Card card;
    enum class Cut { middle, words, rows };
    auto add = [&](const QString& text, double top, double height, int font, int colour,
                   Cut cut = Cut::words) {
        const QFont& qfont = m_fonts[size_t(font)];
        const QFontMetricsF metrics(qfont);
        // Six units stay free on each side of the text.
        const double room = f.width() - 12;
        const QString shown = cut == Cut::middle ? metrics.elidedText(text, Qt::ElideMiddle, room)
                              : cut == Cut::rows ? fittedRows(text, metrics, room)
                                                 : wordElided(text, metrics, room);
        QStaticText staticText(shown);
        staticText.setTextFormat(Qt::PlainText);
        staticText.setPerformanceHint(QStaticText::AggressiveCaching);
        staticText.prepare(QTransform(), qfont);
        const double width = metrics.horizontalAdvance(shown);
        // The text is centred by its measured width. In a frame starting at 100 and 200 wide, a
        // text of 60 starts at 100 + 6 + (188 - 60) / 2 = 170 and ends at 230, evenly around the
        // middle at 200.
        const QRectF rect(f.left() + 6 + (f.width() - 12 - width) / 2, top + (height - metrics.height()) / 2,
                          width, metrics.height());
        card.lines.push_back({staticText, rect, font, colour});
    };
    add(box.name, f.top() + 32, 14.5, nameFont, labelColour, Cut::middle);
    double y = f.top() + 45.5;
    // Only a text that is present moves y on, so missing ones leave no gap. With just a logical
    // name and a row count, the first sits 45.5 units below the top and the second at 58.5,
    // leaving y at 71.5.
    auto middle = [&](const std::optional<QString>& text, int font, int colour, Cut cut) {
        if (!text) return;
        add(*text, y, 14, font, colour, cut);
        y += 13;
    };
    // Names keep both ends; counts and sentences are never cut inside a number.
    middle(box.logical, regularFont, secondaryColour, Cut::middle);
    middle(box.object, regularFont, secondaryColour, Cut::middle);
    middle(box.cost, regularFont, labelColour, Cut::words);
    middle(box.rows, box.rowsAreOff ? semiboldFont : regularFont, box.rowsAreOff ? redColour : labelColour,
           Cut::rows);
    middle(box.elapsed, regularFont, secondaryColour, Cut::words);
    // The summary normally sits at the bottom, but never above the end of the middle lines. With
    // all five present y is 110.5 below the top; in a card 120 high the bottom position would be
    // 103, so the summary moves down to 110.5 instead of covering the last line.
    add(box.summary, std::max(y, f.bottom() - 17), 13.5, summaryFont, tertiaryColour);
    if (m_shape) {
        if (const auto step = m_shape->steps->step(node.id)) {
            const QFont& pill = m_fonts[pillFont];
            QStaticText text(QString::number(*step));
            text.setTextFormat(Qt::PlainText);
            text.prepare(QTransform(), pill);
            card.step = text;
            // The pill is drawn 17 high, so the minimum width of 17 makes a short number's pill a
            // circle, and longer numbers widen it.
            card.stepWidth = std::max(QFontMetricsF(pill).horizontalAdvance(text.text()) + 7, 17.0);
        }
    }
    return card;
}

void PlanDiagramCanvas::setScroller(PlanScroller* scroller) {
    if (scroller == m_scroller) return;
    m_scroller = scroller;
    // Attached here and again on each change of parent, since the canvas can be given its scroller
    // before it is placed in a scroll area.
    if (m_scroller) m_scroller->attach(enclosingScrollArea());
}

QScrollArea* PlanDiagramCanvas::enclosingScrollArea() const {
    // The search climbs through all ancestors because a scroll area's content is a child of its
    // viewport, not of the area itself. The nearest area wins.
    for (QWidget* w = parentWidget(); w; w = w->parentWidget())
        if (auto* area = qobject_cast<QScrollArea*>(w)) return area;
    return nullptr;
}

QSize PlanDiagramCanvas::sizeHint() const {
    return m_shape ? (m_shape->diagram.size * m_zoom).toSize() : QSize(0, 0);
}

// Takes a position in widget pixels: at zoom 0.5 a click at (100, 40) looks for a node at (200,
// 80) in the diagram.
std::optional<qint64> PlanDiagramCanvas::nodeID(QPointF viewPoint) const {
    if (!m_shape) return std::nullopt;
    if (const auto node = m_shape->diagram.node(viewPoint / m_zoom)) return node->id;
    return std::nullopt;
}

// A click beside the cards reports nothing, so it does not clear the selection. The highlight
// follows only once setPlan is given the new id.
void PlanDiagramCanvas::select(QPointF viewPoint) {
    if (const auto id = nodeID(viewPoint); id && m_onSelect) m_onSelect(*id);
}

std::array<QRectF, 3> PlanDiagramCanvas::edgeRects(const PlanDiagram::Edge& edge) const {
    const double m = (edge.start.x() + edge.end.x()) / 2;
    const QPointF route[4] = {edge.start, {m, edge.start.y()}, {m, edge.end.y()}, edge.end};
    // Thin arrows get a band of at least 8 units, so that the pointer can hit them. A width of 2
    // would give 3 to each side and is raised to 4; a width of 8 gives 6. paintEvent uses the same
    // rectangles to decide which arrows touch the visible part.
    const double grow = std::max(PlanDiagramText::arrowWidth(edge.rows) / 2 + 2, 4.0);
    std::array<QRectF, 3> rects;
    for (int i = 0; i < 3; ++i) {
        const QPointF a = route[i], b = route[i + 1];
        rects[size_t(i)] = QRectF(std::min(a.x(), b.x()), std::min(a.y(), b.y()), std::abs(b.x() - a.x()),
                                  std::abs(b.y() - a.y()))
                               .adjusted(-grow, -grow, grow, grow);
    }
    return rects;
}

// Takes a point already in diagram units and needs m_shape set; tooltip does both. A badge area
// without a tip does not count as a hit, so the card beneath it answers instead.
std::optional<QString> PlanDiagramCanvas::badgeTip(QPointF p) const {
    for (const PlanDiagram::Node& node : m_shape->diagram.nodes)
        if (badgeRect(node.frame).contains(p) && m_badgeTips.contains(node.id))
            return m_badgeTips.value(node.id);
    return std::nullopt;
}

std::optional<QString> PlanDiagramCanvas::tooltip(QPointF viewPoint) const {
    if (!m_shape || !m_statement) return std::nullopt;
    const QPointF p = viewPoint / m_zoom;
    // The badge is asked first because it lies inside its card's frame, and the card's own tooltip
    // would otherwise hide it.
    if (auto tip = badgeTip(p)) return tip;
    for (const PlanDiagram::Node& node : m_shape->diagram.nodes)
        if (node.frame.contains(p)) {
            if (const PlanNode* operatorNode = nodeOf(node.id))
                return PlanDiagramText::nodeTooltip(*operatorNode, *m_statement, *m_shape->steps);
            // A card hides what runs behind it: once the point is inside one, this loop looks no
            // further.
            break;
        }
    // The first segment of any arrow wins over the second of another.
    for (size_t segment = 0; segment < 3; ++segment)
        for (const PlanDiagram::Edge& edge : m_shape->diagram.edges) {
            const PlanNode* child = nodeOf(edge.child);
            const PlanNode* parent = nodeOf(edge.parent);
            if (child && parent && edgeRects(edge)[segment].contains(p))
                return PlanDiagramText::arrowTooltip(*child, *parent, *m_shape->steps);
        }
    return std::nullopt;
}

// The area a tooltip stays up for: the card, badge or arrow segment under the point.
QRectF PlanDiagramCanvas::tooltipRect(QPointF viewPoint) const {
    if (!m_shape) return {};
    const QPointF p = viewPoint / m_zoom;
    // Diagram rectangles are turned back into widget pixels, since that is what showText expects:
    // at zoom 2 a card at (10, 20) of 100 by 50 becomes (20, 40) of 200 by 100. The tests below
    // keep the order of tooltip, badge then card then arrow, so that the area belongs to the text
    // on show.
    auto scaled = [this](const QRectF& r) { return QRectF(r.topLeft() * m_zoom, r.size() * m_zoom); };
    for (const PlanDiagram::Node& node : m_shape->diagram.nodes)
        if (badgeRect(node.frame).contains(p) && m_badgeTips.contains(node.id))
            return scaled(badgeRect(node.frame));
    if (const auto node = m_shape->diagram.node(p)) return scaled(node->frame);
    for (size_t segment = 0; segment < 3; ++segment)
        for (const PlanDiagram::Edge& edge : m_shape->diagram.edges)
            if (edgeRects(edge)[segment].contains(p)) return scaled(edgeRects(edge)[segment]);
    return {};
}

// Returns false and leaves the clipboard as it was when nothing is selected or when the selected
// id has no operator in the current plan.
bool PlanDiagramCanvas::copySelection(QClipboard* clipboard) const {
    if (!m_selected || !m_statement || !m_shape) return false;
    const PlanNode* node = nodeOf(*m_selected);
    if (!node) return false;
    clipboard->setText(PlanDiagramText::copyText(*node, *m_statement, *m_shape->steps));
    return true;
}

bool PlanDiagramCanvas::event(QEvent* event) {
    switch (event->type()) {
    case QEvent::ToolTip: {
        auto* help = static_cast<QHelpEvent*>(event);
        if (const auto text = tooltip(help->pos()))
            QToolTip::showText(help->globalPos(), *text, this, tooltipRect(help->pos()).toAlignedRect());
        else
            QToolTip::hideText();
        return true;
    }
    case QEvent::ShortcutOverride:
        // The zoom chords belong to the focused canvas before any window shortcut, and so does
        // Ctrl+C while an operator is selected: the window's Copy item has the same chord, and two
        // shortcuts on one chord run neither.
        if (zoomChord(static_cast<QKeyEvent*>(event)) ||
            (m_copy->isEnabled() && static_cast<QKeyEvent*>(event)->matches(QKeySequence::Copy))) {
            // Accepting the override makes Qt deliver the chord as an ordinary key press instead
            // of running a shortcut. The work itself is then done in keyPressEvent, which
            // therefore has to know the same chords.
            event->accept();
            return true;
        }
        break;
    case QEvent::NativeGesture: {
        auto* gesture = static_cast<QNativeGestureEvent*>(event);
        if (gesture->gestureType() == Qt::ZoomNativeGesture) {
            if (const auto command = zoomCommand(gesture->value()); command && m_onZoom) m_onZoom(*command);
            return true;
        }
        break;
    }
    case QEvent::PaletteChange:
        update();
        break;
    case QEvent::ParentChange:
        if (m_scroller) m_scroller->attach(enclosingScrollArea());
        break;
    default:
        break;
    }
    return QWidget::event(event);
}

// Shift is ignored because many keyboards need it to type a plus, and the keypad flag so that the
// number pad's keys work too. Any other extra modifier makes the comparison fail, so Ctrl+Alt+Plus
// is no zoom chord.
std::optional<PlanDiagramCanvas::ZoomCommand> PlanDiagramCanvas::zoomChord(const QKeyEvent* event) const {
    if (event->nativeModifiers() & capsLockMask) return std::nullopt;
    const Qt::KeyboardModifiers m = event->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier);
    if (m == Qt::ControlModifier && (event->key() == Qt::Key_Equal || event->key() == Qt::Key_Plus))
        return ZoomCommand{ZoomCommand::Kind::zoomIn, 1, std::nullopt};
    if (m == Qt::ControlModifier && event->key() == Qt::Key_Minus)
        return ZoomCommand{ZoomCommand::Kind::zoomOut, 1, std::nullopt};
    if (m == (Qt::ControlModifier | Qt::AltModifier) && event->key() == Qt::Key_0)
        return ZoomCommand{ZoomCommand::Kind::fit, 1, std::nullopt};
    return std::nullopt;
}

// Cursors form a stack because two reasons can overlap: space shows the open hand, a drag begun
// meanwhile puts the closed hand on top, and ending the drag brings the open hand back. Each push
// needs exactly one pop.
void PlanDiagramCanvas::pushCursor(Qt::CursorShape shape) {
    m_cursors.push_back(shape);
    setCursor(shape);
}

void PlanDiagramCanvas::popCursor() {
    if (!m_cursors.empty()) m_cursors.pop_back();
    if (m_cursors.empty())
        unsetCursor();
    else
        setCursor(m_cursors.back());
}

void PlanDiagramCanvas::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
    setFocus(Qt::MouseFocusReason);
    // With space held a press pans even when it lands on a card; without it, only a press beside
    // the cards starts a pan.
    if (!m_spaceHeld && nodeID(event->position())) {
        select(event->position());
        return;
    }
    // The position is kept in global coordinates because panning moves the canvas under the
    // pointer, which would shift local coordinates along with it.
    m_panFrom = event->globalPosition();
    pushCursor(Qt::ClosedHandCursor);
}

void PlanDiagramCanvas::mouseMoveEvent(QMouseEvent* event) {
    QScrollArea* area = enclosingScrollArea();
    if (!m_panFrom || !area) return;
    const QPointF d = event->globalPosition() - *m_panFrom;
    // The start moves along with each event, so every delta covers only the step since the last
    // one and is applied to the scroll position as it is now.
    m_panFrom = event->globalPosition();
    const QPointF origin(area->horizontalScrollBar()->value(), area->verticalScrollBar()->value());
    // Qt's y grows downward: hand the arithmetic an upward delta in a flipped view.
    panTo(PlanPan::dragged(origin, QSizeF(d.x(), -d.y()), true));
}

void PlanDiagramCanvas::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QWidget::mouseReleaseEvent(event);
    // A click that selected a card never set m_panFrom, so it must not pop a cursor that belongs
    // to the space key.
    if (m_panFrom) popCursor();
    m_panFrom.reset();
}

void PlanDiagramCanvas::wheelEvent(QWheelEvent* event) {
    if (event->modifiers() & Qt::ControlModifier) {
        // Qt reports 120 for one notch of a common wheel. One notch up scales by 1.25, one down by
        // 0.8, and a half step of 60 by about 1.118, so fine steps add up to the same zoom as
        // whole ones.
        const double steps = event->angleDelta().y() / 120.0;
        if (steps != 0 && m_onZoom)
            m_onZoom(ZoomCommand{ZoomCommand::Kind::scale, std::pow(1.25, steps), event->position()});
        event->accept();
        return;
    }
    event->ignore(); // the scroll area scrolls
}

void PlanDiagramCanvas::panTo(QPointF target) {
    QScrollArea* area = enclosingScrollArea();
    // A scroller attached to this same area does the scrolling. Otherwise the scroll bars are set
    // directly, with the target clamped first and rounded because they hold whole numbers.
    if (m_scroller && m_scroller->scrollArea() == area) {
        m_scroller->scrollTo(target);
        return;
    }
    if (!area || !area->widget()) return;
    QScrollBar* h = area->horizontalScrollBar();
    QScrollBar* v = area->verticalScrollBar();
    const QPointF origin(h->value(), v->value());
    const QPointF to = PlanPan::clamped(target, area->widget()->size(), area->viewport()->size(), origin);
    if (to == origin) return;
    h->setValue(qRound(to.x()));
    v->setValue(qRound(to.y()));
}

// True means that the command is one the canvas handles, not that anything was copied: the result
// of copySelection is dropped.
bool PlanDiagramCanvas::performEdit(EditCommand command) {
    if (command != EditCommand::copy) return false;
    copySelection(QGuiApplication::clipboard());
    return true;
}

void PlanDiagramCanvas::keyPressEvent(QKeyEvent* event) {
    // Chords are tested before the modifier check further down, which hands every key pressed with
    // Ctrl or Alt to the base class.
    if (const auto chord = zoomChord(event)) {
        if (m_onZoom) m_onZoom(*chord);
        return;
    }
    if (event->matches(QKeySequence::Copy)) {
        copySelection(QGuiApplication::clipboard());
        return;
    }
    QScrollArea* area = enclosingScrollArea();
    // The keypad flag is let through because arrow keys can carry it. Without a scroll area there
    // is nothing to pan, so the key goes to the base class.
    if ((event->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier || !area)
        return QWidget::keyPressEvent(event);
    const QPointF o(area->horizontalScrollBar()->value(), area->verticalScrollBar()->value());
    switch (event->key()) {
    case Qt::Key_Space:
        // A held key repeats its press event; the flag lets only the first one push a cursor, to
        // match the single pop on release.
        if (!m_spaceHeld) {
            m_spaceHeld = true;
            pushCursor(Qt::OpenHandCursor);
        }
        return;
    case Qt::Key_Up:
        return panTo({o.x(), o.y() - arrowStep});
    case Qt::Key_Down:
        return panTo({o.x(), o.y() + arrowStep});
    case Qt::Key_Left:
        return panTo({o.x() - arrowStep, o.y()});
    case Qt::Key_Right:
        return panTo({o.x() + arrowStep, o.y()});
    default:
        return QWidget::keyPressEvent(event);
    }
}

void PlanDiagramCanvas::keyReleaseEvent(QKeyEvent* event) {
    if (event->key() != Qt::Key_Space) return QWidget::keyReleaseEvent(event);
    // Auto-repeat can send releases too while the key is still down, and acting on those would end
    // the pan mode early.
    if (event->isAutoRepeat()) return;
    if (m_spaceHeld) popCursor();
    m_spaceHeld = false;
}

void PlanDiagramCanvas::focusOutEvent(QFocusEvent* event) {
    // After the focus is gone the release of the space key goes to another widget. Without this
    // reset the hand cursor would remain, and clicks on cards would go on panning instead of
    // selecting.
    if (m_spaceHeld) popCursor();
    m_spaceHeld = false;
    QWidget::focusOutEvent(event);
}

void PlanDiagramCanvas::contextMenuEvent(QContextMenuEvent* event) {
    // popup returns at once, so the menu has to outlive this call and deletes itself on closing.
    // The copy action belongs to the canvas and stays.
    auto* menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->addAction(m_copy);
    menu->popup(event->globalPos());
}

namespace {

// An arrow's shaft: from the input's box across, down or up beside it, and across to the head.
std::array<QPointF, 4> arrowShaft(const PlanDiagram::Edge& edge) {
    const double w = PlanDiagramText::arrowWidth(edge.rows);
    const double m = (edge.start.x() + edge.end.x()) / 2;
    // The head's length: a width of 2 gives the minimum of 7, a width of 6 gives 10. drawArrow
    // computes the same value for the head it fills, and the two must agree. The shaft stops at
    // the head's base, so the translucent shaft and head do not overlap and a wide shaft does not
    // show beside the tip.
    const double h = std::max(w + 4, 7.0);
    return {edge.start, QPointF(m, edge.start.y()), QPointF(m, edge.end.y()),
            QPointF(edge.end.x() + h, edge.end.y())};
}

} // namespace

void PlanDiagramCanvas::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    const QRectF dirty = QRectF(event->rect()).intersected(rect());
    painter.fillRect(dirty, palette().color(QPalette::Base));
    if (!m_shape || m_zoom <= 0) return;
    painter.setRenderHint(QPainter::Antialiasing);
    painter.scale(m_zoom, m_zoom);
    // The dirty area in diagram units: 400 by 300 pixels at zoom 0.5 cover 800 by 600 units. The
    // early return above guarantees that the zoom divided by here is positive.
    const QRectF visible(dirty.topLeft() / m_zoom, dirty.size() / m_zoom);
    struct Shown {
        PlanDiagram::Edge edge; // made as it is read: the diagram keeps no arrow
        std::array<QPointF, 4> shaft;
        double width;
        bool held;
    };
    std::vector<Shown> arrows;
    // The shafts held to the visible part and a pen's width around it: their segments run straight
    // across or down, so what shows is the same. An operator with thousands of inputs has as many
    // shafts running the plan's whole height; stroked in full, each would take the time of the
    // plan's whole height.
    std::map<std::array<double, 8>, std::vector<double>> heldWidths;
    constexpr double widest = 12;
    // The margin is 26 units on each side. A pen of 12 reaches 6 units from its line, so a segment
    // moved onto this border still stays 20 units away from the visible part.
    const QRectF near = visible.adjusted(-2 * widest - 2, -2 * widest - 2, 2 * widest + 2, 2 * widest + 2);
    for (const PlanDiagram::Edge& edge : m_shape->diagram.edges) {
        const auto rects = edgeRects(edge);
        if (!rects[0].united(rects[1]).united(rects[2]).intersects(visible)) continue;
        const double w = PlanDiagramText::arrowWidth(edge.rows);
        const std::array<QPointF, 4> full = arrowShaft(edge);
        std::array<QPointF, 4> shaft;
        // Each coordinate is clamped on its own, and corners that share one still share it
        // afterwards, so the segments stay straight across or down. If the area spans 100 to 900
        // in height, a shaft running from 50 to 5000 is drawn from 100 to 900.
        for (size_t i = 0; i < 4; ++i)
            shaft[i] = QPointF(std::clamp(full[i].x(), near.left(), near.right()),
                               std::clamp(full[i].y(), near.top(), near.bottom()));
        const bool held = shaft != full;
        // The key is made of the first three clamped corners and the true tip, because the head is
        // drawn at the true tip. The fourth corner is left out since it depends on the width, and
        // arrows of different widths along one line have to share a key.
        if (held)
            heldWidths[{shaft[0].x(), shaft[0].y(), shaft[1].x(), shaft[1].y(), shaft[2].x(), shaft[2].y(),
                        edge.end.x(), edge.end.y()}]
                .push_back(w);
        arrows.push_back({edge, shaft, w, held});
    }
    // Held, the shafts of many inputs run along one line. A translucent stroke drawn over itself a
    // dozen times leaves its pixels full, and a narrower one to the same head falls inside a wider
    // (its head too): of each such line only the widest few are drawn. Those of one width are the
    // same stroke: it is drawn once, as opaque as its copies over each other would leave it (each
    // antialiased stroke of a shaft running the view's height takes the better part of a
    // millisecond).
    constexpr size_t coveringDraws = 16;
    struct Cut {
        double width;
        size_t ties;
    };
    std::map<std::array<double, 8>, Cut> cuts;
    for (auto& [key, widths] : heldWidths) {
        if (widths.size() <= coveringDraws) continue;
        // Sorting far enough in descending order puts the sixteenth widest at index 15. With ten
        // arrows of width 6 and ten of width 3, the cut is 3, ten are wider, and six ties remain:
        // all the wide ones and six of the narrow ones count.
        std::nth_element(widths.begin(), widths.begin() + (coveringDraws - 1), widths.end(),
                         std::greater<>());
        const double cut = widths[coveringDraws - 1];
        const size_t wider =
            size_t(std::count_if(widths.begin(), widths.end(), [cut](double w) { return w > cut; }));
        cuts[key] = {cut, coveringDraws - std::min(wider, coveringDraws)};
    }
    struct Drawn {
        // Points into arrows, which is complete by now and must not grow again while drawn is in
        // use.
        const Shown* arrow;
        int overlays;
    };
    std::vector<Drawn> drawn;
    drawn.reserve(arrows.size());
    // Per held line and width, where its one stroke is in `drawn`.
    std::map<std::pair<std::array<double, 8>, double>, size_t> strokes;
    for (const Shown& a : arrows) {
        if (!a.held) {
            drawn.push_back({&a, 1});
            continue;
        }
        // This key must be put together in the same order as the one used when the widths were
        // collected, or the cut for this line would not be found.
        const std::array<double, 8> key{a.shaft[0].x(), a.shaft[0].y(), a.shaft[1].x(), a.shaft[1].y(),
                                        a.shaft[2].x(), a.shaft[2].y(), a.edge.end.x(), a.edge.end.y()};
        if (!cuts.empty()) {
            const auto found = cuts.find(key);
            if (found != cuts.end()) {
                if (a.width < found->second.width) continue;
                if (a.width == found->second.width) {
                    // Arrows exactly as wide as the cut use up the remaining places in diagram
                    // order, and the rest are skipped. Comparing the doubles for equality works
                    // because the cut is a copy of one of these widths.
                    if (found->second.ties == 0) continue;
                    --found->second.ties;
                }
            }
        }
        // The size of drawn before the push is the index the new stroke will get. Later arrows of
        // the same line and width find that index and only raise its overlay count, so sixteen
        // equal ones end as one stroke with 16 overlays.
        const auto [stroke, first] = strokes.try_emplace({key, a.width}, drawn.size());
        if (first)
            drawn.push_back({&a, 1});
        else
            ++drawn[stroke->second].overlays;
    }
    // Arrows are painted before the cards, so that the cards cover any line passing behind them.
    for (const Drawn& d : drawn)
        drawArrow(painter, d.arrow->edge, d.arrow->shaft, d.overlays);
    for (const PlanDiagram::Node& node : m_shape->diagram.nodesIn(visible))
        drawCard(painter, node);
}

void PlanDiagramCanvas::drawArrow(QPainter& painter, const PlanDiagram::Edge& edge,
                                  const std::array<QPointF, 4>& corners, int overlays) const {
    const double w = PlanDiagramText::arrowWidth(edge.rows);
    const QPointF t = edge.end;
    const double h = std::max(w + 4, 7.0);
    // For a colour with alpha 0.55, two overlays give 1 - 0.45 * 0.45 = 0.7975, and sixteen are
    // practically opaque.
    QColor colour = withAlpha(ExplorerColors::secondary(palette()), 0.55);
    // Each copy lets through what the ones below it let through, times what it lets through.
    if (overlays > 1) colour.setAlphaF(float(1 - std::pow(1 - double(colour.alphaF()), overlays)));
    QPainterPath shaft(corners[0]);
    shaft.lineTo(corners[1]);
    shaft.lineTo(corners[2]);
    shaft.lineTo(corners[3]);
    // The flat cap ends the shaft exactly at its last corner, where the head begins; a longer cap
    // would darken the overlap.
    painter.setPen(QPen(colour, w, Qt::SolidLine, Qt::FlatCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(shaft);
    // The tip lies at the edge's end and the base to the right of it. For a width of 2 the head is
    // 7 long and 9 high, 4.5 to each side of the line.
    QPainterPath head(t);
    head.lineTo(t.x() + h, t.y() - h / 2 - w / 2);
    head.lineTo(t.x() + h, t.y() + h / 2 + w / 2);
    head.closeSubpath();
    painter.fillPath(head, colour);
}

void PlanDiagramCanvas::drawCard(QPainter& painter, const PlanDiagram::Node& node) const {
    const PlanNode* operatorNode = nodeOf(node.id);
    // cardOf has to run before the severity is read, because it is what puts the explanation for
    // this node into m_explanations.
    const Card* card = operatorNode ? cardOf(node) : nullptr;
    if (!card) return;
    const QPalette& pal = palette();
    const QRectF f = node.frame;
    const auto explanation = m_explanations.constFind(node.id);
    const auto severity =
        explanation == m_explanations.cend() ? NodeExplanation::Severity::neutral : explanation->severity;
    const bool selected = m_selected == node.id;

    QPainterPath outline;
    outline.addRoundedRect(f.adjusted(1, 1, -1, -1), 7, 7);
    painter.fillPath(outline, pal.color(QPalette::Button));
    if (selected) painter.fillPath(outline, withAlpha(pal.color(QPalette::Highlight), 0.14));
    // One outline is chosen by rank: selection first, then a problem, then a notice. A selected
    // card therefore shows the highlight colour whatever its severity.
    QPen pen(pal.color(QPalette::Mid), 1);
    if (selected)
        pen = QPen(pal.color(QPalette::Highlight), 2.5);
    else if (severity == NodeExplanation::Severity::problem)
        pen = QPen(withAlpha(ExplorerColors::hue(ExplorerColors::Hue::red, pal), 0.7), 1.8);
    else if (severity == NodeExplanation::Severity::notice)
        // Never colour alone: a notice is also dashed.
        pen = QPen(withAlpha(ExplorerColors::hue(ExplorerColors::Hue::orange, pal), 0.5), 1.2, Qt::DashLine);
    painter.strokePath(outline, pen);

    // Device pixels per diagram unit: a screen ratio of 2 at zoom 1.5 gives 3. Passing it to the
    // icon code lets symbols be made for the size they finally have on screen, rather than
    // stretched by the painter.
    const double ratio = devicePixelRatioF() * m_zoom;
    auto mark = [&](const QString& symbol, const QColor& colour, double size, QPointF centre) {
        const QRectF target(centre.x() - size / 2, centre.y() - size / 2, size, size);
        painter.drawPixmap(target, ExplorerIcons::tinted(symbol, colour, qRound(size), ratio), QRectF());
    };
    mark(PlanLabels::symbol(*operatorNode), pal.color(QPalette::Text), 20, {f.center().x(), f.top() + 18});

    if (card->step) {
        const QRectF pill(f.left() + 5, f.top() + 5, card->stepWidth, 17);
        QPainterPath pillPath;
        pillPath.addRoundedRect(pill, 8.5, 8.5);
        painter.fillPath(pillPath, pal.color(QPalette::Highlight));
        painter.setFont(m_fonts[pillFont]);
        painter.setPen(Qt::white);
        const QSizeF size = card->step->size();
        painter.drawStaticText(
            QPointF(pill.center().x() - size.width() / 2, pill.center().y() - size.height() / 2),
            *card->step);
    }
    // The marks fill up from the right. A parallel operator's mark sits 13 units from the edge on
    // its own, and 30 units from it when a warning has taken the first place. Each mark is two
    // symbols on one centre, the black one drawn over the yellow.
    double x = f.right() - 13;
    const QColor yellow = ExplorerColors::hue(ExplorerColors::Hue::yellow, pal);
    if (!operatorNode->warnings.isEmpty()) {
        mark(u"exclamationmark.triangle.fill"_s, yellow, 12, {x, f.top() + 13});
        mark(u"exclamationmark"_s, Qt::black, 12, {x, f.top() + 13});
        x -= 17;
    }
    if (operatorNode->extras().isParallel) {
        mark(u"circle.fill"_s, yellow, 13, {x, f.top() + 13});
        mark(u"arrow.left.arrow.right"_s, Qt::black, 13, {x, f.top() + 13});
    }
    for (const Line& line : card->lines) {
        painter.setFont(m_fonts[size_t(line.font)]);
        painter.setPen(colourOf(line.colour, pal));
        painter.drawStaticText(line.rect.topLeft(), line.text);
    }
}

} // namespace orvek

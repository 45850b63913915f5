#include "OrvekUI/Diagrams/ERDiagramCanvas.h"

#include "OrvekUI/Diagrams/ERDiagramController.h"
#include "OrvekUI/Diagrams/ERLines.h"
#include "OrvekUI/Style/ExplorerColors.h"
#include "OrvekUI/Style/ExplorerIcons.h"
#include "OrvekUI/Style/Tint.h"

#include <QApplication>
#include <QBuffer>
#include <QFontDatabase>
#include <QImage>
#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>
#include <QRawFont>
#include <QStyle>
#include <QTextLayout>
#include <QThread>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <climits>
#include <cmath>
#include <mutex>

using namespace Qt::Literals::StringLiterals;

namespace orvek {
namespace {

// Font sizes are canvas points: one pixel at magnification 1, scaled by the painter.
QFont sized(QFont font, double size, const QWidget* widget, QFont::Weight weight = QFont::Normal) {
    font.setPointSizeF(size * 72.0 / std::max(1, widget->logicalDpiY()));
    font.setWeight(weight);
    font.setHintingPreference(QFont::PreferNoHinting);
    return font;
}

// Left and top edges inside, right and bottom outside.
bool holds(const QRectF& rect, QPointF p) {
    return rect.left() <= p.x() && p.x() < rect.right() && rect.top() <= p.y() && p.y() < rect.bottom();
}

// Where a relationship's line can draw (canvas points): its route's bounds with room for the marks at
// its ends. `points` is not empty.
QRectF lineReach(const std::vector<ERPoint>& points) {
    double left = points.front().x, right = left, top = points.front().y, bottom = top;
    for (const ERPoint& p : points) {
        left = std::min(left, p.x), right = std::max(right, p.x);
        top = std::min(top, p.y), bottom = std::max(bottom, p.y);
    }
    return QRectF(left - 20, top - 20, right - left + 40, bottom - top + 40);
}

QRectF rectOf(const ERRect& r) {
    return {r.x, r.y, r.width, r.height};
}

// Texts the plain drawing lays out differently from one shaped line.
bool reshapedWhenDrawn(const QString& text) {
    return std::any_of(text.cbegin(), text.cend(), [](QChar c) {
        return c == u'\n' || c == u'\r' || c == u'\t' || c == QChar::LineSeparator ||
               c == QChar::ParagraphSeparator;
    });
}

double exportFactor(double w, double h, double scale) {
    return std::min({scale, std::sqrt(ERDiagramCanvas::maxExportPixels / (w * h)),
                     ERDiagramCanvas::maxExportSide / w, ERDiagramCanvas::maxExportSide / h});
}

} // namespace

ERDiagramCanvas::ERDiagramCanvas(ERDiagramController* controller)
    : QWidget(controller)
    , m_controller(controller) {
    setFocusPolicy(Qt::ClickFocus);
    setPaintBands(std::min(QThread::idealThreadCount(), 4));
}

void ERDiagramCanvas::setPaintBands(int bands) {
    m_bands = std::max(1, bands);
    m_pool.setMaxThreadCount(std::max(1, m_bands - 1));
}

void ERDiagramCanvas::apply(const ERDiagramState& incoming) {
    ERDiagramState state = incoming;
    // A host update in the middle of a drag never moves the box being dragged.
    if (m_drag && m_state)
        if (const auto held = m_state->frames.constFind(m_drag->id); held != m_state->frames.cend())
            state.frames.insert(m_drag->id, *held);
    if (m_state && state == *m_state) return;
    if (!m_state || !(state.model == m_state->model)) m_texts.clear();
    const bool geometry = !m_state || !state.sameGeometry(*m_state);
    m_state = std::move(state);
    if (geometry && !m_drag) {
        rebuildRoutes();
        const ERSize content = ERLayout::contentSize(m_state->frames, m_metrics);
        const QSizeF visible = m_controller ? m_controller->visibleBounds().size() : QSizeF();
        const QSizeF size(std::max(content.width, visible.width()),
                          std::max(content.height, visible.height()));
        if (size != m_size) {
            m_size = size;
            if (m_controller) m_controller->canvasResized();
        }
    }
    update();
    setAccessibleName(u"ER diagram, "_s + QString::number(m_state->model.tables.size()) + u" tables, "_s +
                      QString::number(m_state->model.relationships.size()) + u" relationships"_s);
}

void ERDiagramCanvas::rebuildRoutes() {
    ++m_routeRebuilds;
    m_routes.clear();
    for (const ERRelationship& relationship : m_state->model.relationships)
        m_routes[relationship.id] =
            ERLayout::route(relationship, m_state->model, m_state->frames, m_state->expanded, m_metrics);
}

std::optional<QString> ERDiagramCanvas::tableID(QPointF point) const {
    if (!m_state) return std::nullopt;
    const auto& tables = m_state->model.tables;
    for (auto table = tables.rbegin(); table != tables.rend(); ++table) {
        const auto frame = m_state->frames.constFind(table->id);
        if (frame != m_state->frames.cend() && holds(rectOf(*frame), point)) return table->id;
    }
    return std::nullopt;
}

bool ERDiagramCanvas::isExpander(QPointF point, const QString& id) const {
    if (!m_state) return false;
    const auto table = m_state->model.table(id);
    const auto frame = m_state->frames.constFind(id);
    if (!table || frame == m_state->frames.cend() || !ERLayout::isCollapsible(*table, m_metrics))
        return false;
    const ERRows rows = ERLayout::rows(*table, m_state->expanded.contains(id), m_metrics);
    const double y0 = frame->y + m_metrics.headerHeight + m_metrics.rowHeight * double(rows.columns.size());
    return y0 <= point.y() && point.y() <= y0 + m_metrics.expanderHeight && frame->x <= point.x() &&
           point.x() <= frame->maxX();
}

std::optional<QString> ERDiagramCanvas::relationshipID(QPointF point) const {
    if (!m_state) return std::nullopt;
    for (const auto& [id, points] : m_routes)
        for (size_t i = 1; i < points.size(); ++i) {
            const QRectF segment =
                QRectF(QPointF(points[i - 1].x, points[i - 1].y), QPointF(points[i].x, points[i].y))
                    .normalized()
                    .adjusted(-4, -4, 4, 4);
            if (holds(segment, point)) return id;
        }
    return std::nullopt;
}

void ERDiagramCanvas::pushCursor(Qt::CursorShape shape) {
    m_cursors.push_back(shape);
    setCursor(shape);
}

void ERDiagramCanvas::popCursor() {
    if (!m_cursors.empty()) m_cursors.pop_back();
    if (m_cursors.empty())
        unsetCursor();
    else
        setCursor(m_cursors.back());
}

void ERDiagramCanvas::pressed(QPointF point, QPointF window, int clickCount) {
    setFocus(Qt::MouseFocusReason);
    if (const auto id = tableID(point); id && m_state && m_state->frames.contains(*id)) {
        if (clickCount == 2) {
            Q_EMIT tableDoubleClicked(*id);
            return;
        }
        if (isExpander(point, *id)) {
            Q_EMIT expandToggled(*id);
            return;
        }
        Q_EMIT selectionRequested(*id);
        const ERRect frame = m_state->frames.value(*id);
        m_drag = Drag{*id, point - QPointF(frame.x, frame.y), frame};
        return;
    }
    Q_EMIT selectionRequested(std::nullopt);
    m_panFrom = window;
    pushCursor(Qt::ClosedHandCursor);
}

void ERDiagramCanvas::dragged(QPointF point, QPointF window, QPointF viewportPoint) {
    if (m_drag && m_state) {
        const QPointF corner = point - m_drag->grab;
        const ERRect frame{std::max(corner.x(), 0.0), std::max(corner.y(), 0.0), m_drag->frame.width,
                           m_drag->frame.height};
        m_state->frames.insert(m_drag->id, frame);
        // Only the lines of the dragged table move.
        for (const ERRelationship& relationship : m_state->model.relationships)
            if (relationship.child == m_drag->id || relationship.parent == m_drag->id)
                m_routes[relationship.id] = ERLayout::route(relationship, m_state->model, m_state->frames,
                                                            m_state->expanded, m_metrics);
        if (m_controller) m_controller->autoscroll(viewportPoint);
        update();
        return;
    }
    if (!m_panFrom || !m_controller) return;
    const QPointF previous = *m_panFrom;
    m_panFrom = window;
    const double m = m_controller->zoom();
    const QRectF bounds = m_controller->visibleBounds();
    const double dx = (window.x() - previous.x()) / m;
    const double dy = (window.y() - previous.y()) / m; // Qt's y grows downward, as the canvas's does
    const double x = m_size.width() <= bounds.width()
                         ? bounds.x()
                         : std::min(m_size.width() - bounds.width(), std::max(bounds.x() - dx, 0.0));
    const double y = m_size.height() <= bounds.height()
                         ? bounds.y()
                         : std::min(m_size.height() - bounds.height(), std::max(bounds.y() - dy, 0.0));
    m_controller->scrollTo({x, y});
}

void ERDiagramCanvas::released() {
    if (m_panFrom) popCursor();
    m_panFrom.reset();
    if (m_drag && m_state) {
        const auto frame = m_state->frames.constFind(m_drag->id);
        if (frame != m_state->frames.cend() && *frame != m_drag->frame)
            Q_EMIT tableMoved(m_drag->id, ERPoint{frame->x, frame->y});
    }
    m_drag.reset();
}

void ERDiagramCanvas::moved(QPointF point) {
    // A line running under a box can't be hovered through the box.
    const std::optional<QString> hovered = tableID(point) ? std::nullopt : relationshipID(point);
    if (m_state ? hovered == m_state->hovered : !hovered) return;
    Q_EMIT hoverChanged(hovered);
}

void ERDiagramCanvas::left() {
    if (m_state && m_state->hovered) Q_EMIT hoverChanged(std::nullopt);
}

void ERDiagramCanvas::contextMenu(QPointF point, QPoint global) {
    const auto id = tableID(point);
    if (!id) return;
    Q_EMIT selectionRequested(*id);
    Q_EMIT tableMenuRequested(*id, global);
}

const QPixmap& ERDiagramCanvas::Look::mark(bool key) const {
    std::optional<QPixmap>& held = key ? keyMark : referenceMark;
    if (!held)
        held = ExplorerIcons::tinted(key ? u"key.fill"_s : u"arrow.up.right"_s, key ? keyHue : referenceHue,
                                     11, ratio);
    return *held;
}

ERDiagramCanvas::Look ERDiagramCanvas::look(const QPainter& painter, const QPalette& palette) const {
    Look out;
    out.base = QBrush(palette.color(QPalette::Base));
    out.button = QBrush(palette.color(QPalette::Button));
    out.accent = palette.color(QPalette::Highlight);
    out.headerTint = withAlpha(out.accent, 0.16);
    out.rowTint = withAlpha(out.accent, 0.22);
    out.outline = QPen(palette.color(QPalette::Mid), 1);
    out.selectedOutline = QPen(out.accent, 2);
    const QColor secondary = ExplorerColors::secondary(palette);
    out.line = QPen(withAlpha(secondary, 0.6), 1.2, Qt::SolidLine, Qt::FlatCap, Qt::RoundJoin);
    out.emphasisedLine = QPen(out.accent, 2.2, Qt::SolidLine, Qt::FlatCap, Qt::RoundJoin);
    // As QPainter::setPen(QColor) makes them.
    const auto ink = [](const QColor& colour) { return QPen(colour.isValid() ? colour : QColor(Qt::black)); };
    out.inks[0] = ink(palette.color(QPalette::Text));
    out.inks[1] = ink(secondary);
    out.inks[2] = ink(palette.color(QPalette::Link));
    out.keyHue = ExplorerColors::hue(ExplorerColors::Hue::yellow, palette);
    out.referenceHue = ExplorerColors::hue(ExplorerColors::Hue::blue, palette);
    out.fontKey = font().key();
    // The painter's scale is the same for every box of a paint.
    out.ratio = painter.device() ? painter.device()->devicePixelRatioF() * painter.transform().m11() : 1;
    return out;
}

void ERDiagramCanvas::paint(QPainter& painter, const QRectF& dirty, const QPalette& palette) const {
    painter.fillRect(dirty.intersected(QRectF(QPointF(0, 0), m_size)), palette.color(QPalette::Base));
    if (!m_state) return;
    painter.setRenderHint(QPainter::Antialiasing);
    const Look shared = look(painter, palette);
    const ERRelationship* emphasised = nullptr;
    for (const ERRelationship& relationship : m_state->model.relationships)
        if (m_state->hovered && relationship.id == *m_state->hovered) {
            emphasised = &relationship;
            break;
        }
    for (const ERRelationship& relationship : m_state->model.relationships) {
        if (m_state->hovered && relationship.id == *m_state->hovered) continue;
        const auto route = m_routes.find(relationship.id);
        if (route == m_routes.end() || route->second.empty()) continue;
        if (lineReach(route->second).intersects(dirty))
            ERLines::draw(painter, relationship, route->second, shared.line, shared.base, shared.ratio);
    }
    for (const ERTable& table : m_state->model.tables) {
        const auto frame = m_state->frames.constFind(table.id);
        if (frame != m_state->frames.cend() && rectOf(*frame).adjusted(-2, -2, 2, 2).intersects(dirty))
            drawTable(painter, table, *frame, shared);
    }
    if (emphasised)
        if (const auto route = m_routes.find(emphasised->id); route != m_routes.end())
            ERLines::draw(painter, *emphasised, route->second, shared.emphasisedLine, shared.base,
                          shared.ratio);
}

// The fonts a band drawn off the GUI thread draws its glyphs in. A font engine's glyph caches are
// not locked, and the shaped texts hold the GUI thread's engines: each band thread draws the same
// glyphs from its own engines of the same fonts, at the same sizes.
//
// The band threads make them one at a time: Qt's font lookup, run by several threads at once, now
// and then loses what one of them made. Sanitized test runs found a font's family list never freed
// in about one run in seventy while the bands made their fonts together, and in none of 800 since.
// Nothing else makes fonts off the GUI thread, which stays inside this paint until the bands end,
// so the canvas's own lock is enough. Once a thread has painted, making its fonts is a cache lookup.
class ERDiagramCanvas::ThreadFonts {
public:
    explicit ThreadFonts(std::mutex& making)
        : m_making(making) {}

    const QRawFont& operator()(const QRawFont& shaped) {
        for (const auto& [from, own] : m_fonts)
            if (from == shaped) return own;
        const std::lock_guard oneAtATime(m_making);
        // A font of this thread's own, so that its engine comes from this thread's font cache.
        QFont font(shaped.familyName());
        font.setStyleName(shaped.styleName());
        font.setWeight(QFont::Weight(shaped.weight()));
        font.setStyle(shaped.style());
        // As every font here is made: a shaped run's raw font does not carry its hinting.
        font.setHintingPreference(QFont::PreferNoHinting);
        font.setPixelSize(std::max(1, qRound(shaped.pixelSize())));
        QRawFont own = QRawFont::fromFont(font);
        if (own.pixelSize() != shaped.pixelSize()) own.setPixelSize(shaped.pixelSize());
        m_fonts.emplace_back(shaped, own);
        return m_fonts.back().second;
    }

private:
    std::mutex& m_making;
    std::vector<std::pair<QRawFont, QRawFont>> m_fonts;
};

void ERDiagramCanvas::paintView(QPainter& painter, const QRect& exposed, double zoom, QPointF origin,
                                const QPalette& palette) const {
    if (paintInBands(painter, exposed, zoom, origin, palette)) return;
    m_lastBands = 1;
    painter.scale(zoom, zoom);
    painter.translate(-origin);
    paint(painter, QRectF(QPointF(exposed.topLeft()) / zoom + origin, QSizeF(exposed.size()) / zoom),
          palette);
}

namespace {

// The device pixels a shape inside `rect` (device pixels) can change: antialiased fills touch the
// pixels they cover, and strokes under a pixel wide those whose centres lie within a pixel of the
// line; glyphs are placed to half a pixel. A little more is kept for rounding.
QRect touched(const QRectF& rect) {
    const QRectF grown = rect.adjusted(-0.75, -0.75, 0.75, 0.75);
    return QRect(QPoint(int(std::floor(grown.left())), int(std::floor(grown.top()))),
                 QPoint(int(std::ceil(grown.right())) - 1, int(std::ceil(grown.bottom())) - 1));
}

// Bands narrower than this cost more to set up than they save.
constexpr int minBandPixels = 64;
constexpr qint64 minBandedArea = 256 * 256;

} // namespace

bool ERDiagramCanvas::paintInBands(QPainter& painter, const QRect& exposed, double zoom, QPointF origin,
                                   const QPalette& palette) const {
    if (m_bands < 2 || !m_state || !painter.device()) return false;
    // Bands are placed on whole device pixels, so that each draws its part exactly as the whole.
    const double ratio = painter.device()->devicePixelRatioF();
    if (ratio != std::round(ratio) || ratio < 1) return false;
    // Bands are copied over the view, which is the same only when they are opaque.
    const QColor base = palette.color(QPalette::Base);
    if (base.alpha() != 255) return false;
    const qint64 area = qint64(exposed.width()) * exposed.height() * qint64(ratio * ratio);
    if (area < minBandedArea) return false;

    const QRectF dirty(QPointF(exposed.topLeft()) / zoom + origin, QSizeF(exposed.size()) / zoom);
    const auto toView = [&](const QRectF& r) {
        return QRectF((r.topLeft() - origin) * zoom, r.size() * zoom);
    };

    // What the serial paint would draw, in its order; texts are shaped here, on the GUI thread.
    // Viewport pixels to the device's, and canvas points to the device's: the bands draw in the
    // device's own pixels with the view's own transform, as rasterising curves and clips is exact
    // only to the last bit of where they lie, which a shifted origin would change.
    const QTransform toDevice = painter.deviceTransform();
    if (!toDevice.isAffine() || toDevice.type() > QTransform::TxScale) return false;
    painter.save();
    painter.scale(zoom, zoom);
    painter.translate(-origin);
    const QTransform canvasToDevice = painter.deviceTransform();
    Look shared = look(painter, palette);
    const ERRelationship* emphasised = nullptr;
    std::vector<DrawnLine> lines;
    lines.reserve(m_state->model.relationships.size());
    QRectF reach; // view pixels anything is drawn in
    for (const ERRelationship& relationship : m_state->model.relationships) {
        if (m_state->hovered && relationship.id == *m_state->hovered) {
            if (!emphasised) emphasised = &relationship;
            continue;
        }
        const auto route = m_routes.find(relationship.id);
        if (route == m_routes.end() || route->second.empty()) continue;
        const QRectF culled = lineReach(route->second);
        if (!culled.intersects(dirty)) continue;
        lines.push_back({&relationship, &route->second, culled});
        reach |= toView(culled);
    }
    std::vector<DrawnBox> boxes;
    boxes.reserve(m_state->model.tables.size());
    bool marks = false;
    for (const ERTable& table : m_state->model.tables) {
        const auto frame = m_state->frames.constFind(table.id);
        if (frame == m_state->frames.cend() || !rectOf(*frame).adjusted(-2, -2, 2, 2).intersects(dirty))
            continue;
        DrawnBox box{&table, *frame, ERLayout::rows(table, m_state->expanded.contains(table.id), m_metrics)};
        // A text drawn plainly is laid out again as it is drawn, with the GUI thread's fonts.
        if (!tableText(table, *frame, box.rows, painter.device(), shared.fontKey).ink) {
            painter.restore();
            return false;
        }
        marks = marks || std::any_of(box.rows.columns.cbegin(), box.rows.columns.cend(),
                                     [](const ERColumn& c) { return c.isPrimaryKey || c.isForeignKey; });
        reach |= toView(rectOf(*frame).adjusted(-2, -2, 2, 2));
        boxes.push_back(std::move(box));
    }
    painter.restore();
    // Taken once every box's texts are held: holding more moves the texts held before.
    for (DrawnBox& box : boxes) {
        box.text = &*m_texts.constFind(box.table->id);
        reach |= toView(box.text->ink->translated(box.frame.x, box.frame.y));
    }

    // Bands across the longer side of what is drawn, in whole pixels, cut between the boxes and the
    // ends of the lines: a clip or a curve cut by a band's edge can blend a level apart there.
    const QRect drawn =
        reach.isEmpty() ? QRect() : touched(reach).adjusted(-2, -2, 2, 2).intersected(exposed);
    const bool across = drawn.width() >= drawn.height();
    const int start = across ? drawn.left() : drawn.top();
    const int length = across ? drawn.width() : drawn.height();
    const int count = std::min(m_bands, length / minBandPixels);
    if (count < 2) return false;
    // A cut at pixel c lies between pixels c - 1 and c; these are the cuts no band may end at,
    // from the first to the last.
    std::vector<std::pair<int, int>> uncut;
    const auto keep = [&](const QRectF& canvasRect) {
        const QRect r = touched(toView(canvasRect));
        uncut.emplace_back(across ? r.left() + 1 : r.top() + 1, across ? r.right() : r.bottom());
    };
    for (const DrawnBox& box : boxes) {
        keep(rectOf(box.frame).adjusted(-2, -2, 2, 2));
        keep(box.text->ink->translated(box.frame.x, box.frame.y));
    }
    // A line may be cut only where it runs straight across the cut: not through its ends' marks
    // (a crow's foot, bars and a ring within 20 points of the end), its bends, or along it.
    for (const DrawnLine& line : lines) {
        const std::vector<ERPoint>& points = *line.points;
        for (const ERPoint& end : {points.front(), points.back()})
            keep(QRectF(end.x - 20, end.y - 20, 40, 40));
        for (size_t i = 1; i < points.size(); ++i) {
            const ERPoint a = points[i - 1], b = points[i];
            if (across ? a.y == b.y : a.x == b.x) {
                keep(QRectF(a.x - 3, a.y - 3, 6, 6));
                keep(QRectF(b.x - 3, b.y - 3, 6, 6));
            } else {
                keep(QRectF(QPointF(a.x, a.y), QPointF(b.x, b.y)).normalized().adjusted(-3, -3, 3, 3));
            }
        }
    }
    std::sort(uncut.begin(), uncut.end());
    std::vector<std::pair<int, int>> merged;
    for (const auto& u : uncut)
        if (!merged.empty() && u.first <= merged.back().second + 1)
            merged.back().second = std::max(merged.back().second, u.second);
        else
            merged.push_back(u);
    // A line a pixel or more wide is rasterised as a shape, whose pixel at the edge of a clip blends
    // a level apart from the same pixel inside it: such lines are drawn a few pixels past each cut,
    // which those pixels must be free too, and only the band's own pixels are kept.
    const int margin = shared.line.widthF() * shared.ratio < 1 ? 0 : 3;
    // The free cut nearest to each even split is taken.
    const auto isFree = [&](int c) {
        const auto next = std::lower_bound(merged.begin(), merged.end(), c - margin,
                                           [](const auto& u, int at) { return u.second < at; });
        return next == merged.end() || next->first > c + margin;
    };
    std::vector<int> cuts{start};
    for (int i = 1; i < count; ++i) {
        const int ideal = start + length * i / count, reachOut = length / count / 2;
        for (int d = 0; d <= reachOut; ++d) {
            const int c = isFree(ideal - d) ? ideal - d : isFree(ideal + d) ? ideal + d : -1;
            if (c >= 0) {
                if (c - cuts.back() >= minBandPixels / 2) cuts.push_back(c);
                break;
            }
        }
    }
    cuts.push_back(start + length);
    if (cuts.size() < 3) return false;
    std::vector<QRect> bands;
    for (size_t i = 0; i + 1 < cuts.size(); ++i) {
        const int from = cuts[i], to = cuts[i + 1];
        bands.push_back(across ? QRect(from, drawn.top(), to - from, drawn.height())
                               : QRect(drawn.left(), from, drawn.width(), to - from));
    }

    // Pixmaps belong to the GUI thread: the bands draw the marks' images, the same pixels.
    if (marks) {
        shared.keyImage = shared.mark(true).toImage();
        shared.referenceImage = shared.mark(false).toImage();
    }
    std::vector<QImage> images(bands.size());
    std::vector<QRect> deviceBands;
    for (const QRect& band : bands)
        deviceBands.push_back(toDevice.mapRect(QRectF(band)).toAlignedRect());
    const auto draw = [&](size_t i) {
        // Never past the exposed area, whose edges clip the unbanded drawing too.
        const QRect painted =
            (across ? bands[i].adjusted(-margin, 0, margin, 0) : bands[i].adjusted(0, -margin, 0, margin))
                .intersected(exposed);
        const QRect on = toDevice.mapRect(QRectF(painted)).toAlignedRect();
        // Only the painted pixels are touched: the rest of the image is never written or read.
        QImage image(on.right() + 1, on.bottom() + 1, QImage::Format_ARGB32_Premultiplied);
        if (image.isNull()) return;
        // The band is all the painter may change, as the exposed area is all the view's may.
        image.paintEngine()->setSystemClip(QRegion(on));
        QPainter p(&image);
        p.fillRect(on, base);
        p.setWorldTransform(canvasToDevice);
        p.setRenderHint(QPainter::Antialiasing);
        // Of what the whole paint draws, what reaches a little beyond the band: a shape touching the
        // band is drawn however it is culled.
        const QRectF within(QPointF(painted.topLeft() - QPoint(4, 4)) / zoom + origin,
                            QSizeF(painted.size() + QSize(8, 8)) / zoom);
        for (const DrawnLine& line : lines)
            if (line.reach.intersects(within))
                ERLines::draw(p, *line.relationship, *line.points, shared.line, shared.base, shared.ratio);
        ThreadFonts fonts(m_fontMaking);
        const bool gui = QThread::currentThread() == thread();
        for (const DrawnBox& box : boxes)
            if (rectOf(box.frame).adjusted(-2, -2, 2, 2).intersects(within)) {
                drawBox(p, *box.table, box.frame, box.rows, shared);
                drawTexts(p, *box.text, box.frame, shared, gui ? nullptr : &fonts);
            }
        p.end();
        images[i] = std::move(image);
    };
    std::vector<QFuture<void>> workers;
    for (size_t i = 1; i < bands.size(); ++i)
        workers.push_back(QtConcurrent::run(&m_pool, draw, i));
    draw(0);
    for (QFuture<void>& worker : workers)
        worker.waitForFinished();
    // Nothing is on the view yet: a band whose image could not be made leaves the view unbanded.
    if (std::any_of(images.cbegin(), images.cend(), [](const QImage& image) { return image.isNull(); }))
        return false;

    painter.save();
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    for (size_t i = 0; i < bands.size(); ++i)
        painter.drawImage(QRectF(bands[i]), images[i], QRectF(deviceBands[i]));
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter.scale(zoom, zoom);
    painter.translate(-origin);
    painter.setRenderHint(QPainter::Antialiasing);
    if (emphasised)
        if (const auto route = m_routes.find(emphasised->id); route != m_routes.end())
            ERLines::draw(painter, *emphasised, route->second, shared.emphasisedLine, shared.base,
                          shared.ratio);
    painter.restore();
    m_lastBands = int(bands.size());
    return true;
}

const ERDiagramCanvas::TableText& ERDiagramCanvas::tableText(const ERTable& table, const ERRect& box,
                                                             const ERRows& rows, const QPaintDevice* device,
                                                             const QString& fontKey) const {
    const bool expanded = m_state->expanded.contains(table.id);
    const int dpi = device ? device->logicalDpiY() : 0;
    TableText& held = m_texts[table.id];
    if (!held.texts.empty() && held.width == box.width && held.expanded == expanded && held.dpi == dpi &&
        held.font == fontKey)
        return held;

    const ERMetrics& m = m_metrics;
    const QRectF f(0, 0, box.width, box.height); // texts are placed from the box's top left
    TableText text{box.width, expanded, dpi, fontKey, {}, std::nullopt};
    // Laid out as drawText lays out one left- or right-aligned, top-aligned line in `rect`.
    const auto place = [&](const QString& value, const QFont& font, const QRectF& rect, bool right,
                           PlacedText::Ink ink) {
        PlacedText placed;
        placed.ink = ink;
        const int flags = (right ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignTop;
        if (reshapedWhenDrawn(value) || !device) {
            placed.plain = value, placed.font = font, placed.box = rect, placed.flags = flags;
        } else {
            QTextLayout layout(value, font, const_cast<QPaintDevice*>(device));
            QTextOption option(Qt::AlignLeft);
            option.setWrapMode(QTextOption::ManualWrap);
            layout.setTextOption(option);
            layout.beginLayout();
            QTextLine line = layout.createLine();
            if (line.isValid()) {
                line.setLineWidth(0x01000000);
                line.setPosition(QPointF(0, 0));
            }
            layout.endLayout();
            if (!line.isValid()) return;
            placed.at = QPointF(right ? rect.right() - line.naturalTextWidth() : rect.left(), rect.top());
            placed.glyphs = layout.glyphRuns();
        }
        text.texts.push_back(std::move(placed));
    };

    const QFont title = sized(font(), 11.5, this, QFont::DemiBold);
    const QFont name = sized(font(), 11, this);
    const QFont keyName = sized(font(), 11, this, QFont::DemiBold);
    const QFont type = sized(QFontDatabase::systemFont(QFontDatabase::FixedFont), 10, this);
    const QRectF titleRect(f.left() + m.padding, f.top() + 6, f.width() - 2 * m.padding, 16);
    place(QFontMetricsF(title).elidedText(table.displayName(), Qt::ElideRight, titleRect.width()), title,
          titleRect, false, PlacedText::Ink::label);
    const QFontMetricsF nameMetrics(name), keyMetrics(keyName), typeMetrics(type);
    for (size_t i = 0; i < rows.columns.size(); ++i) {
        const ERColumn& column = rows.columns[i];
        const double rowY = f.top() + m.headerHeight + m.rowHeight * double(i);
        const QString typeText = ERLayout::typeLabel(column);
        const QFont& nameFont = column.isPrimaryKey ? keyName : name;
        const QFontMetricsF& metrics = column.isPrimaryKey ? keyMetrics : nameMetrics;
        const double typeWidth =
            typeColumnWidth(f.width() - m.iconWidth - 2 * m.padding, metrics.horizontalAdvance(column.name),
                            typeMetrics.horizontalAdvance(typeText));
        const QRectF nameRect(f.left() + m.padding + m.iconWidth - 4, rowY + 2,
                              f.width() - typeWidth - m.iconWidth - 2 * m.padding, m.rowHeight);
        place(metrics.elidedText(column.name, Qt::ElideRight, nameRect.width()), nameFont, nameRect, false,
              PlacedText::Ink::label);
        const QRectF typeRect(f.right() - m.padding - typeWidth, rowY + 3, typeWidth, m.rowHeight);
        place(typeMetrics.elidedText(typeText, Qt::ElideLeft, typeRect.width()), type, typeRect, true,
              PlacedText::Ink::secondary);
    }
    if (ERLayout::isCollapsible(table, m)) {
        const QString more = rows.hidden > 0 ? u"\u25B8 "_s + QString::number(rows.hidden) +
                                                   u" more column"_s + (rows.hidden == 1 ? QString() : u"s"_s)
                                             : u"\u25B4 Keys only"_s;
        place(more, sized(font(), 10.5, this),
              QRectF(f.left() + m.padding,
                     f.top() + m.headerHeight + m.rowHeight * double(rows.columns.size()) + 2,
                     f.width() - 2 * m.padding, m.expanderHeight),
              false, PlacedText::Ink::link);
    }
    // Shaped glyphs stay inside their boxes' outlines; plain texts are not bounded here.
    if (std::all_of(text.texts.cbegin(), text.texts.cend(),
                    [](const PlacedText& t) { return t.plain.isNull(); })) {
        QRectF ink;
        for (const PlacedText& placed : text.texts)
            for (const QGlyphRun& run : placed.glyphs) {
                ink |= run.boundingRect().translated(placed.at);
                const QRawFont raw = run.rawFont();
                const QList<quint32> glyphs = run.glyphIndexes();
                const QList<QPointF> positions = run.positions();
                for (qsizetype i = 0; i < glyphs.size() && i < positions.size(); ++i)
                    ink |= raw.boundingRect(glyphs[i]).translated(placed.at + positions[i]);
            }
        text.ink = ink;
    }
    held = std::move(text);
    return held;
}

void ERDiagramCanvas::drawTable(QPainter& painter, const ERTable& table, const ERRect& box,
                                const Look& look) const {
    const ERRows rows = ERLayout::rows(table, m_state->expanded.contains(table.id), m_metrics);
    drawBox(painter, table, box, rows, look);
    // The texts lie inside their rows, clear of the tints and icons drawn above.
    drawTexts(painter, tableText(table, box, rows, painter.device(), look.fontKey), box, look);
}

void ERDiagramCanvas::drawTexts(QPainter& painter, const TableText& texts, const ERRect& box,
                                const Look& look, ThreadFonts* fonts) {
    const QPointF origin(box.x, box.y);
    for (const PlacedText& text : texts.texts) {
        painter.setPen(look.inks[int(text.ink)]);
        if (!text.plain.isNull()) {
            painter.setFont(text.font);
            painter.drawText(text.box.translated(origin), text.flags, text.plain);
            continue;
        }
        for (const QGlyphRun& run : text.glyphs) {
            if (!fonts) {
                painter.drawGlyphRun(origin + text.at, run);
                continue;
            }
            QGlyphRun own = run;
            own.setRawFont((*fonts)(run.rawFont()));
            painter.drawGlyphRun(origin + text.at, own);
        }
    }
}

void ERDiagramCanvas::drawBox(QPainter& painter, const ERTable& table, const ERRect& box, const ERRows& rows,
                              const Look& look) const {
    const QRectF f = rectOf(box);
    const ERMetrics& m = m_metrics;
    QPainterPath outline;
    outline.addRoundedRect(f.adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
    painter.fillPath(outline, look.button);
    painter.save();
    painter.setClipPath(outline);
    painter.fillRect(QRectF(f.left(), f.top(), f.width(), m.headerHeight), look.headerTint);
    painter.restore();
    const bool selected = m_state->selected == table.id;
    painter.strokePath(outline, selected ? look.selectedOutline : look.outline);

    // Most boxes have no tinted rows: their column names are not lower-cased to find out.
    const auto tints = m_state->highlighted.constFind(table.id);
    const QSet<QString>* tinted =
        tints != m_state->highlighted.cend() && !tints->isEmpty() ? &*tints : nullptr;
    for (size_t i = 0; i < rows.columns.size(); ++i) {
        const ERColumn& column = rows.columns[i];
        const double rowY = f.top() + m.headerHeight + m.rowHeight * double(i);
        const QRectF row(f.left() + 1, rowY, f.width() - 2, m.rowHeight);
        if (tinted && tinted->contains(column.name.toLower())) painter.fillRect(row, look.rowTint);
        if (column.isPrimaryKey || column.isForeignKey) {
            const QRectF icon(f.left() + 6, row.center().y() - 5.5, 11, 11);
            const std::optional<QImage>& image = column.isPrimaryKey ? look.keyImage : look.referenceImage;
            if (image)
                painter.drawImage(icon, *image, QRectF());
            else
                painter.drawPixmap(icon, look.mark(column.isPrimaryKey), QRectF());
        }
    }
}

double ERDiagramCanvas::typeColumnWidth(double row, double nameWidth, double typeWidth) {
    // The type takes what the name leaves (with a gap between them), and at least half the row
    // when both are long: a short name beside "decimal(10,2) NULL" lets the type show whole.
    return std::max(0.0, std::min(typeWidth + 2, std::max(row / 2, row - nameWidth - 8)));
}

std::optional<QSize> ERDiagramCanvas::exportSize(ERSize content, double scale) {
    const double w = content.width, h = content.height;
    if (!(w > 0) || !(h > 0) || !std::isfinite(w) || !std::isfinite(h)) return std::nullopt;
    const double f = exportFactor(w, h, scale);
    const double pw = std::trunc(w * f), ph = std::trunc(h * f);
    if (!(pw >= 1) || !(ph >= 1)) return std::nullopt;
    return QSize(int(pw), int(ph));
}

std::optional<QByteArray> ERDiagramCanvas::pngData(double scale) {
    if (!m_state) return std::nullopt;
    const ERSize content = ERLayout::contentSize(m_state->frames, m_metrics);
    const auto pixels = exportSize(content, scale);
    if (!pixels) return std::nullopt;
    const double w = content.width, h = content.height;
    const double f = exportFactor(w, h, scale);
    QImage image(*pixels, QImage::Format_ARGB32_Premultiplied);
    if (image.isNull()) return std::nullopt;
    image.fill(Qt::transparent);

    // The image shows the diagram plainly: no hover, selection or tints, in the light palette.
    const ERDiagramState held = *m_state;
    m_state->hovered.reset();
    m_state->selected.reset();
    m_state->highlighted.clear();
    {
        QPainter painter(&image);
        painter.scale(f, f);
        paint(painter, QRectF(0, 0, w, h), QApplication::style()->standardPalette());
    }
    m_state = held;

    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "PNG")) return std::nullopt;
    return data;
}

} // namespace orvek

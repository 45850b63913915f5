/*
 * Paints the strip's tabs and turns mouse events into calls on the pane layout and the pick
 * callback. tabs() gives the one fixed list and tabRect() derives each place from it and the
 * caption font, so painting, clicks and tooltips agree on where a tab lies. No geometry is stored:
 * a changed font counts from the next call on.
 */
#include "StudioUI/Sidebar/ExplorerStrip.h"

#include "AppLogic/Layout/PaneLayout.h"
#include "StudioUI/Panes/PaneIcons.h"

#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>

#include <cmath>

using namespace Qt::Literals::StringLiterals;

namespace orvek {

const std::vector<ExplorerStrip::Tab>& ExplorerStrip::tabs() {
    static const std::vector<Tab> list{
        {u"explorer"_s, u"Object Explorer"_s, u"cylinder.split.1x2"_s},
        {u"files"_s, u"Files"_s, u"folder"_s},
        {u"history"_s, u"History"_s, u"clock.arrow.circlepath"_s},
    };
    return list;
}

ExplorerStrip::ExplorerStrip(PaneLayout* panes, std::function<void(QString)> onPick, QWidget* parent)
    : QWidget(parent)
    , m_panes(panes)
    , m_onPick(std::move(onPick)) {
    setFixedWidth(stripWidth);
    // Without tracking, move events would arrive only while a button is held, and the tooltip
    // could not follow the pointer.
    setMouseTracking(true);
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Window);
}

QFont ExplorerStrip::captionFont() const {
    QFont f = font();
    f.setPointSizeF(f.pointSizeF() * 0.9);
    return f;
}

double ExplorerStrip::textLength(const QString& title) const {
    return QFontMetricsF(captionFont()).horizontalAdvance(title) + 24;
}

QString ExplorerStrip::tooltip(const QString& title) {
    return title + u" (auto-hide: hover or click to show; pin it from its ⋮ menu)"_s;
}

// Walks down from 10, leaving 14 between tabs. With lengths of 90 and 60, tab 0 starts at 10, tab
// 1 at 10 + 90 + 14 = 114 and tab 2 at 114 + 60 + 14 = 188. An index out of range gives a null
// rectangle, which contains no point.
QRect ExplorerStrip::tabRect(int index) const {
    double y = 10;
    for (int i = 0; i < int(tabs().size()); ++i) {
        const double length = textLength(tabs()[size_t(i)].title);
        if (i == index) return QRect(0, int(y), stripWidth, int(std::ceil(length)));
        y += length + 14;
    }
    return {};
}

void ExplorerStrip::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setPen(palette().color(QPalette::Mid));
    p.drawLine(QPoint(stripWidth - 1, 0), QPoint(stripWidth - 1, height()));
    p.setFont(captionFont());
    const QColor secondary = palette().color(QPalette::PlaceholderText);
    QPalette tinted = palette();
    tinted.setColor(QPalette::WindowText, secondary);
    for (int i = 0; i < int(tabs().size()); ++i) {
        const QRect r = tabRect(i);
        p.save();
        // Turned a quarter counter-clockwise: the title reads from bottom to top, the mark below it.
        p.translate(r.left() + stripWidth / 2.0, r.bottom());
        p.rotate(-90);
        p.setPen(secondary);
        // The image stands upright again: turned back a quarter about its own centre.
        p.save();
        p.translate(8, 0);
        p.rotate(90);
        PaneIcons::icon(tabs()[size_t(i)].image, tinted, 12).paint(&p, QRect(-6, -6, 12, 12));
        p.restore();
        // In the turned coordinates x runs up the strip. The mark covers 2 to 14 and the title
        // starts at 18, so the 24 added by textLength() leaves 6 beyond the title.
        p.drawText(QRectF(18, -10, r.height() - 18, 20), Qt::AlignVCenter | Qt::AlignLeft,
                   tabs()[size_t(i)].title);
        p.restore();
    }
}

void ExplorerStrip::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    for (int i = 0; i < int(tabs().size()); ++i)
        if (tabRect(i).contains(event->position().toPoint())) {
            if (m_onPick) m_onPick(tabs()[size_t(i)].tag);
            return;
        }
}

void ExplorerStrip::mouseMoveEvent(QMouseEvent* event) {
    QString tip;
    for (int i = 0; i < int(tabs().size()); ++i)
        if (tabRect(i).contains(event->position().toPoint())) tip = tooltip(tabs()[size_t(i)].title);
    // Between the tabs `tip` is still empty, which removes the tooltip of the tab just left.
    setToolTip(tip);
}

void ExplorerStrip::enterEvent(QEnterEvent*) {
    if (m_panes) m_panes->explorerPointer(true);
}

void ExplorerStrip::leaveEvent(QEvent*) {
    if (m_panes) m_panes->explorerPointer(false);
}

} // namespace orvek

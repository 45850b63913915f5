#include "OrvekUI/Plans/PlanStagedColumn.h"

#include "OrvekUI/Plans/PlanColumnRows.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QFontMetrics>
#include <QScrollBar>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <limits>

namespace orvek {

PlanStagedColumn::PlanStagedColumn(Rows& rows, QAbstractScrollArea& area, QWidget& owner, int margin,
                                   int spacing)
    : m_rows(rows)
    , m_area(area)
    , m_owner(owner)
    , m_margin(margin)
    , m_spacing(spacing) {}

void PlanStagedColumn::reset() {
    m_measured = false;
    m_heightsValid = false;
}

const std::vector<qint64>& PlanStagedColumn::measuredTops() {
    if (!m_measured || m_tops.size() != m_rows.rowCount() + 1) measure();
    return m_tops;
}

void PlanStagedColumn::measure() {
    QScrollBar* v = m_area.verticalScrollBar();
    QScrollBar* h = m_area.horizontalScrollBar();
    QWidget* view = m_area.viewport();
    const size_t rowCount = m_rows.rowCount();
    // The row at the top of the view stays there while the rows above it take their real heights.
    size_t anchor = 0;
    qint64 intoAnchor = v->value();
    if (m_measured && m_tops.size() == rowCount + 1 && rowCount > 0) {
        anchor = PlanColumnRows::rowAt(m_tops, qint64(v->value()));
        intoAnchor = v->value() - m_tops[anchor];
    }
    // As wide as the view, or as the widest made box (a diagram keeps its size and is scrolled).
    int widest = 0;
    for (QWidget* header : m_rows.headers())
        widest = std::max(widest, header->minimumSizeHint().width());
    for (const size_t made : m_rows.made())
        widest = std::max(widest, m_rows.boxOf(made)->minimumSizeHint().width());
    const int contentWidth = std::max(view->width(), widest + 2 * m_margin);
    // The rows not made keep their heights until their sizes or the width change: a long column's
    // rows are walked whole only then, with the font measured once.
    const QFontMetrics metrics = m_owner.fontMetrics();
    const Font font{metrics.lineSpacing(), metrics.height()};
    if (!m_heightsValid || contentWidth != m_contentWidth || m_heights.size() != rowCount) {
        m_contentWidth = contentWidth;
        const int width = m_contentWidth - 2 * m_margin;
        m_heights.resize(rowCount);
        for (size_t i = 0; i < rowCount; ++i)
            m_heights[i] = m_rows.rowHeight(i, width, font);
        m_heightsValid = true;
    } else {
        const int width = m_contentWidth - 2 * m_margin;
        for (const size_t made : m_rows.made()) {
            const size_t row = m_rows.rowOf(made);
            m_heights[row] = m_rows.rowHeight(row, width, font);
        }
    }
    m_tops.resize(rowCount + 1);
    qint64 y = m_margin;
    for (size_t i = 0; i < rowCount; ++i) {
        m_tops[i] = y;
        y += m_heights[i] + (i + 1 < rowCount ? m_spacing : 0);
    }
    m_tops[rowCount] = y + m_margin;
    const bool anchored = m_measured && rowCount > 0;
    m_measured = true;

    const QSize viewSize = view->size();
    const int height = int(std::min<qint64>(m_tops.back(), std::numeric_limits<int>::max() / 2));
    // Not blocked: the area shows and hides its scroll bars as their ranges change.
    h->setRange(0, std::max(0, m_contentWidth - viewSize.width()));
    h->setPageStep(viewSize.width());
    v->setRange(0, std::max(0, height - viewSize.height()));
    v->setPageStep(viewSize.height());
    if (anchored) v->setValue(int(std::clamp<qint64>(m_tops[anchor] + intoAnchor, 0, v->maximum())));
}

void PlanStagedColumn::place() {
    if (m_tops.size() != m_rows.rowCount() + 1) return;
    const int x = m_margin - m_area.horizontalScrollBar()->value();
    const int top = m_area.verticalScrollBar()->value();
    const int width = m_contentWidth - 2 * m_margin;
    const int view = m_area.viewport()->height();
    const auto put = [&](QWidget* w, size_t row) {
        PlanColumnRows::place(w, x, m_tops[row] - top, width, m_heights[row], view);
    };
    const QList<QWidget*>& headers = m_rows.headers();
    for (qsizetype h = 0; h < headers.size(); ++h)
        put(headers[h], m_rows.headerRow(h));
    for (const size_t made : m_rows.made())
        put(m_rows.boxOf(made), m_rows.rowOf(made));
}

void PlanStagedColumn::scrollToContent(int x, int y, int xMargin, int yMargin) {
    const auto into = [](QScrollBar* bar, int at, int room, int view) {
        int value = bar->value();
        if (at - room < value)
            value = std::max(0, at - room);
        else if (at > value + view - room)
            value = std::min(at - view + room, bar->maximum());
        bar->setValue(value);
    };
    const QWidget* view = m_area.viewport();
    xMargin = std::min(xMargin, view->width() / 2);
    yMargin = std::min(yMargin, view->height() / 2);
    into(m_area.horizontalScrollBar(), x, xMargin, view->width());
    into(m_area.verticalScrollBar(), y, yMargin, view->height());
}

void PlanStagedColumn::arrangeLater() {
    if (m_arrangeQueued) return;
    m_arrangeQueued = true;
    QTimer::singleShot(0, &m_owner, [this] {
        m_arrangeQueued = false;
        buildNear();
    });
}

void PlanStagedColumn::buildNear() {
    if (m_arranging) return;
    m_arranging = true;
    // Made boxes take their real heights, which moves what comes near: a few rounds settle it.
    // What is in sight is made in this turn; the screens around it a few boxes a turn after it, so
    // a jump far through a long column costs one screen's boxes, not three.
    qsizetype aside = PlanColumnRows::madeAsidePerTurn;
    bool later = false;
    for (int round = 0; round < 4; ++round) {
        measure();
        if (!m_area.isVisible()) break;
        const qint64 top = m_area.verticalScrollBar()->value();
        const qint64 height = m_area.viewport()->height();
        const qint64 from = top - height, to = top + 2 * height;
        const size_t rowCount = m_rows.rowCount();
        bool changed = false;
        later = false;
        for (size_t i = PlanColumnRows::rowAt(m_tops, from); i < rowCount && m_tops[i] <= to; ++i) {
            if (!m_rows.unmadeAt(i)) continue;
            if (!PlanColumnRows::inSight(m_tops, i, top, height) && aside-- <= 0) {
                later = true;
                continue;
            }
            m_rows.make(i);
            changed = true;
        }
        // A long column keeps only the boxes near the view (and the selection's, and the focus's).
        if (qsizetype(m_rows.made().size()) > keptMade) {
            const qint64 keepFrom = top - 3 * height, keepTo = top + 4 * height;
            QWidget* focus = QApplication::focusWidget();
            const std::vector<size_t> made = m_rows.made();
            for (const size_t item : made) {
                const size_t row = m_rows.rowOf(item);
                if (m_tops[row + 1] >= keepFrom && m_tops[row] <= keepTo) continue;
                if (m_rows.keptAnyway(item)) continue;
                if (focus && m_rows.boxOf(item)->isAncestorOf(focus)) continue;
                m_rows.putAway(item);
                changed = true;
            }
        }
        if (!changed) break;
    }
    place();
    m_arranging = false;
    if (later) arrangeLater();
}

} // namespace orvek

/*
 * Lays items out from left to right and wraps them onto further lines, with an optional trailing
 * group, starting at m_trailFrom, pushed to the right end. arrange() does all the placing:
 * heightForWidth() runs it without applying to measure, and setGeometry() runs it again to move
 * the items, so the height promised and the height used come from the same rules. Items that
 * report themselves empty, such as hidden widgets, take no room and no spacing.
 */
#include "OrvekUI/Style/WrappingRow.h"

#include <QWidget>

#include <algorithm>
#include <utility>
#include <vector>

namespace orvek {

WrappingRow::WrappingRow(QWidget* parent, int spacing, int lineSpacing)
    : QLayout(parent)
    , m_lineSpacing(lineSpacing) {
    setSpacing(spacing);
}

WrappingRow::~WrappingRow() {
    // The layout owns its items; deleting a widget's item leaves the widget itself to its parent.
    while (QLayoutItem* item = takeAt(0))
        delete item;
}

void WrappingRow::addItem(QLayoutItem* item) {
    m_items.append(item);
}

QLayoutItem* WrappingRow::itemAt(int index) const {
    return index >= 0 && index < m_items.size() ? m_items[index] : nullptr;
}

QLayoutItem* WrappingRow::takeAt(int index) {
    if (index < 0 || index >= m_items.size()) return nullptr;
    // Keeps the trailing group on the same items: with m_trailFrom 3, taking item 1 moves the
    // start to 2. A negative value means no group and is left alone.
    if (m_trailFrom > index) --m_trailFrom;
    return m_items.takeAt(index);
}

int WrappingRow::heightForWidth(int width) const {
    const QMargins m = contentsMargins();
    return arrange(QRect(0, 0, width - m.left() - m.right(), 0), false) + m.top() + m.bottom();
}

QSize WrappingRow::minimumSize() const {
    // As narrow as the widest item: everything else goes on further lines.
    int width = 0;
    for (const QLayoutItem* item : m_items)
        if (!item->isEmpty()) width = std::max(width, item->minimumSize().width());
    const QMargins m = contentsMargins();
    // The height goes with that narrowest width, where the items need the most lines.
    return QSize(width + m.left() + m.right(), heightForWidth(width + m.left() + m.right()));
}

// The preferred size is all items on one line, as high as the tallest.
QSize WrappingRow::sizeHint() const {
    int width = 0;
    int height = 0;
    int shown = 0;
    for (const QLayoutItem* item : m_items) {
        if (item->isEmpty()) continue;
        width += item->sizeHint().width() + (shown++ ? spacing() : 0);
        height = std::max(height, item->sizeHint().height());
    }
    const QMargins m = contentsMargins();
    return QSize(width + m.left() + m.right(), height + m.top() + m.bottom());
}

void WrappingRow::setGeometry(const QRect& rect) {
    QLayout::setGeometry(rect);
    arrange(rect.marginsRemoved(contentsMargins()), true);
}

int WrappingRow::arrange(const QRect& rect, bool apply) const {
    struct Placed {
        QLayoutItem* item;
        int x;
        QSize size;
    };
    std::vector<std::vector<Placed>> lines(1);
    const int left = rect.x();
    // A width of zero or less, as when the margins exceed the space, still leaves one pixel, so
    // the items simply go one to a line.
    const int right = rect.x() + std::max(rect.width(), 1);
    int x = left;
    const auto width = [](QLayoutItem* item) {
        return std::max(item->minimumSize().width(), item->sizeHint().width());
    };
    const auto place = [&](QLayoutItem* item) {
        const QSize size(width(item), item->sizeHint().height());
        // An item too wide for any line stays on the empty one it starts, and its width is cut at
        // the right edge when applied. With 200 pixels, spacing 6 and widths 90, 90 and 60, the
        // second ends at 186 and the third, which would end at 252, wraps.
        if (!lines.back().empty() && x + size.width() > right) {
            lines.emplace_back();
            x = left;
        }
        lines.back().push_back({item, x, size});
        x += size.width() + spacing();
    };
    const qsizetype trailFrom = m_trailFrom < 0 ? m_items.size() : m_trailFrom;
    for (qsizetype i = 0; i < trailFrom; ++i)
        if (!m_items[i]->isEmpty()) place(m_items[i]);
    // The trailing ones together: at the right end of this line if they fit beside what is on it,
    // else at the right end of a line of their own, else wrapped from the left.
    std::vector<QLayoutItem*> trailing;
    int together = 0;
    for (qsizetype i = trailFrom; i < m_items.size(); ++i) {
        if (m_items[i]->isEmpty()) continue;
        together += width(m_items[i]) + (trailing.empty() ? 0 : spacing());
        trailing.push_back(m_items[i]);
    }
    if (!trailing.empty()) {
        if (!lines.back().empty() && x + together > right) {
            lines.emplace_back();
            x = left;
        }
        if (x + together <= right) {
            // With the right edge at 200, trailing widths of 40 and 50 and spacing 6 make 96, so
            // the group starts at 104 and ends exactly at the edge.
            x = right - together;
            for (QLayoutItem* item : trailing) {
                lines.back().push_back({item, x, QSize(width(item), item->sizeHint().height())});
                x += width(item) + spacing();
            }
        } else {
            for (QLayoutItem* item : trailing)
                place(item);
        }
    }
    int y = rect.y();
    int taken = 0;
    for (const auto& line : lines) {
        if (line.empty()) continue;
        int height = 0;
        for (const Placed& p : line)
            height = std::max(height, p.size.height());
        // Each item is centred in its line's height: one 20 high in a line of 30 starts 5 down.
        if (apply)
            for (const Placed& p : line)
                p.item->setGeometry(QRect(QPoint(p.x, y + (height - p.size.height()) / 2),
                                          QSize(std::min(p.size.width(), right - p.x), p.size.height())));
        // Line spacing counts only between lines, so two lines of 24 with a spacing of 4 take 52.
        taken += (taken ? m_lineSpacing : 0) + height;
        y += height + m_lineSpacing;
    }
    return taken;
}

} // namespace orvek

/*
 * Paints a grid's row numbers in its own way instead of the style's header look, asking the
 * selector at paint time whether a row is fully selected. The selector is held by reference, so it
 * must outlive the header.
 */
#include "StudioUI/Results/RowNumberHeader.h"

#include "StudioUI/Results/GridCellSelector.h"

#include <QPainter>

namespace orvek {

RowNumberHeader::RowNumberHeader(const GridCellSelector& selector, QWidget* parent)
    : QHeaderView(Qt::Vertical, parent)
    , m_selector(selector) {
    setSectionsClickable(true);
    setHighlightSections(false);
    setToolTip(QString::fromUtf16(tooltip));
}

QColor RowNumberHeader::numberColor(int row) const {
    return m_selector.rowFullySelected(row) ? palette().color(QPalette::Highlight)
                                            : palette().color(QPalette::PlaceholderText);
}

void RowNumberHeader::paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const {
    if (!rect.isValid()) return;
    painter->save();
    painter->fillRect(rect, palette().color(QPalette::Window));
    painter->setPen(palette().color(QPalette::Mid));
    painter->drawLine(rect.topRight(), rect.bottomRight());
    QFont small = font();
    small.setPointSizeF(small.pointSizeF() * 0.9);
    painter->setFont(small);
    painter->setPen(numberColor(logicalIndex));
    // Rows count from 0, so logical row 0 reads "1". The inset of 5 on the right keeps the digits
    // off the line drawn along that edge.
    painter->drawText(rect.adjusted(2, 0, -5, 0), Qt::AlignRight | Qt::AlignVCenter,
                      QString::number(logicalIndex + 1));
    painter->restore();
}

} // namespace orvek

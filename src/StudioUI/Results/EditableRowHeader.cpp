/*
 * Paints a row number through the base class, then lays the state mark from the callback over it,
 * bold and at the left edge.
 */
#include "StudioUI/Results/EditableRowHeader.h"

#include <QPainter>

namespace orvek {

EditableRowHeader::EditableRowHeader(const GridCellSelector& selector, std::function<QString(int)> mark,
                                     QWidget* parent)
    : RowNumberHeader(selector, parent)
    , m_mark(std::move(mark)) {}

void EditableRowHeader::paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const {
    RowNumberHeader::paintSection(painter, rect, logicalIndex);
    const QString mark = m_mark ? m_mark(logicalIndex) : QString();
    if (mark.isEmpty() || !rect.isValid()) return;
    // Save and restore keep the bold font and mark colour from leaking into whatever is painted
    // next with this painter.
    painter->save();
    QFont bold = font();
    bold.setBold(true);
    painter->setFont(bold);
    // A mark other than "!" or "+" takes the last colour, red.
    const QColor color = mark == u"!"   ? QColor(255, 149, 0)
                         : mark == u"+" ? QColor(52, 199, 89)
                                        : QColor(255, 59, 48);
    painter->setPen(color);
    painter->drawText(rect.adjusted(3, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, mark);
    painter->restore();
}

} // namespace orvek

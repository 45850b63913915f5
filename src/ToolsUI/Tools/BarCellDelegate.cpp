/*
 * Paints a bar for a cell's share under its text, taking the length from the cell's barRole data.
 */
#include "ToolsUI/Tools/BarCellDelegate.h"

#include "ToolsUI/Results/DataBarField.h"

#include <QPainter>

#include <algorithm>

namespace orvek {

void BarCellDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                            const QModelIndex& index) const {
    const double fraction = std::clamp(index.data(barRole).toDouble(), 0.0, 1.0);
    // Keeps any painter state the bar changes away from the base delegate, which draws the figure
    // on top.
    painter->save();
    DataBarField::paintBar(*painter, option.rect.adjusted(2, 2, -2, -2), DataBarScale::Bar{0.0, fraction},
                           DataBarField::defaultColor(option.palette));
    painter->restore();
    QStyledItemDelegate::paint(painter, option, index);
}

} // namespace orvek

#pragma once
// A table cell that draws the shared data bar behind its figure: the tool tables' way to show a number
// beside its share of the column's largest.

#include <QStyledItemDelegate>

namespace orvek {

class BarCellDelegate : public QStyledItemDelegate {
public:
    // The fraction of the bar, 0 to 1 (clamped), as a double under this role.
    static constexpr int barRole = Qt::UserRole + 40;

    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
};

} // namespace orvek

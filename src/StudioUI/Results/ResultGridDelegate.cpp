#include "StudioUI/Results/ResultGridDelegate.h"

#include "StudioUI/Results/GridCellText.h"
#include "StudioUI/Results/ResultGridView.h"
#include "ToolsUI/Results/DataBarField.h"

#include <QPainter>

using namespace Qt::Literals::StringLiterals;

namespace orvek {

ResultGridDelegate::ResultGridDelegate(ResultGridView* grid)
    : QStyledItemDelegate(grid)
    , m_grid(grid) {}

QColor ResultGridDelegate::orange(double opacity) {
    QColor c(255, 149, 0);
    c.setAlphaF(float(opacity));
    return c;
}

QColor ResultGridDelegate::yellow(double opacity) {
    QColor c(255, 204, 0);
    c.setAlphaF(float(opacity));
    return c;
}

void ResultGridDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                               const QModelIndex& index) const {
    if (!m_grid) return;
    const int row = index.row();
    const int column = index.column();
    const SQLValue* value = m_grid->model()->value(row, column);
    if (!value) return;
    const QRect rect = option.rect;
    const QPalette& palette = option.palette;
    const auto hit = m_grid->hit(row, column);
    const bool selected = m_grid->selected(row, column);

    painter->save();
    if (selected)
        painter->fillRect(rect, hit == ResultGridView::Hit::current ? orange(0.8)
                                                                    : palette.color(QPalette::Highlight));
    else if (hit == ResultGridView::Hit::current)
        painter->fillRect(rect, orange(0.55));
    else if (hit == ResultGridView::Hit::match)
        painter->fillRect(rect, yellow(0.35));

    if (m_grid->dataBars())
        if (const auto bar = m_grid->bar(row, column))
            DataBarField::paintBar(*painter, rect, *bar, DataBarField::defaultColor(palette));

    GridCellText::draw(*painter, option, *value, GridCellText::Look{selected, false});
    painter->restore();
}

} // namespace orvek

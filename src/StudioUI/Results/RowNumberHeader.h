#pragma once
// The row numbers of a result grid (the table's vertical header): display row + 1, right-aligned,
// in the accent colour for rows selected across every column.

#include <QHeaderView>

namespace orvek {

class GridCellSelector;

class RowNumberHeader : public QHeaderView {
    Q_OBJECT
public:
    RowNumberHeader(const GridCellSelector& selector, QWidget* parent = nullptr);

    static constexpr char16_t tooltip[] =
        u"Click a row number to select the row (Shift and Ctrl select more); click the corner to select "
        u"everything";

    QColor numberColor(int row) const;

protected:
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override;

private:
    const GridCellSelector& m_selector;
};

} // namespace orvek

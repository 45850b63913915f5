#pragma once
// Draws the cells of a result grid: selection or find background, the data bar, then the text
// (NULL in the tertiary colour, numbers right-aligned, the selection's text colour over both).

#include <QPointer>
#include <QStyledItemDelegate>

namespace orvek {

class ResultGridView;

class ResultGridDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit ResultGridDelegate(ResultGridView* grid);

    // The system orange and yellow the find hits and a selected current match are drawn in.
    static QColor orange(double opacity);
    static QColor yellow(double opacity);

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;

private:
    QPointer<ResultGridView> m_grid;
};

} // namespace orvek

#pragma once
// The differences grid of a data compare: the kind, then one cell per compared column. It lists at
// most the first `shownLimit` differences; the rest stay in the compare model for counting, filtering
// and the script. Rows are taken once per change of the listed differences, never per paint.

#include "SQLKit/DataCompare/DataComparison.h"

#include <QAbstractTableModel>
#include <QPalette>

namespace orvek {

class DataCompareGridModel : public QAbstractTableModel {
    Q_OBJECT
public:
    static constexpr int shownLimit = 2000;

    explicit DataCompareGridModel(QObject* parent = nullptr);

    // The layout's columns and the listed differences; only the first shownLimit are kept.
    void setRows(const DataCompareLayout& layout, const std::vector<DataDifference>& rows);
    void setPalette(const QPalette& palette);
    qsizetype listedCount() const { return m_listed; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    // The text of one value cell: the source's value (or the target's when the row is only there); a
    // changed column reads "source → target". A value past a side's list reads as empty.
    static QString cellText(const DataDifference& difference, int column);

private:
    std::vector<QString> m_columns;
    std::vector<DataDifference> m_rows;
    qsizetype m_listed = 0;
    QPalette m_palette;
};

} // namespace orvek

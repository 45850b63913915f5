#pragma once
// The table model behind the editable grid: one row per entry of the grid's order, one column per
// result column, every value read from the GridEditModel when it is drawn. New versions are told as
// rows added or removed at the end plus changed cells, never as a reset, so an open editor stays.

#include <QAbstractTableModel>
#include <QPointer>

namespace orvek {

class EditableGridView;
class SQLValue;

class EditableGridModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit EditableGridModel(EditableGridView* grid);

    // New columns: a reset.
    void resetColumns(int columns, int rows);
    // A new version: rows added or removed at the end, then every cell changed.
    void announce(int rowsBefore, int rowsAfter);

    // What a cell shows of the value (GridCellText).
    static QString cellText(const SQLValue& value);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    QPointer<EditableGridView> m_grid;
    int m_rows = 0;
    int m_columns = 0;
};

} // namespace orvek

#pragma once
// The source of the read-only result grid: serves one result set of a run model in place (no row
// or cell is copied), makes cell texts only for the cells a view asks for, applies a sort as a
// permutation of row indices, announces streamed rows as insertions and replaced rows as a reset.

#include "AppLogic/Results/GridCellSelection.h"
#include "AppLogic/Results/ResultCopy.h"

#include <QAbstractTableModel>
#include <QPointer>

#include <functional>
#include <memory>
#include <optional>

class QMimeData;

namespace orvek {

struct ResultSetModel;
class QueryRunModel;

class ResultTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    // Reads the result set afresh on every call; null when it is gone.
    using Source = std::function<const ResultSetModel*()>;

    explicit ResultTableModel(QObject* parent = nullptr);

    // Serves result `index` of the run and follows its changes.
    void setSource(QueryRunModel* run, std::int64_t index);
    void setSource(Source source);
    // The result set changed: rows added at the end become insertions, anything else a reset.
    void sourceChanged();
    // Rows were replaced in place (a grid apply): the view reads everything again.
    void rowsReplaced();

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;
    void clearSort();
    std::optional<std::pair<int, Qt::SortOrder>> sortColumn() const { return m_sort; }

    // The result row shown at a display row; -1 outside.
    std::int64_t sourceRow(std::int64_t displayRow) const;
    // The value at a display row and result column; null when there is none.
    const SQLValue* value(std::int64_t displayRow, std::int64_t column) const;
    // The selected block over the displayed order.
    ResultBlock block(const GridCellSelection& selection) const;
    // text/plain: the tab-separated block; text/html: the same block as an escaped table.
    std::unique_ptr<QMimeData> copy(const GridCellSelection& selection, bool header) const;

private:
    const ResultSetModel* result() const { return m_source ? m_source() : nullptr; }

    Source m_source;
    QMetaObject::Connection m_connection;
    std::int64_t m_rows = 0; // rows announced to views
    int m_columns = 0;
    std::vector<std::int64_t> m_order; // display row -> result row; empty: no sort
    std::optional<std::pair<int, Qt::SortOrder>> m_sort;
};

} // namespace orvek

#pragma once
// The rows a result grid shows: one result set read in place through a display order (a local sort,
// find's only-matching rows), with the cell texts the grid draws.

#include "AppLogic/Query/ResultSetModel.h"
#include "AppLogic/Results/ResultCopy.h"

#include <QAbstractTableModel>

#include <functional>
#include <optional>
#include <vector>

namespace orvek {

class ResultGridModel : public QAbstractTableModel {
    Q_OBJECT
public:
    using Source = std::function<const ResultSetModel*()>;
    explicit ResultGridModel(QObject* parent = nullptr);

    void setSource(Source source) { m_source = std::move(source); }
    const ResultSetModel* result() const { return m_source ? m_source() : nullptr; }

    // Display row -> result row, or the result's own order over `count` rows. The views are told
    // of the rows added or removed at the end and read every cell again; columns and their widths
    // and places stay.
    void setOrder(std::vector<std::int64_t> order);
    void setIdentity(std::int64_t count);
    // More rows after those shown, in result order: only the new rows are announced, so the view
    // leaves the rows on screen as they are.
    void appendIdentity(std::int64_t count);
    std::int64_t displayedRows() const { return m_identity ? m_count : std::int64_t(m_order.size()); }
    std::int64_t sourceRow(std::int64_t displayRow) const;
    const ResultRow* row(std::int64_t displayRow) const;
    const SQLValue* value(std::int64_t displayRow, std::int64_t column) const;
    // The rows shown, in display order (copies).
    ResultRows displayedRowValues() const;

    // What a cell shows of the value (GridCellText).
    static QString cellText(const SQLValue& value);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    // Announce a whole new content (columns or rows).
    void reload(int columns);

private:
    void announce(std::int64_t before);

    Source m_source;
    std::vector<std::int64_t> m_order;
    bool m_identity = true;
    std::int64_t m_count = 0;
    int m_columns = 0;
};

} // namespace orvek

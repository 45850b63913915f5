#include "AppLogic/Results/ResultTableModel.h"

#include "AppLogic/Query/QueryRunModel.h"
#include "AppLogic/Query/ResultSetModel.h"
#include "AppLogic/Results/ResultSort.h"

#include <QMimeData>

#include <limits>

namespace orvek {

namespace {
int clampedInt(std::int64_t n) {
    return int(std::min<std::int64_t>(n, std::numeric_limits<int>::max()));
}
} // namespace

ResultTableModel::ResultTableModel(QObject* parent)
    : QAbstractTableModel(parent) {}

void ResultTableModel::setSource(QueryRunModel* run, std::int64_t index) {
    QPointer<QueryRunModel> guard(run);
    setSource([guard, index]() -> const ResultSetModel* {
        if (!guard || index < 0 || index >= std::int64_t(guard->results().size())) return nullptr;
        return &guard->results()[size_t(index)];
    });
    m_connection = connect(run, &QueryRunModel::resultsChanged, this, &ResultTableModel::sourceChanged);
}

void ResultTableModel::setSource(Source source) {
    disconnect(m_connection);
    beginResetModel();
    m_source = std::move(source);
    m_order.clear();
    m_sort.reset();
    const ResultSetModel* r = result();
    m_rows = r ? std::int64_t(r->rows.size()) : 0;
    m_columns = r ? int(r->columns.size()) : 0;
    endResetModel();
}

void ResultTableModel::sourceChanged() {
    const ResultSetModel* r = result();
    const std::int64_t rows = r ? std::int64_t(r->rows.size()) : 0;
    const int columns = r ? int(r->columns.size()) : 0;
    if (columns == m_columns && rows == m_rows) return;
    if (columns == m_columns && rows > m_rows) {
        beginInsertRows({}, clampedInt(m_rows), clampedInt(rows - 1));
        if (m_sort) // streamed rows follow the sorted ones until the next sort
            for (std::int64_t i = m_rows; i < rows; ++i)
                m_order.push_back(i);
        m_rows = rows;
        endInsertRows();
        return;
    }
    rowsReplaced();
}

void ResultTableModel::rowsReplaced() {
    beginResetModel();
    const ResultSetModel* r = result();
    m_rows = r ? std::int64_t(r->rows.size()) : 0;
    m_columns = r ? int(r->columns.size()) : 0;
    if (m_sort && r && m_sort->first < m_columns)
        m_order = ResultSort::order(r->rows, m_sort->first, m_sort->second == Qt::AscendingOrder);
    else {
        m_order.clear();
        m_sort.reset();
    }
    endResetModel();
}

int ResultTableModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : clampedInt(m_rows);
}

int ResultTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : m_columns;
}

std::int64_t ResultTableModel::sourceRow(std::int64_t displayRow) const {
    if (displayRow < 0 || displayRow >= m_rows) return -1;
    return m_order.empty() ? displayRow : m_order[size_t(displayRow)];
}

const SQLValue* ResultTableModel::value(std::int64_t displayRow, std::int64_t column) const {
    const ResultSetModel* r = result();
    const std::int64_t row = sourceRow(displayRow);
    if (!r || row < 0 || row >= std::int64_t(r->rows.size()) || column < 0) return nullptr;
    const ResultRow& values = r->rows[size_t(row)];
    return column < std::int64_t(values.size()) ? &values[size_t(column)] : nullptr;
}

QVariant ResultTableModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid()) return {};
    const SQLValue* v = value(index.row(), index.column());
    switch (role) {
    case Qt::DisplayRole:
        if (!v) return QStringLiteral("NULL");
        // A long text is shown on one line; the full value stays in the tooltip and the copies.
        return ResultCopy::text(*v);
    case Qt::ToolTipRole:
        return v ? ResultCopy::text(*v) : QVariant();
    case Qt::TextAlignmentRole:
        if (v && (v->kind() == SQLValue::Kind::int_ || v->kind() == SQLValue::Kind::double_))
            return int(Qt::AlignRight | Qt::AlignVCenter);
        return int(Qt::AlignLeft | Qt::AlignVCenter);
    default:
        return {};
    }
}

QVariant ResultTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole) return {};
    if (orientation == Qt::Vertical) return section + 1;
    const ResultSetModel* r = result();
    if (!r || section < 0 || section >= int(r->columns.size())) return {};
    return r->columns[size_t(section)].name;
}

void ResultTableModel::sort(int column, Qt::SortOrder order) {
    const ResultSetModel* r = result();
    if (!r || column < 0 || column >= m_columns) {
        clearSort();
        return;
    }
    beginResetModel();
    m_order = ResultSort::order(r->rows, column, order == Qt::AscendingOrder);
    m_rows = std::int64_t(r->rows.size()); // a reset announces every row there is
    m_sort = std::pair{column, order};
    endResetModel();
}

void ResultTableModel::clearSort() {
    if (!m_sort && m_order.empty()) return;
    beginResetModel();
    m_order.clear();
    m_sort.reset();
    endResetModel();
}

ResultBlock ResultTableModel::block(const GridCellSelection& selection) const {
    const ResultSetModel* r = result();
    static const std::vector<ResultColumn> none;
    return ResultCopy::block(
        selection, r ? r->columns : none,
        [&](std::int64_t displayRow) -> const ResultRow* {
            const std::int64_t row = sourceRow(displayRow);
            return r && row >= 0 ? &r->rows[size_t(row)] : nullptr;
        },
        [](std::int64_t c) { return c; });
}

std::unique_ptr<QMimeData> ResultTableModel::copy(const GridCellSelection& selection, bool header) const {
    const ResultBlock b = block(selection);
    auto mime = std::make_unique<QMimeData>();
    mime->setText(ResultCopy::tsv(b.columns, b.rows, header));
    mime->setHtml(ResultCopy::html(b.columns, b.rows, header));
    return mime;
}

} // namespace orvek

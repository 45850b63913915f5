#include "StudioUI/Results/ResultGridModel.h"

#include "StudioUI/Results/GridCellText.h"

#include <limits>

using namespace Qt::Literals::StringLiterals;

namespace orvek {

ResultGridModel::ResultGridModel(QObject* parent)
    : QAbstractTableModel(parent) {}

void ResultGridModel::setOrder(std::vector<std::int64_t> order) {
    const std::int64_t before = displayedRows();
    m_order = std::move(order);
    m_identity = false;
    announce(before);
}

void ResultGridModel::setIdentity(std::int64_t count) {
    const std::int64_t before = displayedRows();
    m_order.clear();
    m_identity = true;
    m_count = count;
    announce(before);
}

void ResultGridModel::appendIdentity(std::int64_t count) {
    if (!m_identity || count <= m_count) {
        setIdentity(count);
        return;
    }
    const int from = int(std::min<std::int64_t>(m_count, std::numeric_limits<int>::max()));
    m_count = count;
    const int to = rowCount();
    if (to > from) {
        beginInsertRows({}, from, to - 1);
        endInsertRows();
    }
}

void ResultGridModel::announce(std::int64_t before) {
    const int from = int(std::min<std::int64_t>(before, std::numeric_limits<int>::max()));
    const int to = rowCount();
    if (to > from) {
        beginInsertRows({}, from, to - 1);
        endInsertRows();
    } else if (to < from) {
        // The rows are already gone from the order; the views only need the count.
        beginRemoveRows({}, to, from - 1);
        endRemoveRows();
    }
    if (to > 0 && m_columns > 0) Q_EMIT dataChanged(index(0, 0), index(to - 1, m_columns - 1));
}

std::int64_t ResultGridModel::sourceRow(std::int64_t displayRow) const {
    if (displayRow < 0 || displayRow >= displayedRows()) return -1;
    return m_identity ? displayRow : m_order[size_t(displayRow)];
}

const ResultRow* ResultGridModel::row(std::int64_t displayRow) const {
    const ResultSetModel* r = result();
    const std::int64_t s = sourceRow(displayRow);
    if (!r || s < 0 || s >= std::int64_t(r->rows.size())) return nullptr;
    return &r->rows[size_t(s)];
}

const SQLValue* ResultGridModel::value(std::int64_t displayRow, std::int64_t column) const {
    const ResultRow* values = row(displayRow);
    if (!values || column < 0 || column >= std::int64_t(values->size())) return nullptr;
    return &(*values)[size_t(column)];
}

ResultRows ResultGridModel::displayedRowValues() const {
    ResultRows out;
    const std::int64_t n = displayedRows();
    out.reserve(size_t(n));
    for (std::int64_t i = 0; i < n; ++i)
        if (const ResultRow* values = row(i)) out.push_back(*values);
    return out;
}

QString ResultGridModel::cellText(const SQLValue& value) {
    return GridCellText::text(value);
}

int ResultGridModel::rowCount(const QModelIndex& parent) const {
    if (parent.isValid()) return 0;
    return int(std::min<std::int64_t>(displayedRows(), std::numeric_limits<int>::max()));
}

int ResultGridModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : m_columns;
}

QVariant ResultGridModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || role != Qt::DisplayRole) return {};
    const SQLValue* v = value(index.row(), index.column());
    if (!v) return {};
    return cellText(*v);
}

QVariant ResultGridModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation == Qt::Vertical) return role == Qt::DisplayRole ? QVariant(section + 1) : QVariant();
    const ResultSetModel* r = result();
    if (!r || section < 0 || section >= int(r->columns.size())) return {};
    if (role == Qt::DisplayRole) return r->columns[size_t(section)].name;
    if (role == Qt::ToolTipRole) return r->columns[size_t(section)].typeName;
    return {};
}

void ResultGridModel::reload(int columns) {
    beginResetModel();
    m_columns = columns;
    endResetModel();
}

} // namespace orvek

/*
 * Keeps the displayed rows and applies each new list as a series of small model changes instead of
 * a reset, so that views can carry selection and scroll position along. publish() removes, then
 * appends, then either reorders everything in one layout change or reports only the rows whose
 * contents differ. The steps build on each other: each compares against what the one before left
 * in m_rows. The remaining methods read the rows and columns with range checks and give empty
 * values outside them.
 */
#include "StudioUI/ActivityMonitor/MonitorRowTableModel.h"

#include "OrvekUI/Style/ExplorerColors.h"

#include <QFont>
#include <QFontDatabase>
#include <QHash>
#include <QSet>

namespace orvek {

namespace {

// As an int: that is how the item delegates read the role.
QVariant alignment(const MonitorRowColumn& column) {
    return int(Qt::AlignVCenter |
               (column.kind == MonitorRowColumn::Kind::number ? Qt::AlignRight : Qt::AlignLeft));
}

} // namespace

MonitorRowTableModel::MonitorRowTableModel(std::vector<MonitorRowColumn> columns, QObject* parent)
    : QAbstractTableModel(parent)
    , m_columns(std::move(columns))
    , m_statementFont(QFontDatabase::systemFont(QFontDatabase::FixedFont)) {
    // The callout size: a step below the body text.
    const QFont body = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    // A font sized in pixels reports a point size of -1; the fixed font then keeps its own size. A
    // body of 13 points gives 12.
    if (body.pointSizeF() > 0) m_statementFont.setPointSizeF(body.pointSizeF() * 12.0 / 13.0);
}

void MonitorRowTableModel::publish(std::vector<MonitorRowEntry> rows) {
    // An unchanged list ends here without a signal, which keeps frequent refreshes cheap.
    if (rows == m_rows) return;
    // Maps each id to its new row. A repeated id overwrites its entry, so a, b, a leaves two
    // entries for three rows, and the size check below notices.
    QHash<QString, int> wanted;
    wanted.reserve(qsizetype(rows.size()));
    for (size_t i = 0; i < rows.size(); ++i)
        wanted.insert(rows[i].id, int(i));
    if (size_t(wanted.size()) != rows.size()) {
        // Ids that repeat can't be followed; start over.
        beginResetModel();
        m_rows = std::move(rows);
        endResetModel();
        return;
    }

    // Gone rows, in runs from the bottom so the earlier rows keep their numbers.
    for (int last = int(m_rows.size()) - 1; last >= 0;) {
        if (wanted.contains(m_rows[size_t(last)].id)) {
            --last;
            continue;
        }
        // Extends the run upwards over neighbours that are gone too. From a, b, c, d with only a
        // and d wanted, d is passed, then rows 1 to 2 go in one removal and the scan resumes at
        // row 0.
        int first = last;
        while (first > 0 && !wanted.contains(m_rows[size_t(first - 1)].id))
            --first;
        beginRemoveRows({}, first, last);
        m_rows.erase(m_rows.begin() + first, m_rows.begin() + last + 1);
        endRemoveRows();
        last = first - 1;
    }

    // New rows at the end for now; the move below puts them in place.
    QSet<QString> kept;
    kept.reserve(qsizetype(m_rows.size()));
    for (const MonitorRowEntry& row : m_rows)
        kept.insert(row.id);
    std::vector<MonitorRowEntry> added;
    // Copied, not moved: `rows` is still compared with m_rows and moved from further down.
    for (const MonitorRowEntry& row : rows)
        if (!kept.contains(row.id)) added.push_back(row);
    if (!added.empty()) {
        const int first = int(m_rows.size());
        // Both numbers are inclusive and must be announced before the vector grows: two rows added
        // to three are 3 to 4.
        beginInsertRows({}, first, first + int(added.size()) - 1);
        for (MonitorRowEntry& row : added)
            m_rows.push_back(std::move(row));
        endInsertRows();
    }

    // Every wanted id is in m_rows by now, so m_rows is at least as long as `rows` and the index
    // stays in range. One row out of place is enough to take the reordering path.
    bool moved = false;
    for (size_t i = 0; i < rows.size() && !moved; ++i)
        moved = m_rows[i].id != rows[i].id;
    if (moved) {
        Q_EMIT layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
        // Read after layoutAboutToBeChanged, because views and selection models may create
        // persistent indexes in answer to that signal.
        const QModelIndexList before = persistentIndexList();
        QModelIndexList after;
        after.reserve(before.size());
        for (const QModelIndex& index : before) {
            // Goes from old row to id to new row, so it needs the old m_rows and must run before
            // the list is replaced. When a, b, c becomes c, a, b, an index on a moves from row 0
            // to row 1.
            const int row = wanted.value(m_rows[size_t(index.row())].id, -1);
            after.append(row < 0 ? QModelIndex() : createIndex(row, index.column()));
        }
        changePersistentIndexList(before, after);
        m_rows = std::move(rows);
        Q_EMIT layoutChanged({}, QAbstractItemModel::VerticalSortHint);
        // The layout change only tells of new positions; the cells may hold new texts as well, so
        // all of them are reported.
        if (!m_rows.empty())
            Q_EMIT dataChanged(index(0, 0), index(int(m_rows.size()) - 1, int(m_columns.size()) - 1));
        return;
    }
    // The order already fits, so rows are replaced in place. Rows appended above are equal to
    // their source and are skipped.
    for (size_t i = 0; i < rows.size(); ++i) {
        if (m_rows[i] == rows[i]) continue;
        m_rows[i] = std::move(rows[i]);
        Q_EMIT dataChanged(index(int(i), 0), index(int(i), int(m_columns.size()) - 1));
    }
}

std::optional<int> MonitorRowTableModel::rowOf(const QString& id) const {
    // A linear search; if an id repeats, the first row with it wins.
    for (size_t i = 0; i < m_rows.size(); ++i)
        if (m_rows[i].id == id) return int(i);
    return std::nullopt;
}

QString MonitorRowTableModel::idAt(int row) const {
    return row >= 0 && size_t(row) < m_rows.size() ? m_rows[size_t(row)].id : QString();
}

QString MonitorRowTableModel::cellText(int row, int column) const {
    if (row < 0 || size_t(row) >= m_rows.size()) return {};
    const auto& cells = m_rows[size_t(row)].cells;
    return column >= 0 && size_t(column) < cells.size() ? cells[size_t(column)].text : QString();
}

void MonitorRowTableModel::setPalette(const QPalette& palette) {
    if (palette == m_palette) return;
    m_palette = palette;
    // Only the foreground depends on the palette, so views are told to fetch just that role again.
    if (!m_rows.empty())
        Q_EMIT dataChanged(index(0, 0), index(int(m_rows.size()) - 1, int(m_columns.size()) - 1),
                           {Qt::ForegroundRole});
}

int MonitorRowTableModel::rowCount(const QModelIndex& parent) const {
    // A table has no child rows, so any valid parent has none.
    return parent.isValid() ? 0 : int(m_rows.size());
}

int MonitorRowTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(m_columns.size());
}

QVariant MonitorRowTableModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || size_t(index.row()) >= m_rows.size() ||
        size_t(index.column()) >= m_columns.size())
        return {};
    const MonitorRowColumn& column = m_columns[size_t(index.column())];
    const auto& cells = m_rows[size_t(index.row())].cells;
    // A row may carry fewer cells than there are columns; the rest show as blank cells without
    // tooltip or warning.
    const MonitorRowCell cell =
        size_t(index.column()) < cells.size() ? cells[size_t(index.column())] : MonitorRowCell{};
    switch (role) {
    case Qt::DisplayRole:
        return cell.text;
    case Qt::ToolTipRole:
        return cell.toolTip.isEmpty() ? QVariant() : QVariant(cell.toolTip);
    case Qt::TextAlignmentRole:
        return alignment(column);
    case Qt::FontRole:
        if (column.kind == MonitorRowColumn::Kind::statement) return m_statementFont;
        return {};
    case Qt::ForegroundRole:
        if (cell.warning) return ExplorerColors::errorText(m_palette);
        return {};
    default:
        return {};
    }
}

QVariant MonitorRowTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || section < 0 || size_t(section) >= m_columns.size()) return {};
    const MonitorRowColumn& column = m_columns[size_t(section)];
    if (role == Qt::DisplayRole) return column.title;
    // The title is aligned like its cells, so it stands over right-aligned figures. Vertical
    // headers get nothing, as the check above returns first.
    if (role == Qt::TextAlignmentRole) return alignment(column);
    return {};
}

} // namespace orvek

/*
 * Maps table rows to events in the trace's store without copying them. The model remembers the
 * store's view generation, its own row count and the id of its last event, and event() finds a row
 * by counting back from that last event. The store may therefore drop or add events at any time,
 * while rowCount changes only in refresh, between the begin and end calls that Qt's views rely on.
 */
#include "StudioUI/Trace/EventTableModel.h"

#include "AppLogic/Trace/TraceViewModel.h"
#include "StudioUI/Trace/EventRowTint.h"

#include <QBrush>
#include <QWidget>

#include <algorithm>
#include <climits>

namespace orvek {

EventTableModel::EventTableModel(const TraceViewModel& trace, QWidget* view)
    : QAbstractTableModel(view)
    , m_trace(trace)
    , m_view(view) {}

// The columns wait in m_nextColumns, because changing m_columns outside a model reset would leave
// attached views with a wrong column count.
void EventTableModel::setColumns(std::vector<Column> columns) {
    m_fresh = true;
    m_nextColumns = std::move(columns);
}

std::optional<Column> EventTableModel::column(int section) const {
    if (section < 0 || section >= int(m_columns.size())) return std::nullopt;
    return m_columns[size_t(section)];
}

void EventTableModel::setRules(std::vector<HighlightRule> rules) {
    m_rules = std::move(rules);
    // With no rows or no columns there is no valid index to name as a corner of the changed range.
    if (m_rows > 0 && !m_columns.empty())
        Q_EMIT dataChanged(index(0, 0), index(m_rows - 1, int(m_columns.size()) - 1), {Qt::BackgroundRole});
}

// Must run between a begin and an end call, as it changes the row count. The id 0 for an empty
// view is a filler: the other methods check the row count before they use m_lastID.
void EventTableModel::takeView(int rows) {
    const EventStore& store = m_trace.store();
    m_generation = store.viewGeneration();
    m_fresh = false;
    m_rows = rows;
    m_lastID = rows > 0 ? store.visible(rows - 1).id : 0;
}

bool EventTableModel::hasRowsToTake() const {
    const EventStore& store = m_trace.store();
    if (m_fresh || store.viewGeneration() != m_generation) return true;
    if (m_rows == 0) return store.visibleCount() > 0;
    const auto last = store.visibleIndex(m_lastID);
    // With the last event at index 99 and 150 visible, 100 < 150 means rows are waiting. If the
    // last event is gone, a refresh is due as well.
    return !last || *last + 1 < std::min<qsizetype>(store.visibleCount(), INT_MAX);
}

EventTableModel::Change EventTableModel::refresh() {
    const EventStore& store = m_trace.store();
    // Qt counts rows in int, so a larger store is cut off at INT_MAX.
    const int available = int(std::min<qsizetype>(store.visibleCount(), INT_MAX));
    // The one place where m_columns changes. A reset also takes a slice at most, so a large view
    // still arrives over several refreshes.
    const auto reset = [&] {
        beginResetModel();
        m_columns = m_nextColumns;
        takeView(std::min(available, m_rowSlice));
        endResetModel();
        return Change::reset;
    };
    if (m_fresh || store.viewGeneration() != m_generation) return reset();
    if (m_rows == 0) {
        const int now = std::min(available, m_rowSlice);
        if (now == 0) return Change::none;
        beginInsertRows({}, 0, now - 1);
        takeView(now);
        endInsertRows();
        return Change::rows;
    }
    // The same view: what is left of the old rows is a run ending at the old last event.
    const auto last = store.visibleIndex(m_lastID);
    if (!last) return reset(); // every old row was dropped
    // With 100 rows, 30 events dropped and 50 added, the old last event is now at index 69: kept
    // is 70 and available 120. Rows 0 to 29 are removed, then rows 70 to 119 inserted, if the
    // slice allows 50.
    const int kept = int(*last) + 1;
    const int now = kept + std::min(available - kept, m_rowSlice);
    if (kept == m_rows && now == m_rows) return Change::none;
    if (const int dropped = m_rows - kept; dropped > 0) {
        beginRemoveRows({}, 0, dropped - 1);
        m_rows = kept; // the last event stays, so the rows left still map to their events
        endRemoveRows();
    }
    // If nothing is added, takeView is not needed: the last event and the generation are still the
    // ones recorded.
    if (now > kept) {
        beginInsertRows({}, kept, now - 1);
        takeView(now);
        endInsertRows();
    }
    return Change::rows;
}

// Returns a pointer to the store's own event, not to a copy.
const TraceEvent* EventTableModel::event(int row) const {
    if (row < 0 || row >= m_rows) return nullptr;
    const EventStore& store = m_trace.store();
    if (store.viewGeneration() != m_generation) return nullptr;
    const auto last = store.visibleIndex(m_lastID);
    if (!last) return nullptr;
    // Events dropped since the refresh moved the rows up in the store's view, not on screen.
    const qsizetype at = *last - qsizetype(m_rows - 1 - row);
    if (at < 0) return nullptr;
    return &store.visible(at);
}

int EventTableModel::defaultWidth(Column column) {
    switch (column) {
    case Column::event:
        return 150;
    case Column::startTime:
    case Column::endTime:
        return 100;
    case Column::text:
    case Column::message:
        return 700;
    case Column::applicationName:
    case Column::databaseName:
    case Column::loginName:
    case Column::hostName:
    case Column::objectName:
        return 140;
    default:
        return 80; // the numbers
    }
}

Qt::Alignment EventTableModel::alignment(Column column) {
    return (Columns::isNumeric(column) ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter;
}

// A table has no child rows, so any valid parent reports zero.
int EventTableModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : m_rows;
}

int EventTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(m_columns.size());
}

QVariant EventTableModel::data(const QModelIndex& index, int role) const {
    const auto column = this->column(index.column());
    if (!column || index.parent().isValid()) return {};
    switch (role) {
    case Qt::DisplayRole:
        if (const TraceEvent* e = event(index.row())) return e->displayValue(*column);
        return {};
    case Qt::TextAlignmentRole:
        return int(alignment(*column));
    case Qt::FontRole:
        return m_cellFont;
    case Qt::BackgroundRole: {
        const TraceEvent* e = event(index.row());
        // m_view is a QPointer and turns null when the view is destroyed; without it there is no
        // palette to tint from.
        if (!e || !m_view) return {};
        if (const auto tint = EventRowTint::of(*e, m_rules, m_view->palette())) return QBrush(*tint);
        return {};
    }
    default:
        return {};
    }
}

QVariant EventTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    const auto column = this->column(section);
    if (orientation != Qt::Horizontal || !column) return {};
    if (role == Qt::DisplayRole) return Columns::displayName(*column);
    if (role == Qt::TextAlignmentRole) return int(alignment(*column));
    return {};
}

} // namespace orvek

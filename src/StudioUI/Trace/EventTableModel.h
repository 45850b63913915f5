#pragma once
// The rows of the event grid, read in place from the trace's store: one row per event of the
// store's view as it stood at the last refresh, one column per shown column. A refresh turns a new
// view into rows removed at the front (events dropped) and added at the end (events appended), or
// into a reset when the view was rebuilt (search, row conditions, noise, group focus, clear, a new
// store). Between refreshes a row keeps the event it showed, even as older events are dropped.
// Cells give the event's grid text, numbers to the right, and the row's tint as the background,
// which the style paints under the selection. A refresh takes at most a slice of new rows: the
// grid's header lays out every row it is given, and millions at once would hold the window; the
// rest come with the refreshes that follow. Main thread.

#include "AppLogic/Trace/HighlightRules.h"
#include "Persistence/Trace/Column.h"
#include "ProfilerCore/TraceEvent.h"

#include <QAbstractTableModel>
#include <QFont>
#include <QPointer>

#include <algorithm>
#include <optional>
#include <vector>

class QWidget;

namespace orvek {

class TraceViewModel;

class EventTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum class Change { none, rows, reset };

    // The view lends its palette for the tints.
    EventTableModel(const TraceViewModel& trace, QWidget* view);

    // The columns in model order (the header may show them moved).
    const std::vector<Column>& columns() const { return m_columns; }
    // Other columns: the next refresh resets the model with them.
    void setColumns(std::vector<Column> columns);
    // The same columns as the header now shows them, moved by the user: the model takes this order
    // at its next reset, when the header forgets its moves.
    void setColumnOrder(std::vector<Column> columns) { m_nextColumns = std::move(columns); }
    std::optional<Column> column(int section) const;

    // The highlight rules the tints follow; every row is repainted with the new ones.
    const std::vector<HighlightRule>& rules() const { return m_rules; }
    void setRules(std::vector<HighlightRule> rules);

    // The cells' font.
    void setCellFont(const QFont& font) { m_cellFont = font; }

    // The most rows one refresh adds; below 1 becomes 1.
    static constexpr int defaultRowSlice = 1 << 18;
    void setRowSlice(int rows) { m_rowSlice = std::max(1, rows); }
    // Brings the rows up to the store's view, by a slice at most, and says how.
    Change refresh();
    // Whether the store's view holds rows a refresh has not yet taken.
    bool hasRowsToTake() const;
    // The event shown on a row; none past the rows, for an event dropped since the last refresh and
    // after the view was rebuilt and before the refresh that follows.
    const TraceEvent* event(int row) const;

    // Widths a column starts at, and how its header and cells line up.
    static int defaultWidth(Column column);
    static Qt::Alignment alignment(Column column);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    void takeView(int rows);

    const TraceViewModel& m_trace;
    QPointer<QWidget> m_view;
    std::vector<Column> m_columns;
    std::vector<Column> m_nextColumns; // taken at the next reset
    std::vector<HighlightRule> m_rules;
    QFont m_cellFont;
    // The view at the last refresh: its generation, its row count and the id of its last event.
    quint64 m_generation = 0;
    bool m_fresh = true; // the next refresh resets: nothing taken yet, or new columns
    int m_rows = 0;
    qint64 m_lastID = 0;
    int m_rowSlice = defaultRowSlice;
};

} // namespace orvek

#pragma once
// The Queries view of a trace window: one row per query shape among the events in view, with its
// executions and totals, in the order the trace bar's sort gives. A double click or "Show
// Executions" narrows the events to the shape's executions; "Open in Editor" hands the shape's
// newest statement (an sp_executesql call made readable) to the window, which opens it in a query
// tab; "Copy Query Shape" puts the shape's text on the clipboard.

#include "ProfilerCore/QueryGroup.h"

#include <QPointer>
#include <QSet>
#include <QString>
#include <QUuid>
#include <QWidget>

#include <optional>

class QMenu;
class QStackedWidget;
class QTableView;

namespace orvek {

class QueryGroupsTableModel;
class TraceViewModel;

class QueryGroupsTable : public QWidget {
    Q_OBJECT
public:
    enum ColumnIndex {
        query,
        executions,
        totalMs,
        avgMs,
        maxMs,
        cpuMs,
        reads,
        errors,
        lastSeen,
        columnCount
    };

    explicit QueryGroupsTable(TraceViewModel& model, QWidget* parent = nullptr);
    ~QueryGroupsTable() override;

    // Microseconds as milliseconds in the user's locale: one fraction digit below 100 ms (decided
    // before rounding, so 99,960 µs reads 100.0), else whole and grouped.
    static QString ms(qint64 micros);
    // The time of day in the user's locale, seconds included, no date.
    static QString timeOfDay(double secondsSince1970);
    // The headers, in column order.
    static QString header(int column);

    // The rows of the last reading of the model.
    const std::vector<QueryGroup>& rows() const;
    // The first row, in table order, whose key is among the ids; none when no row matches.
    std::optional<QueryGroup> target(const QSet<QString>& ids) const;
    // The ids a click on a row acts on: the selection when the row is part of it, else the row alone.
    QSet<QString> idsForRow(int row) const;
    QSet<QString> selectedIDs() const;

    // The menu of a right click at a point of the table's viewport; none on the empty area. The
    // caller owns it.
    QMenu* menuAt(const QPoint& viewportPos);

    void showExecutions(const QueryGroup& group);
    void openInEditor(const QueryGroup& group);
    void copyQueryShape(const QueryGroup& group);

    // Parts, for the window and tests.
    QTableView* table() const { return m_table; }
    QWidget* emptyPanel() const { return m_empty; }
    bool isShowingEmptyPanel() const;

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

Q_SIGNALS:
    // A group's statement is to open in a new query tab of the editor window, which comes forward:
    // the trace's saved connection (none for a trace read from a file), the event's database and
    // the text.
    void openStatementRequested(const std::optional<QUuid>& connectionID,
                                const std::optional<QString>& database, const QString& text);

private:
    void reload();
    void fitQueryColumn();

    QPointer<TraceViewModel> m_model;
    QStackedWidget* m_stack = nullptr;
    QTableView* m_table = nullptr;
    QWidget* m_empty = nullptr;
    QueryGroupsTableModel* m_rows = nullptr;
    bool m_stale = true;
};

} // namespace orvek

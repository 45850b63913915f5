#pragma once
// The SET STATISTICS IO and TIME results of one run: a summary line with Copy, the I/O per table
// with a bar for each table's share of the logical reads, the compile and execution times, and the
// I/O and time of each statement under a disclosure. The view only reads the report. The Edit menu's
// Copy, with the focus anywhere in the view, does what its Copy button does.

#include "OrvekUI/Commands/EditCommand.h"
#include "SQLKit/Statistics/StatisticsReport.h"

#include <QWidget>

class QLabel;
class QPushButton;
class QStandardItemModel;
class QTableView;
class QToolButton;

namespace orvek {

class StatisticsView : public QWidget, public EditCommandTarget {
    Q_OBJECT
public:
    // Under this role the "Logical reads" cells hold their share (0...1) for the bar.
    static constexpr int shareRole = Qt::UserRole + 40;

    // `showStatements`: whether the per-statement list starts expanded.
    StatisticsView(const StatisticsReport& report, bool showStatements, QWidget* parent = nullptr);

    QString summary() const;
    QPushButton* copyButton() const { return m_copy; }
    // Null when the report is empty, and so are the parts below.
    QTableView* tables() const { return m_tables; }
    QToolButton* statementsToggle() const { return m_statementsToggle; }
    QWidget* statements() const { return m_statements; }
    QWidget* times() const { return m_times; }
    QLabel* notice() const { return m_notice; }
    // The time grid's texts, row by row.
    QList<QStringList> timeTexts() const;
    // Each statement block's lines, in report order.
    QList<QStringList> statementTexts() const;

    bool performEdit(EditCommand command) override;

private:
    void buildTable(const StatisticsReport& report);
    void buildTimes(const StatisticsReport& report);
    void buildStatements(const StatisticsReport& report, bool expanded);

    QLabel* m_summary = nullptr;
    QPushButton* m_copy = nullptr;
    QLabel* m_notice = nullptr;
    QTableView* m_tables = nullptr;
    QStandardItemModel* m_rows = nullptr;
    QWidget* m_times = nullptr;
    QToolButton* m_statementsToggle = nullptr;
    QWidget* m_statements = nullptr;
};

} // namespace orvek

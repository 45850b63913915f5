#pragma once
// The I/O and time statistics of one run: the totals per table and the run's CPU and elapsed time.

#include "SQLKit/Statistics/StatisticsReport.h"

#include <QWidget>

class QLabel;
class QTableWidget;

namespace orvek {

class StatisticsView : public QWidget {
    Q_OBJECT
public:
    // `showStatements`: whether the per-statement part starts expanded (this form shows totals only).
    StatisticsView(const StatisticsReport& report, bool showStatements, QWidget* parent = nullptr);

    QTableWidget* tables() const { return m_tables; }
    QString summary() const;

private:
    QLabel* m_summary = nullptr;
    QTableWidget* m_tables = nullptr;
};

} // namespace orvek

#pragma once
// The bar under a result grid that sums up one column of the selected rows, or of all rows: count,
// NULLs, distinct values and, for numbers, sum, average, minimum and maximum. "Column" picks another
// column for the same rows.

#include "AppLogic/Query/ResultSetModel.h"
#include "AppLogic/Results/ResultAnalysis.h"

#include <QWidget>

class QLabel;
class QMenu;
class QToolButton;

namespace orvek {

class SymbolLabel;

class SelectionSummaryBar : public QWidget {
    Q_OBJECT
public:
    explicit SelectionSummaryBar(QWidget* parent = nullptr);

    // The result is read at once; the bar keeps its column names and nothing else.
    void show(const ResultSetModel& result, const GridSelection& selection);
    // The whole line, however it is cut to fit.
    QString text() const { return m_text; }
    QLabel* line() const { return m_line; }
    QToolButton* columnButton() const { return m_column; }

Q_SIGNALS:
    // "Column" picked the selection to summarise instead (the same rows, another column); the host
    // keeps it and calls `show` again.
    void selectionRequested(const orvek::GridSelection& selection);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void fit();

    SymbolLabel* m_symbol = nullptr;
    QLabel* m_line = nullptr;
    QToolButton* m_column = nullptr;
    QMenu* m_columns = nullptr;
    QString m_text;
    GridSelection m_selection;
};

} // namespace orvek

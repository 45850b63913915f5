#pragma once
// The bar under a result grid that sums up the selected cells of the column in focus: count,
// NULLs, distinct values and, for numbers, sum, average, minimum and maximum.

#include "AppLogic/Query/ResultSetModel.h"
#include "AppLogic/Results/ResultAnalysis.h"

#include <QWidget>

class QLabel;

namespace orvek {

class SelectionSummaryBar : public QWidget {
    Q_OBJECT
public:
    explicit SelectionSummaryBar(QWidget* parent = nullptr);

    // The result is read at once; the bar keeps no reference to it.
    void show(const ResultSetModel& result, const GridSelection& selection);
    QString text() const;

private:
    QLabel* m_label = nullptr;
};

} // namespace orvek

#pragma once
// The "Analyze" menu of one result set: data bars for every result grid, rows turned into columns,
// rows grouped by one column, and closing a result that one of these made.

#include "AppLogic/Results/ResultAnalysis.h"

#include <QPointer>
#include <QToolButton>

#include <cstdint>
#include <functional>

class QMenu;

namespace orvek {

class PersistedToggle;
class QueryRunModel;

class ResultAnalysisMenu : public QToolButton {
    Q_OBJECT
public:
    // `selection` is read when the menu opens and when an item acts (the grid's selection of the
    // moment); `onOpen` is told the index of a result set to show: one just made, or the source of
    // one just closed.
    ResultAnalysisMenu(QueryRunModel* run, std::int64_t index, PersistedToggle* dataBars,
                       std::function<GridSelection()> selection, std::function<void(std::int64_t)> onOpen,
                       QWidget* parent = nullptr);

    // "Transpose First Rows", "Transpose Selected Row" or "Transpose N Selected Rows".
    static QString transposeTitle(std::size_t selectedRows);
    QString transposeTitle() const;
    // Closes the shown derived result and shows its source; nothing when the index is stale.
    void close();

    QAction* dataBarsAction() const { return m_dataBars; }
    QAction* transposeAction() const { return m_transpose; }
    QMenu* groupByMenu() const { return m_groupBy; }
    QAction* closeAction() const { return m_close; }
    // Brings the items up to the run's current results and the selection (also done on opening).
    void refreshItems();

private:
    bool indexValid() const;
    void updateEnabled();
    void transpose();
    void group(std::int64_t column);

    QPointer<QueryRunModel> m_run;
    std::int64_t m_index = 0;
    std::function<GridSelection()> m_selection;
    std::function<void(std::int64_t)> m_onOpen;
    QAction* m_dataBars = nullptr;
    QAction* m_transpose = nullptr;
    QMenu* m_groupBy = nullptr;
    QAction* m_closeSeparator = nullptr;
    QAction* m_close = nullptr;
};

} // namespace orvek

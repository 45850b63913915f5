#pragma once
// The grid of one result set in the editor window. This form shows the read-only grid (it takes no
// find state) and reports every selection change.

#include "AppLogic/Results/ResultAnalysis.h"

#include <QWidget>

#include <functional>

namespace orvek {

class EditorTabModel;
class EditorWindowModel;
class QueryRunModel;
class ResultGridView;

class ResultGridHost : public QWidget {
    Q_OBJECT
public:
    ResultGridHost(EditorWindowModel* model, EditorTabModel* tab, QueryRunModel* run, std::int64_t index,
                   bool dataBars, std::function<void(const GridSelection&)> onSelection,
                   QWidget* parent = nullptr);

    ResultGridView* grid() const { return m_grid; }
    void setDataBars(bool on);
    // The run's results changed.
    void refresh();

private:
    ResultGridView* m_grid = nullptr;
};

} // namespace orvek

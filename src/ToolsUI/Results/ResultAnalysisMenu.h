#pragma once
// The "Analyze" menu of one result set. This form offers the data bars of result grids.

#include <QToolButton>

#include <cstdint>
#include <functional>

namespace orvek {

class PersistedToggle;
class QueryRunModel;

class ResultAnalysisMenu : public QToolButton {
    Q_OBJECT
public:
    // `onOpen` is told the index of a result set to show (a derived set just added).
    ResultAnalysisMenu(QueryRunModel* run, std::int64_t index, PersistedToggle* dataBars,
                       std::function<void(std::int64_t)> onOpen, QWidget* parent = nullptr);

    QAction* dataBarsAction() const { return m_dataBars; }

private:
    QAction* m_dataBars = nullptr;
};

} // namespace orvek

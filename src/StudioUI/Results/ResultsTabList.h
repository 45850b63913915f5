#pragma once
// The list of every tab of the results row, opened from the row's "▾" button (or Alt+Down on the
// row): a filter field over a scrolling list, so a run's thousandth result set is a few keys away.
// The list holds the titles as they were when it opened; it is one list view, not a widget per tab.
// Return or a click picks the highlighted tab, Escape closes it.

#include "StudioUI/Results/ResultsTabStrip.h"

#include <QFrame>

#include <functional>
#include <vector>

class QLineEdit;
class QListView;

namespace orvek {

class ResultsTabTitles;

class ResultsTabList : public QFrame {
    Q_OBJECT
public:
    // `tabs` in the row's order; `current` is highlighted and scrolled to.
    ResultsTabList(std::vector<ResultsTabStrip::Tab> tabs, int current, std::function<void(int tag)> onPick,
                   QWidget* parent);

    QLineEdit* filterField() const { return m_filter; }
    QListView* list() const { return m_list; }
    // The titles the list shows now, in order (the filter applied).
    QStringList shownTitles() const;
    // The tag of the highlighted row; none when the filter leaves no row.
    std::optional<int> highlighted() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void pick(const QModelIndex& index);
    void highlightFirst();

    std::function<void(int tag)> m_onPick;
    QLineEdit* m_filter = nullptr;
    QListView* m_list = nullptr;
    ResultsTabTitles* m_titles = nullptr;
};

} // namespace orvek

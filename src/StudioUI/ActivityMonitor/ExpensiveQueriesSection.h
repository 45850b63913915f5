#pragma once
// The activity monitor's Recent Expensive Queries section: the top 50 cached statements by the measure
// picked above the table (the model reloads the list), a filter over statement and database, and a row
// menu that shows or analyses the cached plan, opens the statement in a query tab or copies it.

#include "AppLogic/ActivityMonitor/MonitorQueries.h"
#include "StudioUI/ActivityMonitor/MonitorRowSection.h"

#include <vector>

class QAbstractButton;
class QButtonGroup;
class QLineEdit;
class QMenu;

namespace orvek {

struct MonitorRowEntry;

class ExpensiveQueriesSection : public MonitorRowSection {
    Q_OBJECT
public:
    ExpensiveQueriesSection(ActivityMonitorModel& model, MonitorViewState& state, QWidget* parent = nullptr);

    QAbstractButton* measureButton(ExpensiveSort sort) const;
    QLineEdit* filterField() const { return m_filter; }
    // Fills the row menu for the row with the id; nothing when the current list has no such row.
    void fillMenu(QMenu& menu, const QString& id);

    static bool passes(const ExpensiveQuery& row, const QString& filter);
    static MonitorRowEntry entry(const ExpensiveQuery& row);

private:
    void render() override;

    QButtonGroup* m_measures = nullptr;
    QLineEdit* m_filter = nullptr;
    std::vector<ExpensiveQuery> m_source;
    QString m_appliedFilter;
    bool m_rendered = false;
};

} // namespace orvek

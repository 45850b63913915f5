#pragma once
// The activity monitor's Active Expensive Queries section: the requests running longer than a second,
// sorted by the window's order, with a row menu that ends the session, shows the request's plan or
// copies its statement.

#include "AppLogic/ActivityMonitor/MonitorQueries.h"
#include "StudioUI/ActivityMonitor/MonitorRowSection.h"

#include <vector>

class QMenu;

namespace orvek {

struct MonitorRowEntry;

class ActiveQueriesSection : public MonitorRowSection {
    Q_OBJECT
public:
    ActiveQueriesSection(ActivityMonitorModel& model, MonitorViewState& state, QWidget* parent = nullptr);

    // Fills the row menu for the session with the id; nothing when the current list hasn't it.
    void fillMenu(QMenu& menu, const QString& id);

    static std::vector<ActiveQuery> ordered(std::vector<ActiveQuery> rows, const MonitorSortOrder& order);
    static MonitorRowEntry entry(const ActiveQuery& row);

private:
    void render() override;

    std::vector<ActiveQuery> m_source;
    MonitorSortOrder m_appliedSort;
    bool m_rendered = false;
};

} // namespace orvek

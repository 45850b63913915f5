#pragma once
// The activity monitor's Resource Waits section: wait time per category since the last refresh, in a
// table sorted by the window's wait order, with a note over it while there is nothing to list.

#include "AppLogic/ActivityMonitor/WaitDeltas.h"
#include "StudioUI/ActivityMonitor/MonitorRowSection.h"

#include <vector>

namespace orvek {

struct MonitorRowEntry;

class ResourceWaitsSection : public MonitorRowSection {
    Q_OBJECT
public:
    ResourceWaitsSection(ActivityMonitorModel& model, MonitorViewState& state, QWidget* parent = nullptr);

    static std::vector<WaitCategoryRow> ordered(std::vector<WaitCategoryRow> rows,
                                                const MonitorSortOrder& order);
    static MonitorRowEntry entry(const WaitCategoryRow& row);

private:
    void render() override;

    std::vector<WaitCategoryRow> m_source;
    MonitorSortOrder m_appliedSort;
    bool m_rendered = false;
};

} // namespace orvek

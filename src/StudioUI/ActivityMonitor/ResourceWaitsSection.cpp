#include "StudioUI/ActivityMonitor/ResourceWaitsSection.h"

#include "AppLogic/ActivityMonitor/ActivityMonitorModel.h"
#include "StudioUI/ActivityMonitor/MonitorFigures.h"
#include "StudioUI/ActivityMonitor/MonitorRowOrder.h"
#include "StudioUI/ActivityMonitor/MonitorRowTable.h"

#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace orvek {

ResourceWaitsSection::ResourceWaitsSection(ActivityMonitorModel& model, MonitorViewState& state,
                                           QWidget* parent)
    : MonitorRowSection(model, state, parent) {
    using Kind = MonitorRowColumn::Kind;
    m_table = new MonitorRowTable({{u"Category"_s, Kind::text, u"category"_s},
                                   {u"Wait Time (ms/sec)"_s, Kind::number, u"waitMsPerSecond"_s},
                                   {u"Wait Time (ms)"_s, Kind::number, u"waitMs"_s},
                                   {u"Waiting Tasks"_s, Kind::number, u"waitingTasks"_s},
                                   {u"Top Wait Type"_s, Kind::text, u"topWaitType"_s}},
                                  170, false, this);
    m_table->setEmptyText(u"No waits since the last refresh"_s);
    m_column->addWidget(m_table);

    sortOn(&MonitorViewState::waitSort);
    follow();
}

std::vector<WaitCategoryRow> ResourceWaitsSection::ordered(std::vector<WaitCategoryRow> rows,
                                                           const MonitorSortOrder& order) {
    const QCollator names = MonitorRowOrder::names();
    MonitorRowOrder::sort(rows, order,
                          [&](const QString& field, const WaitCategoryRow& a, const WaitCategoryRow& b) {
                              if (field == u"category") return names.compare(a.id(), b.id());
                              if (field == u"waitMsPerSecond")
                                  return MonitorRowOrder::compare(a.waitMsPerSecond, b.waitMsPerSecond);
                              if (field == u"waitMs") return MonitorRowOrder::compare(a.waitMs, b.waitMs);
                              if (field == u"waitingTasks")
                                  return MonitorRowOrder::compare(a.waitingTasks, b.waitingTasks);
                              if (field == u"topWaitType") return names.compare(a.topWaitType, b.topWaitType);
                              return 0;
                          });
    return rows;
}

MonitorRowEntry ResourceWaitsSection::entry(const WaitCategoryRow& row) {
    return {row.id(),
            {{row.id()},
             {MonitorFigures::fixed(row.waitMsPerSecond, 0)},
             {MonitorFigures::count(row.waitMs)},
             {MonitorFigures::count(row.waitingTasks)},
             {row.topWaitType}}};
}

void ResourceWaitsSection::render() {
    const auto& waits = m_model.waits();
    if (m_rendered && waits == m_source && m_state.waitSort == m_appliedSort) return;
    m_rendered = true;
    m_source = waits;
    m_appliedSort = m_state.waitSort;
    std::vector<MonitorRowEntry> entries;
    entries.reserve(waits.size());
    for (const WaitCategoryRow& row : ordered(waits, m_appliedSort))
        entries.push_back(entry(row));
    m_table->publish(std::move(entries));
    m_table->showSortOrder(m_appliedSort);
    m_table->setEmptyTextShown(waits.empty());
}

} // namespace orvek

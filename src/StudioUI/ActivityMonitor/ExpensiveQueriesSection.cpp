#include "StudioUI/ActivityMonitor/ExpensiveQueriesSection.h"

#include "AppLogic/ActivityMonitor/ActivityMonitorModel.h"
#include "StudioUI/ActivityMonitor/MonitorFigures.h"
#include "StudioUI/ActivityMonitor/MonitorRowTable.h"

#include <QApplication>
#include <QButtonGroup>
#include <QClipboard>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace orvek {

ExpensiveQueriesSection::ExpensiveQueriesSection(ActivityMonitorModel& model, MonitorViewState& state,
                                                 QWidget* parent)
    : MonitorRowSection(model, state, parent) {
    using Kind = MonitorRowColumn::Kind;
    auto* controls = new QHBoxLayout;
    controls->setSpacing(8);
    auto* label = new QLabel(u"Top 50 by"_s, this);
    controls->addWidget(label);
    // The measures as one segmented control.
    auto* segments = new QWidget(this);
    auto* segmentRow = new QHBoxLayout(segments);
    segmentRow->setContentsMargins(0, 0, 0, 0);
    segmentRow->setSpacing(0);
    m_measures = new QButtonGroup(this);
    m_measures->setExclusive(true);
    for (const ExpensiveSort sort : ExpensiveSorts::all) {
        auto* button = new QToolButton(segments);
        button->setText(ExpensiveSorts::rawValue(sort));
        button->setCheckable(true);
        button->setAutoRaise(false);
        m_measures->addButton(button, int(sort));
        segmentRow->addWidget(button);
    }
    label->setBuddy(m_measures->button(int(ExpensiveSort::cpu)));
    segments->setAccessibleName(u"Top 50 by"_s);
    controls->addWidget(segments);
    m_filter = new QLineEdit(this);
    m_filter->setPlaceholderText(u"Filter queries"_s);
    m_filter->setClearButtonEnabled(true);
    m_filter->setMaximumWidth(260);
    m_filter->setText(m_state.expensiveFilter);
    controls->addWidget(m_filter, 1);
    controls->addStretch(0);
    m_column->addLayout(controls);

    m_table = new MonitorRowTable({{u"Query"_s, Kind::statement, {}, 260, 420},
                                   {u"Executions"_s, Kind::number},
                                   {u"CPU (ms)"_s, Kind::number},
                                   {u"Avg CPU"_s, Kind::number},
                                   {u"Duration (ms)"_s, Kind::number},
                                   {u"Reads"_s, Kind::number},
                                   {u"Database"_s, Kind::text},
                                   {u"Last Run"_s, Kind::text}},
                                  240, true, this);
    m_table->setMenuBuilder([this](QMenu& menu, const QString& id) { fillMenu(menu, id); });
    m_column->addWidget(m_table);

    connect(m_measures, &QButtonGroup::idClicked, this, [this](int id) {
        const auto sort = ExpensiveSort(id);
        if (sort == m_model.expensiveSort()) return;
        // The model keeps the measure at once and reloads; the list arrives through `changed`.
        (void)m_model.setExpensiveSort(sort);
    });
    filterOn(m_filter, &MonitorViewState::expensiveFilter);
    connect(m_table, &MonitorRowTable::userSelected, this, [this](const std::optional<QString>& id) {
        m_state.selectedExpensive = id;
        m_state.touch();
    });
    follow();
}

QAbstractButton* ExpensiveQueriesSection::measureButton(ExpensiveSort sort) const {
    return m_measures->button(int(sort));
}

bool ExpensiveQueriesSection::passes(const ExpensiveQuery& row, const QString& filter) {
    if (filter.isEmpty()) return true;
    return (row.statement + u' ' + row.database).contains(filter, Qt::CaseInsensitive);
}

MonitorRowEntry ExpensiveQueriesSection::entry(const ExpensiveQuery& row) {
    return {row.id,
            {{MonitorFigures::oneLine(row.statement), row.statement},
             {MonitorFigures::count(row.executions)},
             {MonitorFigures::count(row.cpuMs)},
             {MonitorFigures::count(row.averageCPUMs())},
             {MonitorFigures::count(row.durationMs)},
             {MonitorFigures::count(row.logicalReads)},
             {row.database},
             {row.lastRun}}};
}

void ExpensiveQueriesSection::fillMenu(QMenu& menu, const QString& id) {
    const auto& rows = m_model.expensive();
    const auto found =
        std::find_if(rows.begin(), rows.end(), [&](const ExpensiveQuery& q) { return q.id == id; });
    if (id.isEmpty() || found == rows.end()) return;
    const ExpensiveQuery row = *found;
    MonitorViewActions& actions = m_state.actions;

    QAction* plan = menu.addAction(u"Show Plan"_s, this, [&actions, row] {
        if (actions.showPlan && row.planHandle) actions.showPlan(*row.planHandle, u"Cached plan"_s);
    });
    plan->setEnabled(row.planHandle.has_value());
    QAction* analyze = menu.addAction(u"Analyze"_s, this, [&actions, row] {
        if (actions.analyze) actions.analyze(row);
    });
    analyze->setEnabled(row.planHandle.has_value());
    menu.addSeparator();
    menu.addAction(u"Open in Query Tab"_s, this, [&actions, row] {
        if (actions.openInQueryTab)
            actions.openInQueryTab(row.database.isEmpty() ? std::nullopt : std::optional(row.database),
                                   row.statement);
    });
    menu.addAction(u"Copy Query"_s, this, [row] { QApplication::clipboard()->setText(row.statement); });
}

void ExpensiveQueriesSection::render() {
    if (QAbstractButton* chosen = measureButton(m_model.expensiveSort()); chosen && !chosen->isChecked())
        chosen->setChecked(true);
    const auto& expensive = m_model.expensive();
    if (m_rendered && expensive == m_source && m_state.expensiveFilter == m_appliedFilter) return;
    m_rendered = true;
    m_source = expensive;
    m_appliedFilter = m_state.expensiveFilter;
    std::vector<MonitorRowEntry> entries;
    for (const ExpensiveQuery& row : expensive)
        if (passes(row, m_appliedFilter)) entries.push_back(entry(row));
    m_table->publish(std::move(entries), m_state.selectedExpensive);
}

} // namespace orvek

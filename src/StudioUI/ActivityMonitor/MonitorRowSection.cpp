/*
 * Ties a section's table and filter fields to the shared view state. Each signal takes the same
 * path: write one field, call touch() so listeners of the state hear of it, then render() from the
 * new value.
 */
#include "StudioUI/ActivityMonitor/MonitorRowSection.h"

#include "AppLogic/ActivityMonitor/ActivityMonitorModel.h"
#include "StudioUI/ActivityMonitor/MonitorRowOrder.h"
#include "StudioUI/ActivityMonitor/MonitorRowTable.h"

#include <QLineEdit>
#include <QVBoxLayout>

namespace orvek {

MonitorRowSection::MonitorRowSection(ActivityMonitorModel& model, MonitorViewState& state, QWidget* parent)
    : QWidget(parent)
    , m_model(model)
    , m_state(state)
    , m_column(new QVBoxLayout(this)) {
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(6);
}

// Connects to m_table as it stands at the call, so the section must have made its table first.
void MonitorRowSection::sortOn(MonitorSortOrder MonitorViewState::*order) {
    connect(m_table, &MonitorRowTable::sortClicked, this, [this, order](const QString& field) {
        m_state.*order = MonitorRowOrder::clicked(m_state.*order, field);
        m_state.touch();
        render();
    });
}

void MonitorRowSection::filterOn(QLineEdit* field, QString MonitorViewState::*filter) {
    connect(field, &QLineEdit::textChanged, this, [this, filter](const QString& text) {
        m_state.*filter = text;
        m_state.touch();
        render();
    });
}

void MonitorRowSection::follow() {
    // Renders on changes of the model only; sortOn and filterOn call render() for their own writes
    // to the view state.
    connect(&m_model, &ActivityMonitorModel::changed, this, [this] { render(); });
    render();
}

} // namespace orvek

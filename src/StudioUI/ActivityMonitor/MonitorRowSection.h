#pragma once
// What the activity monitor's row-table sections share: the model and the window's view state they
// read, a column of parts edge to edge with the table last, header clicks and filter fields that
// write the view state and render again, and a render after every change of the model.

#include "StudioUI/ActivityMonitor/MonitorViewState.h"

#include <QWidget>

class QLineEdit;
class QVBoxLayout;

namespace orvek {

class ActivityMonitorModel;
class MonitorRowTable;

class MonitorRowSection : public QWidget {
    Q_OBJECT
public:
    MonitorRowTable* table() const { return m_table; }

protected:
    MonitorRowSection(ActivityMonitorModel& model, MonitorViewState& state, QWidget* parent);

    // A click on a header orders by that field through `order` of the view state.
    void sortOn(MonitorSortOrder MonitorViewState::*order);
    // The field's text, as typed, becomes `filter` of the view state.
    void filterOn(QLineEdit* field, QString MonitorViewState::*filter);
    // Renders now and after every change of the model.
    void follow();
    // Publishes the model's rows to the table; cheap when neither they nor the order changed.
    virtual void render() = 0;

    ActivityMonitorModel& m_model;
    MonitorViewState& m_state;
    QVBoxLayout* const m_column;
    MonitorRowTable* m_table = nullptr; // made by the section, the column's last part
};

} // namespace orvek

#pragma once
// The "Events" tab of the trace properties sheet: the five event groups, each a tri-state check
// over its events (all, some or none captured) that is always open, the events' own checks, and on
// "User Error Message" the stepper of the lowest error severity kept. "Show only selected events"
// lists only the events captured now; a group with none of them listed is left out.
//
// Every change goes straight into the sheet's model; the tab redraws whenever its setup changes.

#include "AppLogic/Trace/TracePropertiesModel.h"

#include <QPointer>
#include <QWidget>

#include <map>
#include <vector>

class QCheckBox;
class QSpinBox;

namespace orvek {

class TraceEventsTab : public QWidget {
    Q_OBJECT
public:
    explicit TraceEventsTab(TracePropertiesModel& model, QWidget* parent = nullptr);

    QCheckBox* groupBox(EventGroup group) const;
    QCheckBox* eventBox(EventKind kind) const;
    QSpinBox* severityStepper() const { return m_severity; }
    QCheckBox* onlySelectedBox() const { return m_onlySelected; }

    // What the list shows now, in order.
    std::vector<EventGroup> listedGroups() const;
    std::vector<EventKind> listedEvents(EventGroup group) const;

    static QString severityPrefix();

private:
    struct GroupRows {
        QWidget* holder = nullptr;
        QCheckBox* box = nullptr;
        std::map<EventKind, QWidget*> rows;
    };

    void refresh();
    void groupClicked(EventGroup group);
    void severityChanged(int value);

    QPointer<TracePropertiesModel> m_model;
    std::map<EventGroup, GroupRows> m_groups;
    std::map<EventKind, QCheckBox*> m_events;
    QSpinBox* m_severity = nullptr;
    QCheckBox* m_onlySelected = nullptr;
};

} // namespace orvek

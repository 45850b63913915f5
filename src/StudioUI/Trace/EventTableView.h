#pragma once
// The grid of captured events: one row per event of the trace model's current view, read in place
// from the store, one column per visible column of the setup. Tints rows by kind and by the
// highlight rules, keeps its selection in step with the model's selected event, lets the user
// resize, move, show and hide columns, and follows the newest rows while the user stays at the
// bottom.

#include "AppLogic/Trace/TraceViewModel.h"

#include <QTableView>

namespace orvek {

class TraceViewModel;

class EventTableView : public QTableView {
    Q_OBJECT
public:
    explicit EventTableView(TraceViewModel& model, QWidget* parent = nullptr);
    ~EventTableView() override;

    // How the column-order save waits after the last drag; none: a main-thread timer.
    void setSchedule(TraceViewModel::Schedule schedule) { m_schedule = std::move(schedule); }

private:
    TraceViewModel& m_model;
    TraceViewModel::Schedule m_schedule;
};

} // namespace orvek

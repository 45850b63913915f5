#pragma once
// A trace window's row filters: the conditions every captured row must meet, edited in place and
// written to the model at each edit; hidden, taking no space, while not expanded. Closing it
// changes no condition: those in force keep filtering.

#include <QPointer>
#include <QWidget>

class QLabel;

namespace orvek {

class RowConditionList;
class TraceViewModel;

class FilterRowsView : public QWidget {
    Q_OBJECT
public:
    explicit FilterRowsView(TraceViewModel& model, QWidget* parent = nullptr);
    ~FilterRowsView() override;

    bool isExpanded() const { return m_expanded; }
    void setExpanded(bool expanded);

    // Parts, for the window and tests.
    RowConditionList* conditionList() const { return m_list; }
    QLabel* note() const { return m_note; }

Q_SIGNALS:
    // Whenever setExpanded changes the state, so a toggle set elsewhere can follow.
    void expandedChanged(bool expanded);

private:
    void followModel();

    QPointer<TraceViewModel> m_model;
    bool m_expanded = false;
    RowConditionList* m_list = nullptr;
    QLabel* m_note = nullptr;
};

} // namespace orvek

#pragma once
// A trace window's row filters: the conditions every captured row must meet, edited in place and
// written to the model at each edit; hidden, taking no space, while not expanded.

#include <QWidget>

namespace orvek {

class TraceViewModel;

class FilterRowsView : public QWidget {
    Q_OBJECT
public:
    explicit FilterRowsView(TraceViewModel& model, QWidget* parent = nullptr);
    ~FilterRowsView() override;

    bool isExpanded() const { return m_expanded; }
    void setExpanded(bool expanded);

private:
    TraceViewModel& m_model;
    bool m_expanded = false;
};

} // namespace orvek

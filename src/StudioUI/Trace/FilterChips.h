#pragma once
// The bar at the top of a trace window: "Filters:" with the trace's server-side filters as
// read-only chips ("None" without any), and the search field that narrows the captured rows.

#include <QWidget>

namespace orvek {

class TraceViewModel;

class FilterChips : public QWidget {
    Q_OBJECT
public:
    explicit FilterChips(TraceViewModel& model, QWidget* parent = nullptr);
    ~FilterChips() override;

    // Moves the keyboard focus into the search field (Ctrl+F).
    void focusSearch();

private:
    TraceViewModel& m_model;
};

} // namespace orvek

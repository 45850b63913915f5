#pragma once
// The button that opens and closes a trace window's row filters (Ctrl+Alt+F), "Filter rows (N)"
// while N conditions are in force. Checked while the panel is open; the window joins its toggled()
// to FilterRowsView::setExpanded.

#include <QToolButton>

namespace orvek {

class TraceViewModel;

class FilterRowsToggle : public QToolButton {
    Q_OBJECT
public:
    explicit FilterRowsToggle(TraceViewModel& model, QWidget* parent = nullptr);
    ~FilterRowsToggle() override;

private:
    TraceViewModel& m_model;
};

} // namespace orvek

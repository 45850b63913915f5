#pragma once
// The line along the bottom of a trace window: the model's status texts side by side, warnings in
// orange, and the server trace files' location with "Copy Trace File Path".

#include <QWidget>

namespace orvek {

class TraceViewModel;

class TraceStatusBar : public QWidget {
    Q_OBJECT
public:
    explicit TraceStatusBar(TraceViewModel& model, QWidget* parent = nullptr);
    ~TraceStatusBar() override;

private:
    TraceViewModel& m_model;
};

} // namespace orvek
